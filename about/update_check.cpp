#include "about/update_check.h"

#include <array>
#include <cstdio>

#include "net/net.h"
#include "about/update_text.h"

namespace querka {

namespace {

void ShowErrorBox(const UpdateServer& server, UpdatePanel& panel) {
    std::array<char, 512> text;
    std::snprintf(text.data(), text.size(),
                  "Unable to connect to %s to check for updates!  Check your internet connection", server.Host);
    panel.ShowBox(UpdateBox::Error, text.data(), "Unable to connect");
}

void ShowNoUpdateBox(UpdatePanel& panel) {
    panel.ShowBox(UpdateBox::NoUpdate, "No updates were found for your operating system", "No Updates Found");
}

// Receives until the server closes, a receive fails, the buffer is full or
// the deadline has passed. Returns the bytes received.
std::size_t ReceiveReply(net::Socket s, std::span<char> buffer, net::Deadline deadline) {
    std::size_t received = 0;
    while (received < buffer.size()) {
        std::size_t room = buffer.size() - received;
        const net::Transfer got = net::Recv(s, buffer.data() + received, room, deadline);
        if (got.Outcome != net::Outcome::Ok || got.Bytes == 0 || got.Bytes > room) break;
        received += got.Bytes;
    }
    return received;
}

// The exchange and the reading of the reply, with the no-update or update box
// shown while the socket is still open. Returns whether a <new> tag was read;
// when not, the caller shows the error box once everything is released.
bool AskServer(const char* programName, const char* version, const char* osIdentifier, const net::Address& address,
               const UpdateServer& server, net::Deadline deadline, UpdatePanel& panel) {
    std::array<char, kExchangeBufferSize> exchange;
    std::array<char, kTagBufferSize> tag;

    long requestLength = ComposeUpdateRequest(exchange, server.Host, programName, version, osIdentifier);
    if (requestLength < 0) return false;

    net::Socket s = net::ConnectTcp(address, server.Port, deadline);
    if (s == net::kInvalidSocket) return false;
    // A send that fails shows as an empty reply.
    net::SendAll(s, exchange.data(), static_cast<std::size_t>(requestLength), deadline);

    std::size_t received = ReceiveReply(s, exchange, deadline);
    if (received < exchange.size()) exchange[received] = '\0';
    bool sawNew =
        received > 0 && ExtractTag(exchange.data(), static_cast<long>(received), "new", tag.data(), tag.size());
    if (sawNew) {
        // A link is handed to the shell only when it is a plain web address:
        // whoever answers must not make it open a local program or file.
        if (SaysTrue(tag.data()) &&
            ExtractTag(exchange.data(), static_cast<long>(received), "link", tag.data(), tag.size()) &&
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

void CheckForUpdate(const char* programName, const char* version, const char* osIdentifier, bool startSockets,
                    const UpdateServer& server, UpdatePanel& panel) {
    // One deadline for the whole exchange: a server that trickles its reply
    // cannot keep the caller's window from its messages beyond the limit.
    const net::Deadline deadline = net::Deadline::clock::now() + server.Limit;
    if (startSockets && !net::Startup()) {
        ShowErrorBox(server, panel);
        return;
    }
    net::Address address;
    bool answered = net::ResolveIPv4(server.Host, &address) &&
                    AskServer(programName, version, osIdentifier, address, server, deadline, panel);
    if (startSockets) net::Cleanup();
    if (!answered) ShowErrorBox(server, panel);
}

}  // namespace querka
