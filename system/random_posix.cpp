// Random bytes outside Windows: getrandom(), the kernel's generator.
#include <sys/random.h>

#include <cerrno>

#include "system/random.h"

namespace querka {

bool SystemRandomBytes(std::uint8_t* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace querka
