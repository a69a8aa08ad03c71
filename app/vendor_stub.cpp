// Temporary stand-ins until the About window lands in vendor/.
#include <windows.h>

#include "vendor/about.h"

namespace querka {

INT_PTR CALLBACK AboutDialog(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) EndDialog(window, 0);
    return FALSE;
}

void OnlineHelp(HWND) {}

}  // namespace querka
