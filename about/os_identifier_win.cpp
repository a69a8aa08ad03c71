/*
 * Asks Windows for its version and has the overload with three numbers write it into the shared
 * OsIdentifier.
 */
#include <windows.h>

#include "about/update_text.h"

namespace querka {

void BuildOsIdentifier() {
    OSVERSIONINFOA info{};
    static_assert(sizeof info == 148);
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    BuildOsIdentifier(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, OsIdentifier);
}

}  // namespace querka
