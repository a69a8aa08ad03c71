#include "vendor/update_check.h"

#include <array>
#include <cstdio>

#include "net/net.h"
#include "vendor/update_text.h"

namespace querka {

namespace {

void ShowErrorBox(const UpdateServer& server, UpdatePanel& panel) {
    std::array<char, 512> text;
    std::snprintf(text.data(), text.size(),
                  "Unable to connect to %s to check for updates!  Check your internet connection",
                  server.Host);
    panel.ShowBox(UpdateBox::Error, text.data(), "Unable to connect");
}

void ShowNoUpdateBox(UpdatePanel& panel) {
    panel.ShowBox(UpdateBox::NoUpdate, "No updates were found for your operating system",
                  "No Updates Found");
}

// Receives until the server closes, a receive fails, the buffer is full or
// no byte has come within the limit. Returns the bytes received.
std::size_t ReceiveReply(net::Socket s, std::span<char> buffer, long long limitMicroseconds) {
    std::size_t received = 0;
    while (received < buffer.size()) {
        if (net::WaitReadable(s, limitMicroseconds) != net::WaitResult::Ready) break;
        std::size_t room = buffer.size() - received;
        long n = net::Recv(s, buffer.data() + received, room);
        if (n <= 0 || static_cast<std::size_t>(n) > room) break;
        received += static_cast<std::size_t>(n);
    }
    return received;
}

// The exchange and the reading of the reply, with the no-update or update box
// shown while the socket is still open. Returns whether a <new> tag was read;
// when not, the caller shows the error box once everything is released.
bool AskServer(const char* programName, const char* version, const char* osIdentifier,
               std::uint32_t address, const UpdateServer& server, UpdatePanel& panel) {
    std::array<char, kExchangeBufferSize> exchange;
    std::array<char, kTagBufferSize> tag;

    long requestLength =
        ComposeUpdateRequest(exchange, server.Host, programName, version, osIdentifier);
    if (requestLength < 0) return false;

    net::Socket s = net::ConnectTcp(address, server.Port);
    if (s == net::kInvalidSocket) return false;
    net::Send(s, exchange.data(), static_cast<std::size_t>(requestLength));

    std::size_t received = ReceiveReply(s, exchange, server.ReceiveLimitMicroseconds);
    if (received < exchange.size()) exchange[received] = '\0';
    bool sawNew = received > 0 && ExtractTag(exchange.data(), static_cast<long>(received),
                                             "new", tag.data(), tag.size());
    if (sawNew) {
        // A link is handed to the shell only when it is a plain web address:
        // whoever answers must not make it open a local program or file.
        if (SaysTrue(tag.data()) &&
            ExtractTag(exchange.data(), static_cast<long>(received), "link", tag.data(),
                       tag.size()) &&
            IsOpenableLink(tag.data())) {
            if (panel.ShowBox(UpdateBox::Offer,
                              "An update is available! Would you like to go to the download page now?",
                              "Update Available")) {
                panel.OpenUrl(tag.data());
            }
        } else {
            ShowNoUpdateBox(panel);
        }
    }
    net::Close(s);
    return sawNew;
}

}  // namespace

void CheckForUpdate(const char* programName, const char* version, const char* osIdentifier,
                    bool startSockets, const UpdateServer& server, UpdatePanel& panel) {
    if (startSockets && !net::Startup()) {
        ShowErrorBox(server, panel);
        return;
    }
    std::uint32_t address = 0;
    bool answered = net::ResolveIPv4(server.Host, &address) &&
                    AskServer(programName, version, osIdentifier, address, server, panel);
    if (startSockets) net::Cleanup();
    if (!answered) ShowErrorBox(server, panel);
}

}  // namespace querka
