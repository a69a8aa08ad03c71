#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <new>

#include "querka_version.h"
#include "res/resource.h"
#include "about/about.h"
#include "about/update_check.h"
#include "about/update_check_win.h"
#include "about/update_text.h"

namespace querka {

namespace {

constexpr const char* kProgramName = "Querka";
constexpr const char* kProgramVersion = QUERKA_VERSION;

// The query that names this program to the vendor's pages of the About
// window; it says OSID=Windows whatever the system (Online Help's support
// page is the one that names the system, OsIdentifier).
constexpr const char* kProgramQuery = "?AppID=Querka&OSID=Windows&VersionID=" QUERKA_VERSION;

struct Page {
    int Command;
    const char* Path;
    const char* Query;
};

// The pages that the About window opens, all on VendorHost.
constexpr Page Pages[] = {
    {IDC_CONTACT, "/contact.php", ""},
    {IDC_DONATE, "/donate.php", kProgramQuery},
    {IDC_CUSTOM_SOFTWARE, "/custom.php", kProgramQuery},
    {IDC_FEATURED_CAT, "/featured.php", kProgramQuery},
};

constexpr const char* kSupportPath = "/support.php?AppID=Querka&VersionID=" QUERKA_VERSION "&OSID=";
constexpr std::size_t kSupportUrlSize = 2048;

void OpenPage(HWND owner, const char* path, const char* suffix = "") {
    std::array<char, 256> url;
    std::snprintf(url.data(), url.size(), "http://%s%s%s", VendorHost, path, suffix);
    OpenUrl(owner, url.data());
}

}  // namespace

void OpenUrl(HWND owner, const char* url) {
    // SW_HIDE is what the shell passes on to the browser.
    ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_HIDE);
}

void OnlineHelp(HWND owner) {
    BuildOsIdentifier();
    char* url = new (std::nothrow) char[kSupportUrlSize];
    if (url == nullptr) {
        OpenPage(owner, kSupportPath, "Windows");
        return;
    }
    std::snprintf(url, kSupportUrlSize, "http://%s%s%s", VendorHost, kSupportPath, OsIdentifier.data());
    OpenUrl(owner, url);
    delete[] url;
}

INT_PTR CALLBACK AboutDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* icons = reinterpret_cast<const WindowIcons*>(lParam);
        PostMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons->Small));
        PostMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons->Large));
        return TRUE;  // the focus goes to Donate, the first tab stop
    }
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUERYENDSESSION: EndDialog(window, 0); return FALSE;
    case WM_COMMAND: {
        if (HIWORD(wParam) != 0) return FALSE;  // only clicks
        int command = LOWORD(wParam);
        if (command == IDC_PROGRAM_UPDATE) {
            CheckForUpdate(kProgramName, kProgramVersion, window, false);
            return FALSE;
        }
        for (const Page& page : Pages) {
            if (page.Command == command) OpenPage(window, page.Path, page.Query);
        }
        // Any other command, Escape's IDCANCEL among them, does nothing.
        return FALSE;
    }
    default: return FALSE;
    }
}

}  // namespace querka
