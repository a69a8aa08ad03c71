// The main window of Querka.exe, its data and the routines that belong to it.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "lookup/result_panel.h"
#include "lookup/status_text.h"
#include "about/about.h"

namespace querka {

struct MainWindowData;

// The result controls of the main window. Safe to call from the worker
// thread: the status line is set, and the Domain and server fields are
// read, through messages that Windows carries out on the window's own thread
// while the worker waits; a message box runs on the worker's own thread,
// owned by the main window, and the worker goes on when it is closed; what a
// reply gives the lists and fields is held, and shown with one message when
// the reply has been read (ReplyRead).
class WindowPanel final : public ResultPanel {
public:
    explicit WindowPanel(MainWindowData& data) : Data(data) {}

    void AppendEntry(ListId list, const char* text) override;
    void AppendText(ListId list, const char* text) override;
    void SetField(FieldId field, const char* text) override;
    void SetStatus(const char* text) override;
    void SetStatusDetail(const char* text) override;
    void SetReverse(bool reverse) override;
    void ClearResults() override;
    void ReplyRead() override;
    std::size_t ReadDomainText(char* out, std::size_t capacity) override;
    std::size_t ReadServerText(char* out, std::size_t capacity) override;
    void ShowMessage(const char* text, const char* caption) override;

private:
    MainWindowData& Data;
};

// Everything the main window keeps. WinMain makes it and hands it to the
// window (DialogBoxParam's lParam), which keeps a pointer to it in DWLP_USER;
// the status line's subclass has it as its reference data. It lives until
// the process ends, so a worker still running after the window has closed
// writes into it safely.
struct MainWindowData {
    // Set at start-up.
    HINSTANCE Instance = nullptr;
    WindowIcons Icons{};
    // Set when the window initialises: the window, the owner of every
    // message box; the tooltip window of its controls and of the status line.
    HWND Window = nullptr;
    HWND ToolTip = nullptr;
    // The lists' windows, kept when the window initialises (KeepListWindows).
    std::array<HWND, kListCount> ListWindows{};

    // What the lookup has given each list and field since the results were
    // cleared, held until the reply has been read, whether each list holds
    // an entry yet, and whether that differs from what the control shows. A
    // list set whole shows its first lines, where appending would scroll it
    // to its last; and every update of a list costs a repaint, so a reply's
    // entries are shown with one update per list or field that it changed.
    // The worker writes them while a lookup runs; the window's thread reads
    // them only while the worker waits for it to show them, and resets them
    // in ClearResults, while no lookup runs.
    std::array<std::string, kListCount> ListTexts;
    std::array<std::string, kFieldCount> FieldTexts;
    std::array<bool, kListCount> ListHasEntry{};
    std::array<bool, kListCount> ListChanged{};
    std::array<bool, kFieldCount> FieldChanged{};

    // What the last lookup found of each of its queries (QueryReport), for
    // the status line's tooltip; empty before the first lookup and from the
    // start of each.
    std::array<char, kQueryReportSize> StatusDetail{};

    // The one panel of the program, over the controls of this window.
    WindowPanel Panel{*this};
};

// Sent to the main window by WindowPanel::ReplyRead: show what the reply gave
// the lists and fields (ShowHeldResults).
inline constexpr UINT kShowHeldResults = WM_APP;
void ShowHeldResults(MainWindowData& data);

// Sent to the main window by WindowPanel::SetStatusDetail, with the text in
// lParam: the status line's tooltip says what came of each query.
inline constexpr UINT kSetStatusDetail = WM_APP + 1;
void SetStatusDetail(MainWindowData& data, const char* text);

// Keeps the window handles of the four lists (after data.Window is set).
void KeepListWindows(MainWindowData& data);

// Dialog procedure of dialog template 102. The lParam of DialogBoxParam is
// the MainWindowData of the window.
INT_PTR CALLBACK MainDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the server field and the status line with the system's first DNS server.
void DiscoverNameServer(MainWindowData& data);

// Has the status line show its whole text, on as many lines as its height
// holds, and the window's tooltip show a text that it shortens (status_line.cpp).
void SetUpStatusLine(MainWindowData& data);

// Registers `text` as the tooltip of one control of `dialog`.
void AddToolTip(int controlId, HWND dialog, const char* text, HWND toolTip);

}  // namespace querka
