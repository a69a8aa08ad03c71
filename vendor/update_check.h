// The update check: one HTTP/1.0 exchange with the vendor's web server, read
// for the tags <new> and <link>, and exactly one message box with the outcome.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace querka {

// The vendor's web server, fixed when the program is built.
inline constexpr const char* VendorHost = QUERKA_VENDOR_HOST;

inline constexpr std::size_t kExchangeBufferSize = 4096;
inline constexpr std::size_t kTagBufferSize = 1024;

// Message box types and the Yes answer, as Windows numbers them.
inline constexpr unsigned kErrorBox = 16;     // MB_OK | MB_ICONERROR
inline constexpr unsigned kNoUpdateBox = 64;  // MB_OK | MB_ICONINFORMATION
inline constexpr unsigned kUpdateBox = 68;    // MB_YESNO | MB_ICONINFORMATION
inline constexpr int kAnswerYes = 6;          // IDYES

// Where the check goes: the product uses VendorHost, port 80 and a 10-second
// limit on a receive that gets no byte.
struct UpdateServer {
    const char* host;
    std::uint16_t port;
    long long receiveLimitMicroseconds;
};
inline constexpr UpdateServer kVendorUpdateServer{VendorHost, 80, 10'000'000};

// How the check talks to the user: a message box owned by `owner` that returns
// the answer, and opening a URL in the browser.
struct UpdateUi {
    void* owner;
    int (*showBox)(void* owner, const char* text, const char* caption, unsigned type);
    void (*openUrl)(void* owner, const char* url);
};

// Runs one check. With `startSockets` the check starts the socket library
// itself and shuts it down again before it returns.
void CheckForUpdate(const char* programName, const char* version, const char* osIdentifier,
                    bool startSockets, const UpdateServer& server, const UpdateUi& ui);

#ifdef _WIN32
// The program's check: builds OsIdentifier, asks kVendorUpdateServer, boxes
// owned by `ownerWindow`.
void CheckForUpdate(const char* programName, const char* version, HWND ownerWindow,
                    bool startSockets);
#endif

}  // namespace querka
