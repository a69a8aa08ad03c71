// The update check: one HTTP/1.0 exchange with the vendor's web server, read
// for the tags <new> and <link>, and exactly one message box with the outcome.
#pragma once

#include <cstddef>
#include <cstdint>

namespace querka {

// The vendor's web server, fixed when the program is built.
inline constexpr const char* VendorHost = QUERKA_VENDOR_HOST;

inline constexpr std::size_t kExchangeBufferSize = 4096;
inline constexpr std::size_t kTagBufferSize = 1024;

// Where the check goes: the product uses VendorHost, port 80 and a 10-second
// limit on a receive that gets no byte.
struct UpdateServer {
    const char* Host;
    std::uint16_t Port;
    long long ReceiveLimitMicroseconds;
};
inline constexpr UpdateServer kVendorUpdateServer{VendorHost, 80, 10'000'000};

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
// itself and shuts it down again before it returns.
void CheckForUpdate(const char* programName, const char* version, const char* osIdentifier,
                    bool startSockets, const UpdateServer& server, UpdatePanel& panel);

}  // namespace querka
