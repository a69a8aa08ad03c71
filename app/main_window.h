// The main window of Querka.exe and the routines that belong to it.
#pragma once

#include <windows.h>

#include "lookup/result_panel.h"
#include "about/about.h"

namespace querka {

// Set at start-up.
extern HINSTANCE Instance;
extern WindowIcons Icons;
// Set when the main window initialises; the owner of every message box.
extern HWND MainWindow;

// The result controls of the main window. Safe to call from the worker
// thread: the status line is set, and the Domain and server fields are
// read, through messages that Windows carries out on the window's own thread
// while the worker waits; a message box runs on the worker's own thread,
// owned by the main window, and the worker goes on when it is closed; what a
// reply gives the lists and fields is held, and shown with one message when
// the reply has been read (ReplyRead).
class WindowPanel final : public ResultPanel {
public:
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
};

// The one panel of the program.
extern WindowPanel Panel;

// Sent to the main window by WindowPanel::ReplyRead: show what the reply gave
// the lists and fields (ShowHeldResults).
inline constexpr UINT kShowHeldResults = WM_APP;
void ShowHeldResults();

// Sent to the main window by WindowPanel::SetStatusDetail, with the text in
// lParam: the status line's tooltip says what came of each query.
inline constexpr UINT kSetStatusDetail = WM_APP + 1;
void SetStatusDetail(const char* text);

// Keeps the window handles of the four lists (after MainWindow is set).
void KeepListWindows(HWND window);

// Dialog procedure of dialog template 102.
INT_PTR CALLBACK MainDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the server field and the status line with the system's first DNS server.
void DiscoverNameServer();

// Has the status line show its whole text, on as many lines as its height
// holds, and `toolTip` show a text that it shortens (status_line.cpp).
void SetUpStatusLine(HWND window, HWND toolTip);

// Registers `text` as the tooltip of one control of `dialog`.
void AddToolTip(int controlId, HWND dialog, const char* text, HWND toolTip);

}  // namespace querka
