// Random bytes from the operating system's secure generator (random_win.cpp,
// random_posix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace querka {

// Fills `bytes` from the system's secure generator; false when there is none
// or it fails. Never from a weaker source.
bool SystemRandomBytes(std::uint8_t* bytes, std::size_t count);

}  // namespace querka
