// The result controls of the main window.
#include <windows.h>

#include <array>
#include <string>

#include "app/main_window.h"
#include "lookup/lookup_state.h"
#include "lookup/result_format.h"
#include "res/resource.h"

namespace querka {

namespace {

// The one table from the core's lists and fields to the window's controls,
// in the order of ListId and FieldId.
constexpr std::array<int, kListCount> ListControls{IDC_IP_ADDRESSES, IDC_MX_SERVERS, IDC_ALIAS_NAMES, IDC_NAME_SERVERS};
constexpr std::array<int, kFieldCount> FieldControls{IDC_EXPIRES, IDC_NS_ADMIN};

constexpr std::array<ListId, kListCount> ClearOrder{MxServersList, IpAddressesList, AliasNamesList, NameServersList};

// The state of a list's scroll bar that shows: range, page and position.
SCROLLINFO ScrollBarOf(HWND list) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(list, SB_VERT, &info);
    return info;
}

// A list whose lines all fit shows its scroll bar disabled, whatever the
// numbers behind it.
bool CanScroll(const SCROLLINFO& info) { return info.nMax - info.nMin + 1 > static_cast<int>(info.nPage); }

bool SameScrollBar(const SCROLLINFO& a, const SCROLLINFO& b) {
    if (!CanScroll(a) && !CanScroll(b)) return true;
    return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
}

// Replaces a list's text out of sight, then has the list painted once, its
// scroll bar only when that changed. On its way through a new text the edit
// control redraws its scroll bar several times, and under Wine each redraw
// takes some 5 ms, WM_SETREDRAW notwithstanding; with WS_VISIBLE cleared it
// draws nothing. Clearing the style bit, as Windows's own WM_SETREDRAW does,
// leaves the focus where it is and repaints nothing behind the list.
void SetListText(HWND list, const char* text) {
    const SCROLLINFO before = ScrollBarOf(list);
    const LONG style = GetWindowLongA(list, GWL_STYLE);
    SetWindowLongA(list, GWL_STYLE, style & ~WS_VISIBLE);
    SendMessageA(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SetWindowLongA(list, GWL_STYLE, style);
    UINT redraw = RDW_INVALIDATE | RDW_ERASE;
    if (!SameScrollBar(before, ScrollBarOf(list))) redraw |= RDW_FRAME;
    RedrawWindow(list, nullptr, nullptr, redraw);
}

std::size_t ReadControl(HWND window, int id, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    int bound = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    return GetDlgItemTextA(window, id, out, bound);
}

}  // namespace

void KeepListWindows(MainWindowData& data) {
    for (std::size_t list = 0; list < kListCount; ++list) {
        data.ListWindows[list] = GetDlgItem(data.Window, ListControls[list]);
    }
}

// The entries go to the end of the held text, never to the caret, so a list
// reads top to bottom in the order the records came wherever the user last
// clicked into it.
void WindowPanel::AppendEntry(ListId list, const char* text) {
    AppendListEntry(Data.ListTexts[list], Data.ListHasEntry[list], text);
    Data.ListChanged[list] = true;
}

void WindowPanel::AppendText(ListId list, const char* text) {
    Data.ListTexts[list] += text;
    Data.ListChanged[list] = true;
}

void WindowPanel::SetField(FieldId field, const char* text) {
    Data.FieldTexts[field] = text;
    Data.FieldChanged[field] = true;
}

void WindowPanel::SetStatus(const char* text) { SetDlgItemTextA(Data.Window, IDC_STATUS, text); }

void WindowPanel::SetStatusDetail(const char* text) {
    SendMessageA(Data.Window, kSetStatusDetail, 0, reinterpret_cast<LPARAM>(text));
}

// Called by the Lookup command, on the window's thread.
void WindowPanel::SetReverse(bool reverse) {
    SetDlgItemTextA(Data.Window, IDC_ADDRESSES_GROUP, AddressListHeading(reverse));
}

// Lists and fields that are empty already are left as they are.
void WindowPanel::ClearResults() {
    querka::SetStatusDetail(Data, "");
    for (ListId list : ClearOrder) {
        if (GetWindowTextLengthA(Data.ListWindows[list]) != 0) SetListText(Data.ListWindows[list], nullptr);
    }
    for (FieldId field : {NsAdminField, ExpiresField}) {
        HWND control = GetDlgItem(Data.Window, FieldControls[field]);
        if (GetWindowTextLengthA(control) != 0) SendMessageA(control, WM_SETTEXT, 0, 0);
    }
    Data.ListHasEntry.fill(false);
    for (std::string& text : Data.ListTexts) text.clear();
    for (std::string& text : Data.FieldTexts) text.clear();
    Data.ListChanged.fill(false);
    Data.FieldChanged.fill(false);
}

// One message carries the held texts over to the window's thread, which
// shows them there (ShowHeldResults).
void WindowPanel::ReplyRead() { SendMessageA(Data.Window, kShowHeldResults, 0, 0); }

void ShowHeldResults(MainWindowData& data) {
    for (std::size_t list = 0; list < kListCount; ++list) {
        if (!data.ListChanged[list]) continue;
        SetListText(data.ListWindows[list], data.ListTexts[list].c_str());
        data.ListChanged[list] = false;
    }
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        if (!data.FieldChanged[field]) continue;
        SetDlgItemTextA(data.Window, FieldControls[field], data.FieldTexts[field].c_str());
        data.FieldChanged[field] = false;
    }
}

// The Domain field as Unicode, handed on in UTF-8: read through the ANSI code
// page, a character outside it would arrive as "?".
std::size_t WindowPanel::ReadDomainText(char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    wchar_t text[kFieldTextSize];  // 255 characters and the zero
    int length = GetDlgItemTextW(Data.Window, IDC_DOMAIN, text, static_cast<int>(kFieldTextSize));
    int bound = capacity - 1 > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity - 1);
    int n = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, length, out, bound, nullptr, nullptr) : 0;
    out[n] = '\0';
    return static_cast<std::size_t>(n);
}

std::size_t WindowPanel::ReadServerText(char* out, std::size_t capacity) {
    return ReadControl(Data.Window, IDC_SERVER, out, capacity);
}

void WindowPanel::ShowMessage(const char* text, const char* caption) { MessageBoxA(Data.Window, text, caption, MB_OK); }

}  // namespace querka
