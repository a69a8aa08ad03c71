// International domain names: plain ASCII as it is, any other name through
// the system's IDNA implementation (idn_win.cpp, idn_posix.cpp).
#include "system/idn.h"

#include <algorithm>

#include "text/text.h"

namespace querka {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool DomainToAscii(std::string_view domain, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    // Plain ASCII is never handed to the library: it goes out byte for byte,
    // letter case included (the library's mapping would fold it), and a
    // Windows without IdnToAscii (XP without its IDN update) looks such a
    // name up all the same.
    if (IsAscii(domain)) {
        if (domain.size() >= capacity) return false;
        CopyBounded(domain, out, capacity);
        return true;
    }
    if (!ToALabels(domain, out, capacity)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace querka
