// The result controls of the main window.
#include <windows.h>

#include <array>

#include "app/main_window.h"
#include "dns/lookup_state.h"
#include "res/resource.h"

namespace querka {

WindowPanel Panel;

namespace {

// The one table from the core's lists and fields to the window's controls,
// in the order of ListId and FieldId.
constexpr std::array<int, kListCount> ListControls{
    IDC_IP_ADDRESSES, IDC_MX_SERVERS, IDC_ALIAS_NAMES, IDC_NAME_SERVERS};
constexpr std::array<int, kFieldCount> FieldControls{IDC_EXPIRES, IDC_NS_ADMIN};

// The lists' windows, kept when the window initialises, and whether each
// holds an entry yet.
std::array<HWND, kListCount> ListWindows{};
std::array<bool, kListCount> ListHasEntry{};

constexpr std::array<ListId, kListCount> ClearOrder{MxServersList, IpAddressesList, AliasNamesList,
                                                    NameServersList};

void ClearControl(HWND control) {
    SendMessageA(control, WM_SETTEXT, 0, 0);
}

// Adds text at the end of a list. EM_REPLACESEL alone writes at the caret,
// which is wherever the user last clicked into the list; the selection is
// moved to the end first so that a list always reads top to bottom in the
// order the records came.
void InsertAtEnd(HWND list, const char* text) {
    int length = GetWindowTextLengthA(list);
    SendMessageA(list, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageA(list, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

std::size_t ReadControl(int id, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    int bound = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    return GetDlgItemTextA(MainWindow, id, out, bound);
}

}  // namespace

void KeepListWindows(HWND window) {
    for (std::size_t list = 0; list < kListCount; ++list) {
        ListWindows[list] = GetDlgItem(window, ListControls[list]);
    }
}

void WindowPanel::AppendEntry(ListId list, const char* text) {
    if (ListHasEntry[list]) InsertAtEnd(ListWindows[list], "\r\n");
    InsertAtEnd(ListWindows[list], text);
    ListHasEntry[list] = true;
}

void WindowPanel::AppendText(ListId list, const char* text) {
    InsertAtEnd(ListWindows[list], text);
}

void WindowPanel::SetField(FieldId field, const char* text) {
    SetDlgItemTextA(MainWindow, FieldControls[field], text);
}

void WindowPanel::SetStatus(const char* text) {
    SetDlgItemTextA(MainWindow, IDC_STATUS, text);
}

void WindowPanel::ClearResults() {
    for (ListId list : ClearOrder) ClearControl(ListWindows[list]);
    SetDlgItemTextA(MainWindow, FieldControls[NsAdminField], "");
    SetDlgItemTextA(MainWindow, FieldControls[ExpiresField], "");
    ListHasEntry.fill(false);
}

// The Domain field as Unicode, handed on in UTF-8: read through the ANSI code
// page, a character outside it would arrive as "?".
std::size_t WindowPanel::ReadDomainText(char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    wchar_t text[kDomainTextSize];  // 255 characters and the zero
    int length = GetDlgItemTextW(MainWindow, IDC_DOMAIN, text, static_cast<int>(kDomainTextSize));
    int bound = capacity - 1 > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity - 1);
    int n = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, length, out, bound, nullptr, nullptr) : 0;
    out[n] = '\0';
    return static_cast<std::size_t>(n);
}

std::size_t WindowPanel::ReadServerText(char* out, std::size_t capacity) {
    return ReadControl(IDC_SERVER, out, capacity);
}

void WindowPanel::ShowMessage(const char* text, const char* caption) {
    MessageBoxA(MainWindow, text, caption, MB_OK);
}

}  // namespace querka
