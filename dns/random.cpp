// Query IDs from the operating system's secure generator (random_win.cpp,
// random_posix.cpp).
#include <cstdlib>

#include "dns/platform.h"
#include "dns/query.h"

namespace querka {

std::uint16_t RandomQueryId() {
    std::uint8_t bytes[2] = {};
    // A guessable ID would let anyone on the path forge replies: no
    // fallback to a weaker source, ever.
    if (!SystemRandomBytes(bytes, sizeof bytes)) std::abort();
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace querka
