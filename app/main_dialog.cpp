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

HWND MainWindow = nullptr;

namespace {

HWND ToolTipWindow = nullptr;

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

BOOL InitMainWindow(HWND window) {
    PostMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icons.Small));
    PostMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icons.Large));
    MainWindow = window;
    KeepListWindows(window);
    LetGroupBoxesShowThrough(window);
    DiscoverNameServer();

    // Not tested: without a tooltip window the messages below go nowhere.
    ToolTipWindow = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                    Instance, nullptr);
    SetWindowPos(ToolTipWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(ToolTipWindow, TTM_ACTIVATE, TRUE, 0);
    AddToolTip(IDC_ONLINE_HELP, window, "View program documentation online", ToolTipWindow);
    AddToolTip(IDC_LOOKUP, window, "Perform lookup", ToolTipWindow);
    AddToolTip(IDC_ABOUT, window, "About this program", ToolTipWindow);
    SetUpStatusLine(window, ToolTipWindow);
    return TRUE;  // the focus goes to the first tab stop, the Domain field
}

void RunCommand(HWND window, int command) {
    switch (command) {
    case IDC_ABOUT:
        DialogBoxParamA(Instance, MAKEINTRESOURCEA(IDD_ABOUT), window, AboutDialog,
                        reinterpret_cast<LPARAM>(&Icons));
        break;
    case IDC_LOOKUP:
        LookupCommand(LookupState, Panel);
        break;
    case IDC_ONLINE_HELP:
        OnlineHelp(window);
        break;
    default:
        break;  // IDOK (Enter) and IDCANCEL (Escape) among them: nothing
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

INT_PTR CALLBACK MainDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitMainWindow(window);
    case WM_COMMAND:
        if (HIWORD(wParam) == 0) RunCommand(window, LOWORD(wParam));
        return 0;
    case kShowHeldResults:
        ShowHeldResults();
        return 0;
    case kSetStatusDetail:
        SetStatusDetail(reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUERYENDSESSION:
        // A running worker is not waited for; it ends with the process.
        net::Cleanup();
        PostQuitMessage(0);
        DefWindowProcA(window, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

}  // namespace querka
