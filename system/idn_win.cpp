// International domain names on Windows: IdnToAscii (normaliz.dll, Vista and
// later), loaded at run time. Where the system lacks it (Windows XP without
// the IDN update), no name outside ASCII can be converted, and the Lookup
// command takes it for an invalid name.
#include <windows.h>

#include "system/idn.h"
#include "system/system_library_win.h"

namespace querka {

namespace {

// IdnToAscii(dwFlags, lpUnicodeCharStr, cchUnicodeChar, lpASCIICharStr, cchASCIIChar)
using IdnToAsciiFunction = int(WINAPI*)(DWORD, const wchar_t*, int, wchar_t*, int);

IdnToAsciiFunction FoundIdnToAscii() {
    static const IdnToAsciiFunction function = SystemFunctionAs<IdnToAsciiFunction>(L"normaliz.dll", "IdnToAscii");
    return function;
}

}  // namespace

bool ToALabels(std::string_view domain, char* out, std::size_t capacity) {
    const IdnToAsciiFunction idnToAscii = FoundIdnToAscii();
    if (idnToAscii == nullptr) return false;
    // UTF-8 to UTF-16, rejecting invalid sequences, then IDNA2003 as Windows
    // applies it; the result is ASCII, so narrowing it keeps every character.
    constexpr int kRoom = 1024;
    wchar_t wide[kRoom];
    wchar_t ascii[kRoom];
    if (domain.size() >= kRoom) return false;
    int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), static_cast<int>(domain.size()), wide, kRoom);
    if (n <= 0) return false;
    int m = idnToAscii(0, wide, n, ascii, kRoom);
    if (m <= 0 || static_cast<std::size_t>(m) >= capacity) return false;
    for (int i = 0; i < m; ++i) out[i] = static_cast<char>(ascii[i]);
    out[m] = '\0';
    return true;
}

}  // namespace querka
