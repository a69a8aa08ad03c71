// The status line: its text centred on as many lines as its height holds,
// broken at spaces. A text too long even for those lines (an IPv6 address
// with a zone, the longest there is) ends in "..." where its last line ends,
// and the tooltip of the status line then starts with it whole. After a
// lookup the tooltip also says what came of each query. The control keeps
// the whole text (WM_GETTEXT reads it) and paints it itself: a label of
// Windows has no "..." for the last of several lines, and cuts what goes
// past its edges mid-character, without a sign.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "app/main_window.h"
#include "lookup/status_text.h"
#include "res/resource.h"
#include "text/line_break.h"

namespace querka {

namespace {

constexpr UINT_PTR kStatusSubclass = 1;
// The longest status text, "Results From " with an IPv6 address, its zone
// and the lookup's time (" in 19999 ms"), is some 80 characters:
// kStatusTextSize (lookup/status_text.h) holds it. A longer text, set from
// outside the program, is shown cut to that size.
constexpr std::size_t kMostStatusLines = 4;

struct StatusLayout {
    std::array<char, kStatusTextSize> Text{};
    std::array<TextLine, kMostStatusLines> Lines{};
    BrokenText Broken;
    int LineHeight = 1;
};

// The status line's text broken into the lines that its height holds, in its
// font, which this selects into `dc`.
void LayOut(HWND status, HDC dc, StatusLayout* layout) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0));
    if (font != nullptr) SelectObject(dc, font);
    const int length = GetWindowTextA(status, layout->Text.data(), static_cast<int>(layout->Text.size()));
    const std::string_view text(layout->Text.data(), static_cast<std::size_t>(std::max(length, 0)));
    RECT client{};
    GetClientRect(status, &client);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    layout->LineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    const std::size_t room =
        std::clamp<std::size_t>(static_cast<std::size_t>(client.bottom / layout->LineHeight), 1, kMostStatusLines);
    auto width = [dc](std::string_view piece) {
        SIZE size{};
        GetTextExtentPoint32A(dc, piece.data(), static_cast<int>(piece.size()), &size);
        return static_cast<int>(size.cx);
    };
    layout->Broken = BreakAtSpaces(text, client.right, std::span(layout->Lines).first(room), width);
}

// As a label paints: the background and colours that the window gives it
// (WM_CTLCOLORSTATIC), its font; but the lines are centred across and, as a
// block, up and down. A line too wide ends in "..." at the last character that fits
// with it. No character is taken for a mnemonic (the measure takes none).
// The label draws with its window's device context (class style
// CS_PARENTDC), so nothing may go beyond its own rectangle.
void Paint(HWND status, HDC dc) {
    RECT client{};
    GetClientRect(status, &client);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(status), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(status)));
    FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));

    StatusLayout layout;
    LayOut(status, dc, &layout);
    SetBkMode(dc, TRANSPARENT);
    const int lines = static_cast<int>(layout.Broken.Lines);
    int top = std::max(0, static_cast<int>(client.bottom - lines * layout.LineHeight) / 2);
    for (int i = 0; i < lines; ++i, top += layout.LineHeight) {
        const TextLine& line = layout.Lines[static_cast<std::size_t>(i)];
        RECT box{0, top, client.right, top + layout.LineHeight};
        DrawTextA(dc, layout.Text.data() + line.Start, static_cast<int>(line.Length), &box,
                  DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    RestoreDC(dc, saved);
}

// The tooltip: the whole text when the line shows it shortened, then the
// per-query lines of the last lookup; nothing (no tooltip) when there is
// neither.
void UpdateTip(HWND status, const MainWindowData& data) {
    HDC dc = GetDC(status);
    const int saved = SaveDC(dc);
    StatusLayout layout;
    LayOut(status, dc, &layout);
    RestoreDC(dc, saved);
    ReleaseDC(status, dc);

    std::array<char, kStatusTextSize + 2 + kQueryReportSize> tip{};
    const std::string_view whole = layout.Broken.Whole ? std::string_view() : layout.Text.data();
    const std::string_view detail = data.StatusDetail.data();
    std::snprintf(tip.data(), tip.size(), "%.*s%s%.*s", static_cast<int>(whole.size()), whole.data(),
                  !whole.empty() && !detail.empty() ? "\r\n" : "", static_cast<int>(detail.size()), detail.data());

    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(status);
    tool.uId = IDC_STATUS;
    tool.lpszText = tip.data();
    SendMessageA(data.ToolTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The subclass's reference data is the window's MainWindowData.
LRESULT CALLBACK StatusLineProc(HWND status, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR refData) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(status, &paint);
        Paint(status, dc);
        EndPaint(status, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(status, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETTEXT: {
        // Kept where the label keeps its text, without the label's own
        // painting, which it does at once on a new text: the line is
        // painted its own way, once, when Windows next paints.
        LRESULT stored = IsWindowUnicode(status) ? DefWindowProcW(status, message, wParam, lParam)
                                                 : DefWindowProcA(status, message, wParam, lParam);
        InvalidateRect(status, nullptr, FALSE);
        UpdateTip(status, *reinterpret_cast<const MainWindowData*>(refData));
        return stored;
    }
    case WM_NCDESTROY: RemoveWindowSubclass(status, StatusLineProc, kStatusSubclass); break;
    default: break;
    }
    return DefSubclassProc(status, message, wParam, lParam);
}

}  // namespace

void SetStatusDetail(MainWindowData& data, const char* text) {
    std::snprintf(data.StatusDetail.data(), data.StatusDetail.size(), "%s", text);
    UpdateTip(GetDlgItem(data.Window, IDC_STATUS), data);
}

void SetUpStatusLine(MainWindowData& data) {
    HWND window = data.Window;
    HWND status = GetDlgItem(window, IDC_STATUS);
    // The status line lets the mouse through to the window, so the tool is
    // its place in the window.
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = IDC_STATUS;
    GetWindowRect(status, &tool.rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&tool.rect), 2);
    tool.lpszText = const_cast<char*>("");
    SendMessageA(data.ToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // A width makes the tooltip break its text at "\r\n", one query a line.
    HDC dc = GetDC(window);
    SendMessageA(data.ToolTip, TTM_SETMAXTIPWIDTH, 0, MulDiv(480, GetDeviceCaps(dc, LOGPIXELSY), 96));
    ReleaseDC(window, dc);
    SetWindowSubclass(status, StatusLineProc, kStatusSubclass, reinterpret_cast<DWORD_PTR>(&data));
    UpdateTip(status, data);  // discovery has set the text already
}

}  // namespace querka
