// The main window: initialisation, tooltips, command dispatch and closing.
#include <windows.h>
#include <commctrl.h>

#include "app/main_window.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_state.h"
#include "net/net.h"
#include "res/resource.h"
#include "about/about.h"

namespace querka {

namespace {

// The window clips its children when it paints, and a group box paints only its
// frame and caption: without this, the inside of each group box (where no list
// covers it) is never painted. A transparent group box is not clipped out.
void LetGroupBoxesShowThrough(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongA(child, GWL_STYLE);
        char kind[16] = {};
        GetClassNameA(child, kind, sizeof(kind));
        if (lstrcmpiA(kind, "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX) {
            SetWindowLongA(child, GWL_EXSTYLE, GetWindowLongA(child, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        }
    }
}

BOOL InitMainWindow(HWND window, MainWindowData& data) {
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&data));
    PostMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(data.Icons.Small));
    PostMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(data.Icons.Large));
    data.Window = window;
    KeepListWindows(data);
    LetGroupBoxesShowThrough(window);
    DiscoverNameServer(data);

    // Not tested: without a tooltip window the messages below go nowhere.
    data.ToolTip =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, data.Instance, nullptr);
    SetWindowPos(data.ToolTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(data.ToolTip, TTM_ACTIVATE, TRUE, 0);
    AddToolTip(IDC_ONLINE_HELP, window, "View program documentation online", data.ToolTip);
    AddToolTip(IDC_LOOKUP, window, "Perform lookup", data.ToolTip);
    AddToolTip(IDC_ABOUT, window, "About this program", data.ToolTip);
    SetUpStatusLine(data);
    return TRUE;  // the focus goes to the first tab stop, the Domain field
}

void RunCommand(MainWindowData& data, int command) {
    switch (command) {
    case IDC_ABOUT:
        DialogBoxParamA(data.Instance, MAKEINTRESOURCEA(IDD_ABOUT), data.Window, AboutDialog,
                        reinterpret_cast<LPARAM>(&data.Icons));
        break;
    case IDC_LOOKUP: LookupCommand(LookupState, data.Panel); break;
    case IDC_ONLINE_HELP: OnlineHelp(data.Window); break;
    default: break;  // IDOK (Enter) and IDCANCEL (Escape) among them: nothing
    }
}

}  // namespace

void AddToolTip(int controlId, HWND dialog, const char* text, HWND toolTip) {
    HWND control = GetDlgItem(dialog, controlId);
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);  // the full record, lParam and reserved member included
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text);
    tool.lParam = reinterpret_cast<LPARAM>(control);
    SendMessageA(toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The window's data is kept in DWLP_USER from WM_INITDIALOG on; that slot
// holds zero before.
INT_PTR CALLBACK MainDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return InitMainWindow(window, *reinterpret_cast<MainWindowData*>(lParam));
    auto* data = reinterpret_cast<MainWindowData*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_COMMAND:
        if (data != nullptr && HIWORD(wParam) == 0) RunCommand(*data, LOWORD(wParam));
        return 0;
    case kShowHeldResults:
        if (data != nullptr) ShowHeldResults(*data);
        return 0;
    case kSetStatusDetail:
        if (data != nullptr) SetStatusDetail(*data, reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUERYENDSESSION:
        // A running worker is not waited for; it ends with the process.
        net::Cleanup();
        PostQuitMessage(0);
        DefWindowProcA(window, message, wParam, lParam);
        return 0;
    default: return 0;
    }
}

}  // namespace querka
