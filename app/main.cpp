// Start-up: Windows Sockets, the icons, and the main window as a modal dialog.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "app/main_window.h"
#include "lookup/lookup_state.h"
#include "net/net.h"
#include "res/resource.h"

// The program throws nothing; the runtime's verbose terminate handler would
// only bring its symbol demangler along (about 50 KB).
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace querka;
    net::Startup();  // a failure shows later, in the lookup's network steps

    LookupState.LookupInProgress.store(false, std::memory_order_release);
    MainWindowData data;
    data.Instance = instance;

    data.Icons.Small = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(IDI_QUERKA), IMAGE_ICON, 16, 16, LR_VGACOLOR | LR_LOADTRANSPARENT));
    data.Icons.Large =
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_QUERKA), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));

    // The tooltip window class must exist before the main window initialises.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialog, reinterpret_cast<LPARAM>(&data));

    // The window is closed, but a lookup's worker may still run: it is never
    // waited for, and it writes the panel's held texts in `data`. Returning
    // from here would destroy them, and enter the C runtime's exit, while
    // the worker may still be appending to them.
    // ExitProcess ends every other thread before any clean-up of the process
    // runs, so nothing the worker touches is destroyed under it.
    ExitProcess(0);
}
