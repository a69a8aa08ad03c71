// The result controls of the main window.
#include <windows.h>

#include <array>
#include <cstdint>

#include "app/main_window.h"
#include "res/resource.h"

namespace querka {

WindowPanel Panel;

namespace {

struct ListSlot {
    ListId Id;
    HWND Window;
    std::uint8_t HasEntry;  // 1 once the list holds an entry
};

// Kept in the order the window initialises them; cleared in ClearOrder.
std::array<ListSlot, 4> Lists{{
    {IpAddressesList, nullptr, 0},
    {MxServersList, nullptr, 0},
    {AliasNamesList, nullptr, 0},
    {NameServersList, nullptr, 0},
}};

constexpr std::array<ListId, 4> ClearOrder{MxServersList, IpAddressesList, AliasNamesList, NameServersList};

ListSlot& Slot(ListId list) {
    for (ListSlot& slot : Lists) {
        if (slot.Id == list) return slot;
    }
    return Lists[0];  // every ListId has a slot
}

void ClearControl(HWND control) {
    SendMessageA(control, WM_SETTEXT, 0, 0);
}

// Adds text at the end of a list, wherever the user left the caret.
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
    for (ListSlot& slot : Lists) slot.Window = GetDlgItem(window, slot.Id);
}

void WindowPanel::AppendEntry(ListId list, const char* text) {
    ListSlot& slot = Slot(list);
    if (slot.HasEntry == 1) InsertAtEnd(slot.Window, "\r\n");
    InsertAtEnd(slot.Window, text);
    slot.HasEntry = 1;
}

void WindowPanel::AppendText(ListId list, const char* text) {
    InsertAtEnd(Slot(list).Window, text);
}

void WindowPanel::SetField(FieldId field, const char* text) {
    SetDlgItemTextA(MainWindow, field, text);
}

void WindowPanel::SetStatus(const char* text) {
    SetDlgItemTextA(MainWindow, IDC_STATUS, text);
}

void WindowPanel::ClearResults() {
    for (ListId list : ClearOrder) ClearControl(Slot(list).Window);
    SetDlgItemTextA(MainWindow, IDC_NS_ADMIN, "");
    SetDlgItemTextA(MainWindow, IDC_EXPIRES, "");
    for (ListSlot& slot : Lists) slot.HasEntry = 0;
}

std::size_t WindowPanel::ReadDomainText(char* out, std::size_t capacity) {
    return ReadControl(IDC_DOMAIN, out, capacity);
}

std::size_t WindowPanel::ReadServerText(char* out, std::size_t capacity) {
    return ReadControl(IDC_SERVER, out, capacity);
}

void WindowPanel::ShowMessage(const char* text, const char* caption) {
    MessageBoxA(MainWindow, text, caption, MB_OK);
}

}  // namespace querka
