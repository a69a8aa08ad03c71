// Random bytes on Windows: BCryptGenRandom where the system has it (Vista and
// later), else RtlGenRandom (advapi32's SystemFunction036, XP and later).
// Both are loaded at run time, so that the program starts on XP.
#include <windows.h>

#include "system/random.h"
#include "system/system_library_win.h"

namespace querka {

namespace {

// BCryptGenRandom(hAlgorithm, pbBuffer, cbBuffer, dwFlags): an NTSTATUS,
// negative on failure.
using BCryptGenRandomFunction = LONG(WINAPI*)(void*, UCHAR*, ULONG, ULONG);
constexpr ULONG kSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
// RtlGenRandom(RandomBuffer, RandomBufferLength): TRUE on success.
using RtlGenRandomFunction = BOOLEAN(WINAPI*)(void*, ULONG);

struct Generators {
    BCryptGenRandomFunction BCrypt;
    RtlGenRandomFunction Rtl;
};

const Generators& Found() {
    static const Generators generators = {
        SystemFunctionAs<BCryptGenRandomFunction>(L"bcrypt.dll", "BCryptGenRandom"),
        SystemFunctionAs<RtlGenRandomFunction>(L"advapi32.dll", "SystemFunction036"),
    };
    return generators;
}

}  // namespace

bool SystemRandomBytes(std::uint8_t* bytes, std::size_t count) {
    if (count > 0xFFFFFFFF) return false;
    const Generators& g = Found();
    const auto length = static_cast<ULONG>(count);
    if (g.BCrypt != nullptr) return g.BCrypt(nullptr, bytes, length, kSystemPreferredRng) >= 0;
    return g.Rtl != nullptr && g.Rtl(bytes, length) != FALSE;
}

}  // namespace querka
