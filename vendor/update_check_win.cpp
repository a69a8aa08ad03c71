#include <windows.h>

#include "vendor/about.h"
#include "vendor/update_check.h"
#include "vendor/update_text.h"

namespace querka {

void CheckForUpdate(const char* programName, const char* version, HWND ownerWindow,
                    bool startSockets) {
    BuildOsIdentifier();
    UpdateUi ui{
        ownerWindow,
        [](void* owner, const char* text, const char* caption, unsigned type) {
            return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
        },
        [](void* owner, const char* url) { OpenUrl(static_cast<HWND>(owner), url); },
    };
    CheckForUpdate(programName, version, OsIdentifier.data(), startSockets, kVendorUpdateServer,
                   ui);
}

}  // namespace querka
