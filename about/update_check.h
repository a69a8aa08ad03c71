// The update check: one HTTP/1.0 exchange with the vendor's web server, read
// for the tags <new> and <link>, and exactly one message box with the outcome.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace querka {

// The vendor's web server, fixed when the program is built.
inline constexpr const char* VendorHost = QUERKA_VENDOR_HOST;

inline constexpr std::size_t kExchangeBufferSize = 4096;
inline constexpr std::size_t kTagBufferSize = 1024;

// Where the check goes, and how long it may take: the connect, the send and
// every receive share one limit counted from the start of the check. The
// product uses VendorHost, port 80 and 10 seconds.
struct UpdateServer {
    const char* Host;
    std::uint16_t Port;
    std::chrono::milliseconds Limit;
};
inline constexpr UpdateServer kVendorUpdateServer{VendorHost, 80, std::chrono::seconds(10)};

// The three message boxes that end a check.
enum class UpdateBox {
    Error,     // the server could not be reached or gave no answer (OK)
    NoUpdate,  // nothing newer for this system (OK)
    Offer,     // an update: go to the download page? (Yes / No)
};

// How the check talks to the user. The window and the tests each implement this.
class UpdatePanel {
public:
    virtual ~UpdatePanel() = default;

    // Shows one message box and returns when it is closed: true when the
    // user answered Yes, which only an Offer box asks.
    virtual bool ShowBox(UpdateBox box, const char* text, const char* caption) = 0;
    // Opens `url` in the user's browser.
    virtual void OpenUrl(const char* url) = 0;
};

// Runs one check. With `startSockets` the check starts the socket library
// itself and shuts it down again before it returns. What the server has sent
// when server.Limit has passed is read as its whole reply; the resolution of
// server.Host counts against the limit but is bounded by the system.
void CheckForUpdate(const char* programName, const char* version, const char* osIdentifier, bool startSockets,
                    const UpdateServer& server, UpdatePanel& panel);

}  // namespace querka
