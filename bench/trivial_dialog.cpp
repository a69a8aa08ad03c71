// trivial_dialog NAME SERVER: the least a lookup in a window can cost, to time
// Querka.exe against (window_vs_dialog.sh). A dialog with a Lookup button and
// one multi-line edit control. Lookup empties the edit control and starts a
// thread that makes the same two exchanges as Querka (the A query, then the
// MX query, over one UDP socket to SERVER:53, each with a random ID and a wait
// of at most 20 seconds for its reply), then writes one line per reply into
// the edit control with one WM_SETTEXT. It reads no record.
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "trivial_dialog.h"

namespace {

const char* Name = "";
unsigned long Server = INADDR_NONE;
HWND Dialog = nullptr;

// One exchange; writes "type T: rcode R, N answers" into `line`, or fails.
bool Exchange(SOCKET s, int type, char* line, std::size_t capacity) {
    unsigned char query[512] = {}, reply[512];
    unsigned char id[2] = {};
    if (BCryptGenRandom(nullptr, id, sizeof id, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return false;
    query[0] = id[0];
    query[1] = id[1];
    query[2] = 0x01;  // RD
    query[5] = 1;     // QDCOUNT
    std::size_t length = 12;
    for (const char* label = Name; *label != '\0';) {
        const char* dot = std::strchr(label, '.');
        std::size_t n = dot ? static_cast<std::size_t>(dot - label) : std::strlen(label);
        if (n == 0 || n > 63 || length + n + 6 > sizeof query) return false;
        query[length++] = static_cast<unsigned char>(n);
        std::memcpy(query + length, label, n);
        length += n;
        label += n + (dot ? 1 : 0);
    }
    length += 2;  // the root label and the high byte of QTYPE
    query[length++] = static_cast<unsigned char>(type);
    length += 1;
    query[length++] = 1;  // IN
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(53);
    to.sin_addr.s_addr = Server;
    if (sendto(s, reinterpret_cast<const char*>(query), static_cast<int>(length), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return false;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait{20, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
        int got = recv(s, reinterpret_cast<char*>(reply), sizeof reply, 0);
        if (got < 12) return false;
        if (reply[0] == query[0] && reply[1] == query[1] && (reply[2] & 0x80) != 0) {
            std::snprintf(line, capacity, "type %d: rcode %d, %d answers", type, reply[3] & 0x0F,
                          reply[6] << 8 | reply[7]);
            return true;
        }
    }
}

DWORD WINAPI Lookup(LPVOID) {
    char text[128] = "no reply";
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s != INVALID_SOCKET) {
        char a[56], mx[56];
        if (Exchange(s, 1, a, sizeof a) && Exchange(s, 15, mx, sizeof mx))
            std::snprintf(text, sizeof text, "%s\r\n%s", a, mx);
        closesocket(s);
    }
    SendMessageA(GetDlgItem(Dialog, IDC_TRIVIAL_REPLIES), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return 0;
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: Dialog = window; return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_TRIVIAL_LOOKUP) {
            SendMessageA(GetDlgItem(window, IDC_TRIVIAL_REPLIES), WM_SETTEXT, 0, 0);
            HANDLE thread = CreateThread(nullptr, 0, Lookup, nullptr, 0, nullptr);
            if (thread != nullptr) CloseHandle(thread);
        }
        return 0;
    case WM_CLOSE: EndDialog(window, 0); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc != 3) {
        MessageBoxA(nullptr, "usage: trivial_dialog NAME SERVER", "trivial_dialog", MB_OK);
        return 2;
    }
    Name = __argv[1];
    Server = inet_addr(__argv[2]);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_TRIVIAL), nullptr, DialogProc, 0);
    WSACleanup();
    return 0;
}
