// International domain names: IdnToAscii on Windows, libidn2 elsewhere.
#include "dns/idn.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <idn2.h>
#include <cstdlib>
#include <string>
#endif

#include "text/text.h"

namespace querka {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The A-label form of a UTF-8 text; false when it cannot be had or does not fit.
bool ToALabels(std::string_view domain, char* out, std::size_t capacity) {
#ifdef _WIN32
    // UTF-8 to UTF-16, rejecting invalid sequences, then IDNA2003 as Windows
    // applies it; the result is ASCII, so narrowing it keeps every character.
    constexpr int kRoom = 1024;
    wchar_t wide[kRoom];
    wchar_t ascii[kRoom];
    if (domain.size() >= kRoom) return false;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(),
                                static_cast<int>(domain.size()), wide, kRoom);
    if (n <= 0) return false;
    int m = IdnToAscii(0, wide, n, ascii, kRoom);
    if (m <= 0 || static_cast<std::size_t>(m) >= capacity) return false;
    for (int i = 0; i < m; ++i) out[i] = static_cast<char>(ascii[i]);
    out[m] = '\0';
    return true;
#else
    // IDNA2008 with the UTS #46 mapping (case folded, NFC), non-transitional.
    const std::string text(domain);
    char* converted = nullptr;
    if (idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
        return false;
    }
    const std::string_view result(converted);
    const bool fits = result.size() < capacity;
    if (fits) CopyBounded(result, out, capacity);
    idn2_free(converted);
    return fits;
#endif
}

}  // namespace

bool DomainToAscii(std::string_view domain, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    // Plain ASCII is never handed to the library: it goes out byte for byte,
    // letter case included, as it always did.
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
