// The About window and the main window's Online Help command (Windows only).
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace querka {

// The program's icons, loaded at start-up; both windows show them.
struct WindowIcons {
    HICON Small;  // 16 x 16
    HICON Large;  // 32 x 32
};

// Dialog procedure of the About window. The lParam of DialogBoxParam is the
// const WindowIcons* that the window shows.
INT_PTR CALLBACK AboutDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens `url` in the user's browser through the shell, owned by `owner`.
void OpenUrl(HWND owner, const char* url);

// Opens the vendor's support page, which carries the operating-system identifier.
void OnlineHelp(HWND owner);

}  // namespace querka
#endif
