// What the DNS core asks of the system: each system's files in dns/ (the
// _win.cpp and _posix.cpp ones) define these routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace querka {

// Fills `bytes` from the system's secure generator; false when there is none
// or it fails. Never from a weaker source.
bool SystemRandomBytes(std::uint8_t* bytes, std::size_t count);

// The A-label form of `domain` (UTF-8, not all ASCII) into `out` (at most
// capacity-1 characters and a zero); false when the text is no valid UTF-8,
// the system cannot convert it, or the result does not fit.
bool ToALabels(std::string_view domain, char* out, std::size_t capacity);

// Runs entry(argument) on a new thread that nothing waits for; false when no
// thread could be started (entry then never runs).
bool StartDetachedThread(void (*entry)(void*), void* argument);

}  // namespace querka
