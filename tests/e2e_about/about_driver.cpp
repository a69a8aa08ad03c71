// Two presses that the generic driver of the end-to-end tests does not make:
// answering a Yes/No message box, and clicking a static control (the About
// window's picture) with the mouse. Prints one line; exit code 1 on failure.
//
//   about_driver answer "owner caption" "box caption" "box text" yes|no
//       wait for the message box, owned by the window with the owner caption,
//       check its text and its Yes and No buttons, and press one of them
//   about_driver click-static "window caption" ID single|double
//       a left click, or the double click message alone, on a static control
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kTimeoutMs = 20000;

int Fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    return 1;
}

struct Search {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    char name[64] = "";
    char caption[256] = "";
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, caption, sizeof caption);
    if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(window) &&
        std::strcmp(caption, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog(const char* caption) {
    for (DWORD waited = 0; waited < kTimeoutMs; waited += 50) {
        Search search{caption, nullptr};
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(50);
    }
    return nullptr;
}

// The message text: the static control that is not the icon.
std::string BoxText(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        if (_stricmp(name, "Static") != 0 ||
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            continue;
        }
        char text[1024] = "";
        GetWindowTextA(child, text, sizeof text);
        if (text[0] != '\0') return text;
    }
    return "";
}

int Answer(const char* ownerCaption, const char* caption, const char* text, const char* answer) {
    HWND owner = WaitForDialog(ownerCaption);
    if (owner == nullptr) return Fail(std::string("no window \"") + ownerCaption + "\"");
    HWND box = WaitForDialog(caption);
    if (box == nullptr) return Fail(std::string("no message box \"") + caption + "\"");
    if (GetWindow(box, GW_OWNER) != owner) {
        return Fail(std::string("message box not owned by \"") + ownerCaption + "\"");
    }
    if (BoxText(box) != text) return Fail("message box says \"" + BoxText(box) + "\"");
    HWND yes = GetDlgItem(box, IDYES);
    HWND no = GetDlgItem(box, IDNO);
    if (yes == nullptr || no == nullptr || GetDlgItem(box, IDOK) != nullptr) {
        return Fail("message box without exactly Yes and No");
    }
    PostMessageA(std::strcmp(answer, "yes") == 0 ? yes : no, BM_CLICK, 0, 0);
    for (DWORD waited = 0; IsWindow(box); waited += 50) {
        if (waited >= kTimeoutMs) return Fail("message box still open");
        Sleep(50);
    }
    std::printf("ok   message box \"%s\" answered %s\n", caption, answer);
    return 0;
}

int ClickStatic(const char* caption, int id, bool doubleClick) {
    HWND window = WaitForDialog(caption);
    if (window == nullptr) return Fail(std::string("no window \"") + caption + "\"");
    HWND control = GetDlgItem(window, id);
    if (control == nullptr) return Fail("no control " + std::to_string(id));
    LPARAM point = MAKELPARAM(5, 5);
    if (doubleClick) {
        // What the control gets as the second press of a double click.
        PostMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    } else {
        PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, point);
    }
    PostMessageA(control, WM_LBUTTONUP, 0, point);
    std::printf("ok   %s on %d\n", doubleClick ? "double click" : "click", id);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "answer") == 0) {
        return Answer(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc == 5 && std::strcmp(argv[1], "click-static") == 0) {
        return ClickStatic(argv[2], std::atoi(argv[3]), std::strcmp(argv[4], "double") == 0);
    }
    std::fputs("usage: about_driver answer OWNER CAPTION TEXT yes|no\n"
               "       about_driver click-static CAPTION ID single|double\n",
               stderr);
    return 2;
}
