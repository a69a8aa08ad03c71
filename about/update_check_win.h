// The program's update check, with its boxes owned by a window (Windows only).
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace querka {

// Builds OsIdentifier and asks kVendorUpdateServer; the boxes are owned by
// `ownerWindow`.
void CheckForUpdate(const char* programName, const char* version, HWND ownerWindow, bool startSockets);

}  // namespace querka
#endif
