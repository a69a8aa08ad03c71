// Query IDs from the operating system's secure generator.
#include "dns/query.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace querka {

std::uint16_t RandomQueryId() {
    std::uint8_t bytes[2] = {};
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        // A guessable ID would let anyone on the path forge replies.
        std::abort();
    }
#else
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::abort();  // as above: never fall back to a guessable ID
        }
    }
#endif
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace querka
