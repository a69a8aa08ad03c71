// qk-driver: works a running Querka window through window messages, as a person
// would, and checks what it shows. Reads a small script from the files named on
// the command line (or from stdin), one command per line; prints one line per
// command and stops with exit code 1 at the first failed check.
//
// ID is a control's or resource's name from res/resource.h (IDC_LOOKUP,
// IDD_ABOUT; IDC_STATIC is -1) or a number; MSG and its parameters are numbers
// or the names of kNames below (WM_SYSCOMMAND SC_CLOSE).
//
//   window "caption"              wait for a dialog window with this caption; it becomes current
//   timeout MS                    time limit of every wait that follows (default 10000)
//   poll MS                       how often the waits that follow look (default every 50 ms)
//   sleep MS
//   clock                         start the stopwatch
//   lap "label"                   print the time since the stopwatch started: lap label 12.34 ms
//   set ID "text"                 WM_SETTEXT to a control
//   set-wide ID "text"            the same in its wide form: text (UTF-8 in the script) as Unicode
//   get ID                        print a control's text
//   expect ID "text"              the control's text now equals text
//   wait ID "text"                wait until the control's text equals text
//   expires ID SECONDS            the control holds a local time about SECONDS from now
//   click ID                      BM_CLICK, returns when the command has run
//   post-click ID                 BM_CLICK posted (for commands that open modal windows)
//   click-static ID single|double a left click on a control that is no button, or the
//                                 double click's second press alone (WM_LBUTTONDBLCLK)
//   caret ID POS                  put a control's caret at POS
//   top-line ID N                 a multi-line edit control shows line N (from 0) at its top
//   key ID return|escape|space    give the control the focus and press the key
//   focus-is ID                   the keyboard focus is on the control
//   box "caption" "text"          wait for a message box of the window's process, owned by
//                                 the current window; check its text and press OK
//   box "caption" "text" yes|no   the same for a box with Yes and No (and no OK): press one
//   no-box "caption" MS           no such message box appears within MS
//   box-shows "caption"           wait for such a message box and leave it open (then lap
//                                 times its coming; box checks and answers it)
//   close                         post WM_CLOSE to the current window
//   paint                         the window and its controls paint what is pending; returns
//                                 when they have
//   post MSG [WPARAM [LPARAM]]    post any message to the current window
//   gone                          wait until the current window is gone
//   alive                         the current window still exists
//   rect                          print the window's screen rectangle: rect X Y W H
//   tooltips N                    the window owns a topmost tooltip window with N tools
//   tip "text"                    the window's tooltip shows text ("" for none) while the
//                                 mouse rests on a control (see qk_hover in lib.sh)
//   tip-line "text"               the same for the tooltip's first line, the rest unread
//   center ID                     print the screen position of the control's middle: center X Y
//   template "exe" ID             load dialog template ID from the program for the checks below
//   dialog STYLE CX CY POINTS "font" "caption" ITEMS
//                                 the template's header, and the live window's caption, style and size
//   control N ID CLASS X Y W H STYLE "text" ["live text"]
//                                 template item N (from 1) exactly, and the live control: class,
//                                 text (the template's unless given), style bits and position
//                                 (MapDialogRect) in the window
//   live on|off                   whether dialog and control also check the live window (default on)
//   fits ID "text"                the template's control, with the live one's client area and the
//                                 window's font, lays text out (centred, broken at blanks) within it
//   labels                        every label of the template (a Static item with text) shows its
//                                 text whole in the live window: laid out as the label lays it out,
//                                 in its font, the text fits the label's client area, on one line or
//                                 in the lines that the label's height holds
//   dpi N                         the screen has N dots per inch
//   children N                    the window has N child windows
//   bitmap "exe" ID W H BITS      bitmap resource ID: W x H pixels, BITS per pixel, uncompressed
//   icon "exe" ID "WxHxBITS ..."  icon group ID holds exactly these images, in this order
//   version "exe" KEY "value"     a string of the version record (US English, Unicode), or
//   version "exe" fixed FILE PRODUCT OS TYPE   its fixed part: versions as 1.2.3.4, OS and type as numbers
//   manifest "exe" "text"         the application manifest contains text
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"

namespace {

HWND Win = nullptr;
DWORD TimeoutMs = 10000;
DWORD PollMs = 50;
LARGE_INTEGER ClockStart{};
int Failures = 0;
bool Live = true;  // `control` and `dialog` also check the live window

struct TemplateItem {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    short X = 0, Y = 0, W = 0, H = 0;
    int Id = 0;
    std::string Class;
    std::string Text;
};

struct Template {
    bool Loaded = false;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    short Cx = 0, Cy = 0;
    int Points = 0;
    std::string Font;
    std::string Caption;
    std::string Menu;
    std::string ClassName;
    std::vector<TemplateItem> Items;
    HWND Reference = nullptr;  // a hidden copy of the dialog, for MapDialogRect
};

Template Dlg;

std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

bool Ok(const std::string& what) {
    std::printf("ok   %s\n", what.c_str());
    std::fflush(stdout);
    return true;
}

bool Fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    std::fflush(stdout);
    ++Failures;
    return false;
}

// Splits a line into words; "quoted text" with \r \n \t \" \\ escapes is one word.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    c = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                word += c;
            }
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

struct Name {
    std::string_view Text;
    long Value;
};

// What scripts may write for a number: the program's resource IDs, and the
// messages and commands that they post.
constexpr Name kNames[] = {
#include "resource_names.inc"  // {"IDC_LOOKUP", IDC_LOOKUP}, ... of every ID in res/resource.h
    {"IDC_STATIC", -1},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_COMMAND", WM_COMMAND},
    {"WM_QUERYENDSESSION", WM_QUERYENDSESSION},
    {"WM_ENDSESSION", WM_ENDSESSION},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {"SC_CLOSE", SC_CLOSE},
    {"SC_MINIMIZE", SC_MINIMIZE},
    {"SC_RESTORE", SC_RESTORE},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
};

// A number (decimal, 0x hexadecimal, negative) or a name of kNames. Anything
// else fails the script, so that a misspelt name does not pass for 0.
long Number(const std::string& word) {
    for (const Name& name : kNames)
        if (name.Text == word) return name.Value;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0') Fail("\"" + word + "\" is no number and no known name");
    return value;
}

std::string Text(HWND window) {
    std::vector<char> buffer(65536);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                             TimeoutMs, &length)) {
        return "<no answer>";
    }
    return std::string(buffer.data(), std::strlen(buffer.data()));
}

std::string ClassOf(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

HWND Control(const std::string& id) { return GetDlgItem(Win, static_cast<int>(Number(id))); }

bool NeedWindow() {
    if (Win != nullptr && IsWindow(Win)) return true;
    return Fail("no current window");
}

template <typename Check>
bool WaitFor(Check check) {
    DWORD start = GetTickCount();
    for (;;) {
        if (check()) return true;
        if (GetTickCount() - start >= TimeoutMs) return false;
        Sleep(PollMs);
    }
}

struct FindArgs {
    const char* Caption;
    DWORD Process;  // 0: any
    HWND Found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto* args = reinterpret_cast<FindArgs*>(param);
    if (ClassOf(window) != "#32770") return TRUE;
    if (args->Process != 0) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != args->Process) return TRUE;
    }
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof(caption));
    if (std::strcmp(caption, args->Caption) != 0 || !IsWindowVisible(window)) return TRUE;
    args->Found = window;
    return FALSE;
}

HWND FindTopDialog(const std::string& caption, DWORD process) {
    FindArgs args{caption.c_str(), process, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&args));
    return args.Found;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// The message box text: the static control that is not the icon.
std::string BoxText(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_stricmp(ClassOf(child).c_str(), "Static") != 0) continue;
        LONG style = GetWindowLongA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) continue;
        std::string text = Text(child);
        if (!text.empty()) return text;
    }
    return "";
}

// ---------------------------------------------------------------- templates

std::string ReadSzOrOrd(const WORD*& p) {
    if (*p == 0xFFFF) {
        WORD ordinal = p[1];
        p += 2;
        return "#" + std::to_string(ordinal);
    }
    std::string text;
    while (*p != 0) text += static_cast<char>(*p++ & 0xFF);
    ++p;
    return text;
}

std::string AtomClass(const std::string& name) {
    static const char* const kClasses[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
    if (name.size() > 1 && name[0] == '#') {
        long atom = std::strtol(name.c_str() + 1, nullptr, 10);
        if (atom >= 0x80 && atom <= 0x85) return kClasses[atom - 0x80];
    }
    return name;
}

INT_PTR CALLBACK ReferenceDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

bool LoadTemplate(const std::string& exe, int id) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return Fail("template: cannot load " + exe);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (resource == nullptr) return Fail("template: no dialog " + std::to_string(id) + " in " + exe);
    auto* base = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    auto* header = reinterpret_cast<const DLGTEMPLATE*>(base);
    if (*reinterpret_cast<const WORD*>(base + 2) == 0xFFFF) return Fail("template: extended template, expected plain");

    Dlg = Template{};
    Dlg.Style = header->style;
    Dlg.ExStyle = header->dwExtendedStyle;
    Dlg.Cx = header->cx;
    Dlg.Cy = header->cy;
    const WORD* p = reinterpret_cast<const WORD*>(header + 1);
    Dlg.Menu = ReadSzOrOrd(p);
    Dlg.ClassName = ReadSzOrOrd(p);
    Dlg.Caption = ReadSzOrOrd(p);
    if (Dlg.Style & DS_SETFONT) {
        Dlg.Points = *p++;
        Dlg.Font = ReadSzOrOrd(p);
    }
    for (int i = 0; i < header->cdit; ++i) {
        auto at = reinterpret_cast<std::uintptr_t>(p);
        p = reinterpret_cast<const WORD*>((at + 3) & ~std::uintptr_t{3});
        auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        TemplateItem entry;
        entry.Style = item->style;
        entry.ExStyle = item->dwExtendedStyle;
        entry.X = item->x;
        entry.Y = item->y;
        entry.W = item->cx;
        entry.H = item->cy;
        entry.Id = static_cast<short>(item->id);
        p = reinterpret_cast<const WORD*>(item + 1);
        entry.Class = AtomClass(ReadSzOrOrd(p));
        entry.Text = ReadSzOrOrd(p);
        WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        Dlg.Items.push_back(entry);
    }
    // The same template in this process, never shown: its MapDialogRect uses the
    // dialog font's base units, as the program's window does.
    DLGTEMPLATE* copy = static_cast<DLGTEMPLATE*>(std::malloc(SizeofResource(module, resource)));
    std::memcpy(copy, base, SizeofResource(module, resource));
    copy->style &= ~static_cast<DWORD>(WS_VISIBLE);
    Dlg.Reference = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), copy, nullptr, ReferenceDialog, 0);
    std::free(copy);
    if (Dlg.Reference == nullptr) return Fail("template: cannot create a reference dialog");
    Dlg.Loaded = true;
    return Ok("template " + std::to_string(id) + " of " + exe + ": " + std::to_string(Dlg.Items.size()) + " items");
}

// Pixels of a place in dialog units. The dialog manager converts position and
// size each on its own (not the right and bottom edges), and so does this.
RECT DialogRect(int x, int y, int w, int h) {
    RECT r{x, y, w, h};
    MapDialogRect(Dlg.Reference, &r);
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

bool CheckDialog(const std::vector<std::string>& a) {
    if (!Dlg.Loaded || a.size() < 8) return Fail("dialog: usage or no template");
    std::string what = "dialog \"" + Dlg.Caption + "\"";
    DWORD style = static_cast<DWORD>(std::strtoul(a[1].c_str(), nullptr, 0));
    if (Dlg.Style != style) return Fail(what + ": template style " + Hex(Dlg.Style) + ", expected " + Hex(style));
    if (Dlg.ExStyle != 0) return Fail(what + ": template has extended style " + Hex(Dlg.ExStyle));
    if (Dlg.Cx != Number(a[2]) || Dlg.Cy != Number(a[3]))
        return Fail(what + ": template size " + std::to_string(Dlg.Cx) + "x" + std::to_string(Dlg.Cy));
    if (Dlg.Points != Number(a[4]) || Dlg.Font != a[5])
        return Fail(what + ": font " + std::to_string(Dlg.Points) + " \"" + Dlg.Font + "\"");
    if (Dlg.Caption != a[6]) return Fail(what + ": caption differs, expected \"" + a[6] + "\"");
    if (Dlg.Menu != "" || Dlg.ClassName != "")
        return Fail(what + ": menu \"" + Dlg.Menu + "\" class \"" + Dlg.ClassName + "\"");
    if (static_cast<long>(Dlg.Items.size()) != Number(a[7]))
        return Fail(what + ": " + std::to_string(Dlg.Items.size()) + " items, expected " + a[7]);
    if (!Live) return Ok(what + ": template header as expected");
    if (!NeedWindow()) return false;
    char caption[256] = {};
    GetWindowTextA(Win, caption, sizeof(caption));
    if (a[6] != caption) return Fail(what + ": live caption \"" + caption + "\"");
    DWORD live = static_cast<DWORD>(GetWindowLongA(Win, GWL_STYLE));
    DWORD windowBits = style & 0xFFFF0000u;
    if ((live & windowBits) != windowBits ||
        (live & (WS_MAXIMIZEBOX | WS_THICKFRAME)) != (style & (WS_MAXIMIZEBOX | WS_THICKFRAME)))
        return Fail(what + ": live style " + Hex(live) + ", expected the bits of " + Hex(style));
    RECT client{};
    GetClientRect(Win, &client);
    RECT expected = DialogRect(0, 0, Dlg.Cx, Dlg.Cy);
    if (client.right != expected.right || client.bottom != expected.bottom)
        return Fail(what + ": client area " + RectText(client) + ", expected " + RectText(expected));
    return Ok(what + ": style, size " + RectText(client) + ", font, caption and " + a[7] + " items");
}

// The window's child number n (from 1): the dialog manager creates the
// controls in template order.
HWND NthChild(HWND parent, std::size_t n) {
    HWND child = GetWindow(parent, GW_CHILD);
    for (std::size_t i = 1; child != nullptr && i < n; ++i) child = GetWindow(child, GW_HWNDNEXT);
    return child;
}

bool CheckControl(const std::vector<std::string>& a) {
    if (!Dlg.Loaded || a.size() < 10) return Fail("control: usage or no template");
    std::size_t n = static_cast<std::size_t>(Number(a[1]));
    std::string what = "control " + a[1] + " (" + a[2] + " \"" + Escape(a[9]) + "\")";
    if (n < 1 || n > Dlg.Items.size()) return Fail(what + ": no such item");
    const TemplateItem& item = Dlg.Items[n - 1];
    DWORD style = static_cast<DWORD>(std::strtoul(a[8].c_str(), nullptr, 0));
    if (item.Id != Number(a[2])) return Fail(what + ": template ID " + std::to_string(item.Id));
    if (_stricmp(item.Class.c_str(), a[3].c_str()) != 0) return Fail(what + ": template class " + item.Class);
    if (item.X != Number(a[4]) || item.Y != Number(a[5]) || item.W != Number(a[6]) || item.H != Number(a[7]))
        return Fail(what + ": template place " + std::to_string(item.X) + "," + std::to_string(item.Y) + " " +
                    std::to_string(item.W) + "x" + std::to_string(item.H));
    if (item.Style != style) return Fail(what + ": template style " + Hex(item.Style) + ", expected " + Hex(style));
    if (item.ExStyle != 0) return Fail(what + ": template extended style " + Hex(item.ExStyle));
    if (item.Text != a[9]) return Fail(what + ": template text \"" + Escape(item.Text) + "\"");

    if (!Live) return Ok(what + ": template item as expected");
    if (!NeedWindow()) return false;
    HWND live = NthChild(Win, n);
    if (live == nullptr || GetDlgCtrlID(live) != static_cast<int>(static_cast<WORD>(item.Id)))
        return Fail(what + ": live child " + std::to_string(n) + " is not this control");
    if (_stricmp(ClassOf(live).c_str(), a[3].c_str()) != 0) return Fail(what + ": live class " + ClassOf(live));
    DWORD liveStyle = static_cast<DWORD>(GetWindowLongA(live, GWL_STYLE));
    // The dialog manager draws an edit control's border as a sunken client edge.
    if ((GetWindowLongA(live, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) && _stricmp(item.Class.c_str(), "Edit") == 0)
        liveStyle |= WS_BORDER;
    // Window bits must match; of the control's own bits, all of the template's must be there
    // (a push button becomes the default button only while it has the focus).
    DWORD windowMask =
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | WS_GROUP | WS_DISABLED;
    DWORD controlBits = style & 0xFFFFu;
    if ((liveStyle & windowMask) != (style & windowMask) || (liveStyle & controlBits) != controlBits)
        return Fail(what + ": live style " + Hex(liveStyle) + ", expected " + Hex(style));
    const std::string& liveText = a.size() > 10 ? a[10] : a[9];
    if (liveText.empty() || liveText[0] != '#') {
        std::string text = Text(live);
        if (text != liveText) return Fail(what + ": live text \"" + Escape(text) + "\"");
    }
    RECT rect{};
    GetWindowRect(live, &rect);
    MapWindowPoints(nullptr, Win, reinterpret_cast<POINT*>(&rect), 2);
    RECT expected = DialogRect(item.X, item.Y, item.W, item.H);
    if (!EqualRect(&rect, &expected))
        return Fail(what + ": live place " + RectText(rect) + ", expected " + RectText(expected));
    return Ok(what + ": template and live control agree, at " + RectText(rect));
}

// The rectangle that DrawText lays `text` out in with `format`, in the font
// selected into `dc`, starting from an area `width` pixels wide.
RECT LaidOut(HDC dc, const std::string& text, UINT format, long width, long height) {
    RECT laid{0, 0, width, height};
    DrawTextA(dc, text.c_str(), -1, &laid, DT_CALCRECT | format);
    return laid;
}

bool Within(const RECT& laid, long width, long height) {
    return laid.right - laid.left <= width && laid.bottom - laid.top <= height;
}

// Lays `text` out with DrawText's `format` in the font of `reference`, a
// control of the hidden copy of the template, within its client area, which
// must be the live control's. Fails when the text needs more width or more
// lines than the area has; a word wider than the area widens what DrawText
// lays out, so it fails too. With `widthUnits`, the control's width in the
// template, it also says the least width in dialog units at which the text
// fits the control's height.
bool FitsArea(HWND reference, HWND live, const std::string& text, UINT format, const std::string& what,
              int widthUnits = 0) {
    RECT area{}, liveArea{};
    GetClientRect(reference, &area);
    GetClientRect(live, &liveArea);
    if (!EqualRect(&area, &liveArea))
        return Fail(what + ": the live client area " + RectText(liveArea) + " is not the template's " + RectText(area));
    HDC dc = GetDC(reference);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(reference, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const RECT laid = LaidOut(dc, text, format, area.right, area.bottom);
    // The client area is the control's width less its borders, as many pixels
    // at any width.
    const long borders = DialogRect(0, 0, widthUnits, 0).right - area.right;
    int leastUnits = 0;
    for (int units = 1; widthUnits > 0 && units <= 4 * widthUnits && leastUnits == 0; ++units) {
        long width = DialogRect(0, 0, units, 0).right - borders;
        if (width > 0 && Within(LaidOut(dc, text, format, width, area.bottom), width, area.bottom)) leastUnits = units;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(reference, dc);
    long lines = metrics.tmHeight > 0 ? (laid.bottom - laid.top) / metrics.tmHeight : 0;
    long room = metrics.tmHeight > 0 ? area.bottom / metrics.tmHeight : 0;
    std::string shape = std::to_string(lines) + " of " + std::to_string(room) + " lines, " +
                        std::to_string(laid.right - laid.left) + "x" + std::to_string(laid.bottom - laid.top) + " in " +
                        std::to_string(area.right) + "x" + std::to_string(area.bottom);
    if (widthUnits > 0)
        shape += leastUnits > 0 ? ", fits from " + std::to_string(leastUnits) + " units wide" : ", fits at no width";
    if (!Within(laid, area.right, area.bottom)) return Fail(what + ": " + shape);
    return Ok(what + ": " + shape);
}

// fits ID "text": the control of the loaded template, which has the live
// control's client area and the window's font, lays the text out as the
// status line paints it (centred, broken at blanks) within that area.
bool CheckFits(const std::vector<std::string>& a) {
    if (!Dlg.Loaded) return Fail("fits: no template loaded");
    HWND reference = GetDlgItem(Dlg.Reference, static_cast<int>(Number(a[1])));
    HWND live = Control(a[1]);
    std::string what = "fits " + a[1] + " \"" + Escape(a[2]) + "\"";
    if (reference == nullptr || live == nullptr) return Fail(what + ": no such control");
    return FitsArea(reference, live, a[2], DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS, what);
}

// How a static control of `style` lays out its text (DrawText's format), or
// false for one that shows no text (a picture, a frame).
bool LabelFormat(DWORD style, UINT* format) {
    UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
    case SS_LEFT: *format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | prefix; return true;
    case SS_CENTER: *format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS | prefix; return true;
    case SS_RIGHT: *format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS | prefix; return true;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: *format = DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | prefix; return true;
    default: return false;
    }
}

// labels: every Static item of the loaded template that has a text of its
// own and shows it, checked in the live window as fits checks the status
// line, each laid out as its style lays it out.
bool CheckLabels(const std::vector<std::string>&) {
    if (!Dlg.Loaded) return Fail("labels: no template loaded");
    int checked = 0;
    bool all = true;  // every label is checked, so that a failure lists all that do not fit
    for (std::size_t n = 1; n <= Dlg.Items.size(); ++n) {
        const TemplateItem& item = Dlg.Items[n - 1];
        UINT format = 0;
        if (_stricmp(item.Class.c_str(), "Static") != 0 || item.Text.empty() || item.Text[0] == '#' ||
            !LabelFormat(item.Style, &format))
            continue;
        std::string what = "label " + std::to_string(n) + " \"" + Escape(item.Text) + "\"";
        HWND reference = NthChild(Dlg.Reference, n);
        HWND live = NthChild(Win, n);
        if (reference == nullptr || live == nullptr ||
            GetDlgCtrlID(live) != static_cast<int>(static_cast<WORD>(item.Id)))
            return Fail(what + ": no such control in the live window");
        std::string text = Text(live);
        if (text != item.Text) return Fail(what + ": the live label says \"" + Escape(text) + "\"");
        all = FitsArea(reference, live, text, format, what, item.W) && all;
        ++checked;
    }
    if (checked == 0) return Fail("labels: the template has no label");
    if (!all) return false;
    return Ok("labels: " + std::to_string(checked) + " labels show their text whole");
}

// dpi N: the screen has N dots per inch (this program is DPI-aware, as Querka is).
bool CheckDpi(const std::vector<std::string>& a) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi != Number(a[1])) return Fail("dpi: " + std::to_string(dpi) + ", expected " + a[1]);
    return Ok("dpi " + a[1]);
}

// ---------------------------------------------------------------- other checks

// "Wed Jan 05 09:03:07 2026" -> seconds since the epoch (local time), or -1.
long long ParseLocalTime(const std::string& text) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[4] = {}, month[4] = {};
    int mday = 0, hour = 0, minute = 0, second = 0, year = 0, used = 0;
    if (text.size() != 24 ||
        std::sscanf(text.c_str(), "%3s %3s %2d %2d:%2d:%2d %4d%n", day, month, &mday, &hour, &minute, &second, &year,
                    &used) != 7 ||
        used != 24 || text[8] == ' ') {
        return -1;
    }
    std::tm tm{};
    tm.tm_mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, kMonths[i]) == 0) tm.tm_mon = i;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_year = year - 1900;
    tm.tm_isdst = -1;
    if (tm.tm_mon < 0) return -1;
    std::time_t t = std::mktime(&tm);
    std::tm* check = std::localtime(&t);
    if (check == nullptr || std::strcmp(kDays[check->tm_wday], day) != 0) return -1;
    return static_cast<long long>(t);
}

// ---------------------------------------------------------------- resources

struct Resource {
    const BYTE* Data = nullptr;
    DWORD Size = 0;
};

Resource FindData(const std::string& exe, LPCSTR type, int id) {
    static std::string loadedPath;
    static HMODULE module = nullptr;
    if (module == nullptr || loadedPath != exe) {
        module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        loadedPath = exe;
    }
    Resource r;
    if (module == nullptr) return r;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return r;
    r.Data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    r.Size = SizeofResource(module, found);
    return r;
}

bool CheckBitmap(const std::vector<std::string>& a) {
    Resource r = FindData(a[1], MAKEINTRESOURCEA(2), static_cast<int>(Number(a[2])));  // RT_BITMAP
    std::string what = "bitmap " + a[2];
    if (r.Data == nullptr || r.Size < sizeof(BITMAPINFOHEADER)) return Fail(what + ": not found");
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.Data, sizeof(h));
    std::string got = std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight) + "x" + std::to_string(h.biBitCount);
    if (h.biWidth != Number(a[3]) || h.biHeight != Number(a[4]) || h.biBitCount != Number(a[5]) ||
        h.biCompression != BI_RGB)
        return Fail(what + ": " + got + " compression " + std::to_string(h.biCompression));
    return Ok(what + ": " + got + ", uncompressed");
}

bool CheckIcon(const std::vector<std::string>& a) {
    std::string what = "icon group " + a[2];
    Resource group = FindData(a[1], MAKEINTRESOURCEA(14), static_cast<int>(Number(a[2])));  // RT_GROUP_ICON
    if (group.Data == nullptr || group.Size < 6) return Fail(what + ": not found");
    WORD count = static_cast<WORD>(group.Data[4] | group.Data[5] << 8);
    std::string got;
    for (WORD i = 0; i < count; ++i) {
        std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
        if (at + 14 > group.Size) return Fail(what + ": entry " + std::to_string(i) + " is cut short");
        const BYTE* e = group.Data + at;
        int id = e[12] | e[13] << 8;
        Resource image = FindData(a[1], MAKEINTRESOURCEA(3), id);  // RT_ICON
        if (image.Data == nullptr || image.Size < sizeof(BITMAPINFOHEADER)) return Fail(what + ": image missing");
        BITMAPINFOHEADER h;
        std::memcpy(&h, image.Data, sizeof(h));
        if (!got.empty()) got += " ";
        got += std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight / 2) + "x" + std::to_string(h.biBitCount);
    }
    if (got != a[3]) return Fail(what + ": \"" + got + "\", expected \"" + a[3] + "\"");
    return Ok(what + ": " + got);
}

std::string VersionText(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
           std::to_string(LOWORD(low));
}

bool CheckVersion(const std::vector<std::string>& a) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(a[1].c_str(), &ignored);
    if (size == 0) return Fail("version: no version record in " + a[1]);
    std::vector<char> data(size);
    GetFileVersionInfoA(a[1].c_str(), 0, size, data.data());
    void* value = nullptr;
    UINT length = 0;
    if (a[2] == "fixed") {
        if (a.size() < 7) return Fail("version fixed: too few arguments");
        if (!VerQueryValueA(data.data(), "\\", &value, &length)) return Fail("version: no fixed part");
        auto* f = static_cast<VS_FIXEDFILEINFO*>(value);
        std::string got = VersionText(f->dwFileVersionMS, f->dwFileVersionLS) + " " +
                          VersionText(f->dwProductVersionMS, f->dwProductVersionLS) + " " + Hex(f->dwFileOS) + " " +
                          std::to_string(f->dwFileType);
        std::string expected =
            a[3] + " " + a[4] + " " + Hex(static_cast<DWORD>(std::strtoul(a[5].c_str(), nullptr, 0))) + " " + a[6];
        if (got != expected) return Fail("version fixed: \"" + got + "\", expected \"" + expected + "\"");
        return Ok("version fixed: " + got);
    }
    std::string key = "\\StringFileInfo\\040904b0\\" + a[2];
    if (!VerQueryValueA(data.data(), key.c_str(), &value, &length)) return Fail("version " + a[2] + ": missing");
    std::string text(static_cast<const char*>(value), length ? std::strlen(static_cast<const char*>(value)) : 0);
    if (text != a[3]) return Fail("version " + a[2] + ": \"" + text + "\", expected \"" + a[3] + "\"");
    return Ok("version " + a[2] + " \"" + text + "\"");
}

bool CheckManifest(const std::vector<std::string>& a) {
    Resource r = FindData(a[1], MAKEINTRESOURCEA(24), 1);  // RT_MANIFEST, the process manifest
    if (r.Data == nullptr) return Fail("manifest: none");
    std::string text(reinterpret_cast<const char*>(r.Data), r.Size);
    if (text.find(a[2]) == std::string::npos) return Fail("manifest lacks \"" + a[2] + "\"");
    return Ok("manifest has \"" + a[2] + "\"");
}

// Moves the mouse off the window's controls, then onto the middle of one
// control, and waits for the tooltip window to show `text` (or to stay hidden).
// Waits for the tooltip window to show `text` while the mouse rests on a tool
// (the harness moves the mouse); "" means that no tooltip shows up. With
// `firstLine`, only the tooltip's first line is compared.
bool CheckTip(HWND tip, const std::string& text, bool firstLine) {
    std::string shown;
    auto showing = [&] {
        shown = IsWindowVisible(tip) ? Text(tip) : "";
        if (firstLine) shown = shown.substr(0, shown.find_first_of("\r\n"));
        return !shown.empty();
    };
    if (text.empty()) {
        DWORD saved = TimeoutMs;
        TimeoutMs = 1500;
        bool appeared = WaitFor(showing);
        TimeoutMs = saved;
        return appeared ? Fail("tip: tooltip \"" + shown + "\" shows") : Ok("tip: no tooltip");
    }
    if (!WaitFor(showing)) return Fail("tip: no tooltip appeared, expected \"" + text + "\"");
    if (shown != text) return Fail("tip: tooltip \"" + shown + "\", expected \"" + text + "\"");
    return Ok("tip: tooltip \"" + shown + "\"");
}

// ---------------------------------------------------------------- commands

using Args = std::vector<std::string>;

bool SetTimeout(const Args& a) {
    TimeoutMs = static_cast<DWORD>(Number(a[1]));
    return true;
}

bool SetPoll(const Args& a) {
    PollMs = static_cast<DWORD>(Number(a[1]));
    return true;
}

bool Pause(const Args& a) {
    Sleep(static_cast<DWORD>(Number(a[1])));
    return true;
}

bool StartClock(const Args&) {
    QueryPerformanceCounter(&ClockStart);
    return true;
}

bool Lap(const Args& a) {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    double ms =
        1000.0 * static_cast<double>(now.QuadPart - ClockStart.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("lap %s %.2f ms\n", a[1].c_str(), ms);
    std::fflush(stdout);
    return true;
}

bool FindWindowCommand(const Args& a) {
    HWND found = nullptr;
    if (!WaitFor([&] { return (found = FindTopDialog(a[1], 0)) != nullptr; }))
        return Fail("window \"" + a[1] + "\" did not appear");
    Win = found;
    return Ok("window \"" + a[1] + "\"");
}

bool TemplateCommand(const Args& a) { return LoadTemplate(a[1], static_cast<int>(Number(a[2]))); }

bool LiveCommand(const Args& a) {
    Live = a[1] != "off";
    return Ok("live checks " + a[1]);
}

bool SetText(const Args& a) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(Control(a[1]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[2].c_str()), SMTO_NORMAL,
                             TimeoutMs, &result))
        return Fail("set " + a[1] + ": no answer");
    return Ok("set " + a[1] + " \"" + Escape(a[2]) + "\"");
}

bool SetWideText(const Args& a) {
    std::wstring wide(a[2].size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, a[2].c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    if (n <= 0) return Fail("set-wide " + a[1] + ": the text is not UTF-8");
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(Control(a[1]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL,
                             TimeoutMs, &result))
        return Fail("set-wide " + a[1] + ": no answer");
    return Ok("set-wide " + a[1] + " \"" + Escape(a[2]) + "\"");
}

bool GetText(const Args& a) {
    std::printf("text %s \"%s\"\n", a[1].c_str(), Escape(Text(Control(a[1]))).c_str());
    return true;
}

// expect ID "text" checks once; wait ID "text" waits for it.
bool ExpectText(const Args& a) {
    HWND control = Control(a[1]);
    std::string text;
    bool same =
        a[0] == "expect" ? (text = Text(control)) == a[2] : WaitFor([&] { return (text = Text(control)) == a[2]; });
    if (!same) return Fail(a[0] + " " + a[1] + " \"" + Escape(a[2]) + "\", but it holds \"" + Escape(text) + "\"");
    return Ok(a[0] + " " + a[1] + " \"" + Escape(a[2]) + "\"");
}

// timed ID "text" waits for the text and a time behind it, " in N ms": the
// status line of a lookup whose every query was answered.
bool ExpectTimed(const Args& a) {
    HWND control = Control(a[1]);
    std::string text;
    const auto timed = [&] {
        text = Text(control);
        const std::string head = a[2] + " in ";
        if (text.size() <= head.size() + 3 || text.compare(0, head.size(), head) != 0 || !text.ends_with(" ms"))
            return false;
        const std::string number = text.substr(head.size(), text.size() - head.size() - 3);
        return number.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!WaitFor(timed))
        return Fail("timed " + a[1] + " \"" + Escape(a[2]) + " in N ms\", but it holds \"" + Escape(text) + "\"");
    return Ok("timed " + a[1] + " \"" + Escape(text) + "\"");
}

bool Expires(const Args& a) {
    std::string text = Text(Control(a[1]));
    long long when = ParseLocalTime(text);
    long long expected = static_cast<long long>(std::time(nullptr)) + Number(a[2]);
    if (when < 0 || when > expected + 2 || when < expected - 30)
        return Fail("expires " + a[1] + ": \"" + Escape(text) + "\" is not the local time " + a[2] + " s from now");
    return Ok("expires " + a[1] + " \"" + text + "\"");
}

// click sends BM_CLICK and returns when the command has run; post-click posts
// it, for commands that open modal windows.
bool Click(const Args& a) {
    HWND button = Control(a[1]);
    if (button == nullptr) return Fail(a[0] + " " + a[1] + ": no such control");
    if (a[0] == "post-click") {
        PostMessageA(button, BM_CLICK, 0, 0);
    } else {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, TimeoutMs, &result))
            return Fail("click " + a[1] + ": no answer");
    }
    return Ok(a[0] + " " + a[1]);
}

// A left click on a control that is no button (the About window's picture), or
// the message of a double click's second press alone.
bool ClickStatic(const Args& a) {
    HWND control = Control(a[1]);
    if (control == nullptr) return Fail("click-static " + a[1] + ": no such control");
    bool twice = a[2] == "double";
    LPARAM point = MAKELPARAM(5, 5);
    PostMessageA(control, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(control, WM_LBUTTONUP, 0, point);
    return Ok(std::string(twice ? "double click" : "click") + " on " + a[1]);
}

bool Caret(const Args& a) {
    WPARAM pos = static_cast<WPARAM>(Number(a[2]));
    SendMessageA(Control(a[1]), EM_SETSEL, pos, static_cast<LPARAM>(pos));
    return Ok("caret " + a[1] + " at " + a[2]);
}

bool TopLine(const Args& a) {
    DWORD_PTR line = 0;
    if (!SendMessageTimeoutA(Control(a[1]), EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, TimeoutMs, &line))
        return Fail("top-line " + a[1] + ": no answer");
    if (static_cast<long>(line) != Number(a[2]))
        return Fail("top-line " + a[1] + ": line " + std::to_string(line) + " at the top, expected " + a[2]);
    return Ok("top-line " + a[1] + " " + a[2]);
}

bool HasFocus(HWND control) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(Win, nullptr), &info) && info.hwndFocus == control;
}

bool FocusIs(const Args& a) {
    return HasFocus(Control(a[1])) ? Ok("focus on " + a[1]) : Fail("focus is not on " + a[1]);
}

struct Key {
    std::string_view Name;
    WPARAM Code;
    char Typed;  // the WM_CHAR that the key gives a control, or 0 for none
};
constexpr Key kKeys[] = {{"return", VK_RETURN, '\r'}, {"escape", VK_ESCAPE, 0}, {"space", VK_SPACE, 0}};

bool PressKey(const Args& a) {
    const Key* key = nullptr;
    for (const Key& k : kKeys)
        if (k.Name == a[2]) key = &k;
    if (key == nullptr) return Fail("key: unknown key " + a[2]);
    HWND control = Control(a[1]);
    PostMessageA(Win, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!WaitFor([&] { return HasFocus(control); })) return Fail("key: " + a[1] + " did not get the focus");
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key->Code), MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(control, WM_KEYDOWN, key->Code, 1 | scan);
    if (key->Typed != 0) PostMessageA(control, WM_CHAR, static_cast<WPARAM>(key->Typed), 1);
    PostMessageA(control, WM_KEYUP, key->Code, 1 | scan | (3u << 30));
    return Ok("key " + a[2] + " on " + a[1]);
}

// box "caption" "text" [yes|no]: a message box of the window's process, owned
// by the current window, says text; it has OK alone, which is pressed, or Yes
// and No, and the answer given is pressed.
bool AnswerBox(const Args& a) {
    HWND box = nullptr;
    DWORD process = ProcessOf(Win);
    if (!WaitFor([&] { return (box = FindTopDialog(a[1], process)) != nullptr; }))
        return Fail("no message box \"" + a[1] + "\" appeared");
    std::string what = "message box \"" + a[1] + "\"";
    std::string text = BoxText(box);
    HWND owner = GetWindow(box, GW_OWNER);
    bool asks = a.size() > 3;
    HWND yes = GetDlgItem(box, IDYES), no = GetDlgItem(box, IDNO), ok = GetDlgItem(box, IDOK);
    HWND press = !asks ? ok : a[3] == "yes" ? yes : no;
    if (press != nullptr) PostMessageA(press, BM_CLICK, 0, 0);
    bool closed = press != nullptr && WaitFor([&] { return !IsWindow(box); });
    if (text != a[2]) return Fail(what + " says \"" + Escape(text) + "\", expected \"" + Escape(a[2]) + "\"");
    if (owner != Win) return Fail(what + " is not owned by the window");
    if (!asks && ok == nullptr) return Fail(what + " has no OK button");
    if (asks && (yes == nullptr || no == nullptr || ok != nullptr)) return Fail(what + " has not Yes and No alone");
    if (!closed) return Fail(what + " did not close on " + (asks ? a[3] : "OK"));
    return Ok(what + " \"" + Escape(text) + "\", " + (asks ? a[3] : "OK") + " pressed");
}

bool BoxShows(const Args& a) {
    DWORD process = ProcessOf(Win);
    if (!WaitFor([&] { return FindTopDialog(a[1], process) != nullptr; }))
        return Fail("no message box \"" + a[1] + "\" appeared");
    return Ok("message box \"" + a[1] + "\" shows");
}

bool NoBox(const Args& a) {
    DWORD process = ProcessOf(Win);
    HWND box = nullptr;
    DWORD saved = TimeoutMs;
    TimeoutMs = static_cast<DWORD>(Number(a[2]));
    bool appeared = WaitFor([&] { return (box = FindTopDialog(a[1], process)) != nullptr; });
    TimeoutMs = saved;
    if (appeared) return Fail("message box \"" + a[1] + "\" appeared: \"" + Escape(BoxText(box)) + "\"");
    return Ok("no message box \"" + a[1] + "\" within " + a[2] + " ms");
}

bool Paint(const Args&) {
    RedrawWindow(Win, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return Ok("painted");
}

bool Close(const Args&) {
    PostMessageA(Win, WM_CLOSE, 0, 0);
    return Ok("close posted");
}

// post MSG [WPARAM [LPARAM]]: numbers or names (WM_SYSCOMMAND SC_CLOSE)
bool Post(const Args& a) {
    WPARAM wparam = a.size() > 2 ? static_cast<WPARAM>(Number(a[2])) : 0;
    LPARAM lparam = a.size() > 3 ? static_cast<LPARAM>(Number(a[3])) : 0;
    PostMessageA(Win, static_cast<UINT>(Number(a[1])), wparam, lparam);
    std::string what = "posted";
    for (std::size_t i = 1; i < a.size(); ++i) what += " " + a[i];
    return Ok(what);
}

bool Gone(const Args&) {
    if (!WaitFor([&] { return !IsWindow(Win); })) return Fail("the window is still there");
    return Ok("the window is gone");
}

bool Alive(const Args&) { return IsWindowVisible(Win) ? Ok("the window is open") : Fail("the window is not open"); }

bool Center(const Args& a) {
    RECT r{};
    GetWindowRect(Control(a[1]), &r);
    std::printf("center %ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

bool WindowRect(const Args&) {
    RECT r{};
    GetWindowRect(Win, &r);
    std::printf("rect %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return true;
}

// tooltips N: the tooltip window that the current window owns; tip "text": what it shows.
bool Tooltips(const Args& a) {
    HWND tip = nullptr;
    while ((tip = FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr)) != nullptr) {
        if (GetWindow(tip, GW_OWNER) == Win) break;
    }
    if (tip == nullptr) return Fail("tooltips: the window owns no tooltip window");
    if (a[0] == "tip" || a[0] == "tip-line") return CheckTip(tip, a[1], a[0] == "tip-line");
    LONG ex = GetWindowLongA(tip, GWL_EXSTYLE);
    LRESULT tools = SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0);
    if (!(ex & WS_EX_TOPMOST)) return Fail("tooltips: the tooltip window is not topmost");
    if (tools != Number(a[1])) return Fail("tooltips: " + std::to_string(tools) + " tools, expected " + a[1]);
    return Ok("a topmost tooltip window with " + a[1] + " tools");
}

bool Children(const Args& a) {
    long count = 0;
    for (HWND child = GetWindow(Win, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) ++count;
    if (count != Number(a[1])) return Fail("children: " + std::to_string(count) + ", expected " + a[1]);
    return Ok(a[1] + " child windows");
}

struct Command {
    std::string_view Name;
    std::size_t Words;  // the fewest words of the line, the command's name included
    bool OnWindow;      // works on the current window, which must exist
    bool (*Run)(const Args&);
};

constexpr Command kCommands[] = {
    {"timeout", 2, false, SetTimeout},
    {"poll", 2, false, SetPoll},
    {"sleep", 2, false, Pause},
    {"clock", 1, false, StartClock},
    {"lap", 2, false, Lap},
    {"window", 2, false, FindWindowCommand},
    {"template", 3, false, TemplateCommand},
    {"live", 2, false, LiveCommand},
    {"dialog", 8, false, CheckDialog},
    {"control", 10, false, CheckControl},
    {"fits", 3, true, CheckFits},
    {"labels", 1, true, CheckLabels},
    {"dpi", 2, false, CheckDpi},
    {"bitmap", 6, false, CheckBitmap},
    {"icon", 4, false, CheckIcon},
    {"version", 4, false, CheckVersion},
    {"manifest", 3, false, CheckManifest},
    {"set", 3, true, SetText},
    {"set-wide", 3, true, SetWideText},
    {"get", 2, true, GetText},
    {"expect", 3, true, ExpectText},
    {"wait", 3, true, ExpectText},
    {"timed", 3, true, ExpectTimed},
    {"expires", 3, true, Expires},
    {"click", 2, true, Click},
    {"post-click", 2, true, Click},
    {"click-static", 3, true, ClickStatic},
    {"caret", 3, true, Caret},
    {"top-line", 3, true, TopLine},
    {"key", 3, true, PressKey},
    {"focus-is", 2, true, FocusIs},
    {"box", 3, true, AnswerBox},
    {"no-box", 3, true, NoBox},
    {"box-shows", 2, true, BoxShows},
    {"close", 1, true, Close},
    {"paint", 1, true, Paint},
    {"post", 2, true, Post},
    {"gone", 1, true, Gone},
    {"alive", 1, true, Alive},
    {"center", 2, true, Center},
    {"rect", 1, true, WindowRect},
    {"tooltips", 2, true, Tooltips},
    {"tip", 2, true, Tooltips},
    {"tip-line", 2, true, Tooltips},
    {"children", 2, true, Children},
};

bool Run(const Args& a) {
    for (const Command& command : kCommands) {
        if (command.Name != a[0]) continue;
        if (a.size() < command.Words) return Fail(a[0] + ": too few arguments");
        if (command.OnWindow && !NeedWindow()) return false;
        return command.Run(a);
    }
    return Fail("unknown command " + a[0]);
}

bool RunStream(std::FILE* in) {
    char line[4096];
    while (std::fgets(line, sizeof(line), in) != nullptr) {
        Args words = Split(line);
        if (words.empty()) continue;
        // A name that means nothing is a failure of its own (see Number).
        if (!Run(words) || Failures > 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Pixels as Querka, which is DPI-aware, sees them: the reference dialogs
    // are laid out at the screen's DPI, and window places are not rescaled.
    SetProcessDPIAware();
    bool ok = true;
    if (argc < 2) {
        ok = RunStream(stdin);
    } else {
        for (int i = 1; ok && i < argc; ++i) {
            std::FILE* in = std::fopen(argv[i], "r");
            if (in == nullptr) {
                Fail(std::string("cannot open ") + argv[i]);
                return 1;
            }
            ok = RunStream(in);
            std::fclose(in);
        }
    }
    return ok && Failures == 0 ? 0 : 1;
}
