// International domain names: the text that the user typed, in UTF-8, in the
// form that goes into a query.
#pragma once

#include <cstddef>
#include <string_view>

namespace querka {

// Writes the name that `domain` (UTF-8) stands for into `out` (at most
// capacity-1 characters and a zero): a name of plain ASCII exactly as it is,
// any other with its labels in A-label form ("bücher.example" becomes
// "xn--bcher-kva.example"), converted by the system's IDNA implementation.
// False, with `out` empty, when the text is no valid UTF-8, cannot be
// converted, or its converted form does not fit.
bool DomainToAscii(std::string_view domain, char* out, std::size_t capacity);

// The A-label form of `domain` (UTF-8, not all ASCII) into `out` (at most
// capacity-1 characters and a zero); false when the text is no valid UTF-8,
// the system cannot convert it, or the result does not fit. Each system's
// own: idn_win.cpp, idn_posix.cpp.
bool ToALabels(std::string_view domain, char* out, std::size_t capacity);

}  // namespace querka
