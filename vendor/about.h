// The About window and the main window's Online Help command (Windows only).
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace querka {

INT_PTR CALLBACK AboutDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens `url` in the user's browser through the shell, owned by `owner`.
void OpenUrl(HWND owner, const char* url);

// Opens the vendor's support page, which carries the operating-system identifier.
void OnlineHelp(HWND owner);

}  // namespace querka
#endif
