// The lookup worker: resolves the server, exchanges the A, MX and AAAA queries over
// one UDP socket and hands each good reply to the reply reader.
#include "lookup/lookup_worker.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "dns/query.h"
#include "lookup/response_reader.h"
#include "lookup/status_text.h"
#include "net/address.h"
#include "text/text.h"

namespace querka {

namespace {

constexpr const char* kCaption = "Connection Problem";
constexpr long kReceiveBufferBytes = 4L << 20;

// ResolveServer for a text that has no blanks around it.
bool ResolveTrimmedServer(std::string_view text, net::Address* address) {
    if (text.empty() || text.size() >= kDomainTextSize) return false;
    if (net::ParseAddress(text, address)) return true;
    std::array<char, kDomainTextSize> host{};
    CopyBounded(text, host.data(), host.size());
    if (net::IsOtherAddressForm(host.data())) return false;
    return net::ResolveHost(host.data(), address);
}

// Whether a datagram came from the server's address. The zone counts only
// when both sides carry one. Systems differ in which senders they give a zone:
// Linux reports one for a link-local sender only, so the reply of "::1%1" or
// "2001:db8::53%2" (a zone the user may type, and that connect takes) comes
// back without it; Windows also reports one for a site-local sender such as
// fec0:0:0:ffff::1, which its own server list may give with or without it.
// The socket is connected to the server, so the system has already matched
// the sender, zone and all; this check only keeps out what it let through.
bool IsServerAddress(const net::Address& server, const net::Address& from) {
    return from.Family == server.Family && from.Bytes == server.Bytes &&
           (from.ScopeId == server.ScopeId || from.ScopeId == 0 || server.ScopeId == 0);
}

}  // namespace

bool ResolveServer(std::string_view text, net::Address* address) {
    return ResolveTrimmedServer(TrimBlanks(text), address);
}

bool IsReplyTo(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply,
               const net::Address& server, const net::Address& from, std::uint16_t fromPort) {
    if (!IsServerAddress(server, from) || fromPort != kDnsPort) return false;
    if (query.size() < kHeaderSize || reply.size() < kHeaderSize) return false;
    if (reply[0] != query[0] || reply[1] != query[1]) return false;  // ID
    if ((reply[2] & 0x80) == 0) return false;                        // QR
    if (reply[4] != 0 || reply[5] != 1) return false;                // QDCOUNT
    // The question: QNAME as sent, but for the case of ASCII letters, then
    // QTYPE and QCLASS as sent.
    MessageCursor sentQuestion(query, kHeaderSize);
    MessageCursor replyQuestion(reply, kHeaderSize);
    WireName sentName;
    WireName replyName;
    std::span<const std::uint8_t> sentTail;
    std::span<const std::uint8_t> replyTail;
    return sentQuestion.ReadName(sentName) == NameResult::Ok &&
           replyQuestion.ReadName(replyName) == NameResult::Ok && SameName(sentName, replyName) &&
           sentQuestion.ReadBytes(4, sentTail) && replyQuestion.ReadBytes(4, replyTail) &&
           std::equal(sentTail.begin(), sentTail.end(), replyTail.begin());
}

// Only the four RCODE bits count. The bits above them (RA and the reserved
// Z bits) say nothing about whether the question was answered, and a server
// that sets them must not have its good reply thrown away.
std::uint8_t ResponseCode(const PacketBuffer& reply) {
    return static_cast<std::uint8_t>(reply[3] & 0x0F);
}

bool HasNoErrorCode(const PacketBuffer& reply) { return ResponseCode(reply) == 0; }

net::Deadline QueryDeadline(const LookupStateRecord& state) {
    return net::Deadline::clock::now() + std::chrono::seconds(state.ReplyTimeout.Seconds) +
           std::chrono::microseconds(state.ReplyTimeout.Microseconds);
}

net::Outcome ExchangeDatagram(LookupStateRecord& state, net::Socket socket,
                              net::Deadline deadline) {
    // The message as sent, kept to match the reply against once the buffer
    // has been cleared for it.
    std::array<std::uint8_t, kDatagramSize> sent;
    const std::size_t length = std::min<std::size_t>(state.QueryLength, kDatagramSize);
    std::copy_n(state.Packet.begin() + 2, length, sent.begin());
    const std::span<const std::uint8_t> query(sent.data(), length);

    // A send that fails is not reported at once: the wait below runs out.
    net::Send(socket, sent.data(), length);
    state.Packet.fill(0);
    state.ReplyLength = 0;

    for (;;) {
        const net::Outcome ready = net::WaitDatagram(socket, deadline);
        if (ready != net::Outcome::Ok) return ready;
        net::Address from;
        std::uint16_t fromPort = 0;
        const net::Transfer received = net::RecvFrom(socket, state.Packet.data(), kDatagramSize, &from,
                                                     &fromPort);
        if (received.Result != net::Outcome::Ok) return received.Result;
        const std::size_t size = received.Bytes;
        if (IsReplyTo(query, std::span(state.Packet.data(), size), state.ServerAddress,
                      from, fromPort)) {
            state.ReplyLength = size;
            return net::Outcome::Ok;
        }
        // Only the bytes of the dropped datagram: a flood of forgeries costs
        // one check and one small clear each.
        std::fill_n(state.Packet.begin(), size, std::uint8_t{0});
        if (net::Deadline::clock::now() >= deadline) return net::Outcome::TimedOut;
    }
}

bool IsTruncated(const PacketBuffer& reply) { return (reply[2] & 0x02) != 0; }

void ExchangeStream(LookupStateRecord& state, net::Deadline deadline) {
    std::array<std::uint8_t, kDatagramSize> truncated;
    const std::size_t truncatedLength = std::min(state.ReplyLength, kDatagramSize);
    std::copy_n(state.Packet.begin(), truncatedLength, truncated.begin());

    // The same question with a fresh ID, behind its length high byte first.
    BuildQuery(state, state.QueryType);
    const std::size_t length = state.QueryLength;
    std::array<std::uint8_t, 2 + kDatagramSize> sent;
    sent[0] = static_cast<std::uint8_t>(length >> 8);
    sent[1] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy_n(state.Packet.begin() + 2, length, sent.begin() + 2);
    const std::span<const std::uint8_t> query(sent.data() + 2, length);
    state.Packet.fill(0);

    bool answered = false;
    net::Socket socket = net::ConnectTcp(state.ServerAddress, kDnsPort, deadline);
    std::uint8_t prefix[2];
    if (socket != net::kInvalidSocket &&
        net::SendAll(socket, sent.data(), 2 + length, deadline) == net::Outcome::Ok &&
        net::RecvExactly(socket, prefix, sizeof prefix, deadline) == net::Outcome::Ok) {
        // Any 16-bit length fits the buffer; a message shorter than a header
        // is no reply.
        const std::size_t replyLength = std::size_t{prefix[0]} << 8 | prefix[1];
        answered = replyLength >= kHeaderSize &&
                   net::RecvExactly(socket, state.Packet.data(), replyLength, deadline) == net::Outcome::Ok &&
                   IsReplyTo(query, std::span(state.Packet.data(), replyLength),
                             state.ServerAddress, state.ServerAddress, kDnsPort);
        if (answered) state.ReplyLength = replyLength;
    }
    net::Close(socket);
    if (!answered) {
        state.Packet.fill(0);
        std::copy_n(truncated.begin(), truncatedLength, state.Packet.begin());
        state.ReplyLength = truncatedLength;
    }
}

void EndLookup(LookupStateRecord& state, net::Socket socket, LookupOutcome outcome) {
    net::Close(socket);
    state.Outcome = outcome;
    state.LookupInProgress.store(false, std::memory_order_release);
}

void LookupWorker(LookupStateRecord& state, ResultPanel& panel) {
    std::array<char, kDomainTextSize> serverText{};
    std::size_t length = panel.ReadServerText(serverText.data(), serverText.size());
    std::string_view server = TrimBlanks(std::string_view(serverText.data(), length));
    if (server.empty()) {
        panel.ShowMessage("Please enter a valid server address", kCaption);
        return EndLookup(state, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    net::Address address;
    if (!ResolveTrimmedServer(server, &address)) {
        panel.ShowMessage("Error performing DNS lookup", kCaption);
        return EndLookup(state, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    state.ServerAddress = address;

    BuildQuery(state, kTypeA);
    net::Socket socket = net::OpenUdp(address.Family);
    if (socket == net::kInvalidSocket) {
        panel.SetStatus(StatusText(LookupStatus::NoSocket));
        return EndLookup(state, socket, LookupOutcome::NoReply);
    }
    // Room for a burst of datagrams ahead of the reply, so that forgeries do
    // not crowd it out of the queue (as far as the system grants it).
    net::SetReceiveBuffer(socket, kReceiveBufferBytes);
    // Connected, the socket takes datagrams from the server alone, and a
    // server where nothing listens fails the receive at once.
    if (!net::ConnectUdp(socket, address, kDnsPort)) {
        panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
        return EndLookup(state, socket, LookupOutcome::NoReply);
    }
    // Once a reply has been read, that stays the outcome, whatever becomes of
    // the MX and AAAA queries.
    LookupOutcome outcome = LookupOutcome::NoReply;
    for (std::uint16_t type : {kTypeA, kTypeMX, kTypeAAAA}) {
        if (type != kTypeA) BuildQuery(state, type);
        const net::Deadline deadline = QueryDeadline(state);
        const net::Outcome result = ExchangeDatagram(state, socket, deadline);
        if (result != net::Outcome::Ok) {
            panel.SetStatus(StatusText(StatusOf(result)));
            return EndLookup(state, socket, outcome);
        }
        // A reply that did not fit comes again whole over TCP, or failing
        // that is read as far as it goes.
        if (IsTruncated(state.Packet)) ExchangeStream(state, deadline);
        if (HasNoErrorCode(state.Packet)) {
            ResponseReader(state, panel);
            outcome = LookupOutcome::ReplyRead;
        } else if (type == kTypeA) {
            // No MX or AAAA query follows a refused address query; an
            // error code to either of those passes silently.
            panel.SetStatus(StatusText(LookupStatus::LookupFailed));
            state.ResponseCode = ResponseCode(state.Packet);
            return EndLookup(state, socket, LookupOutcome::ErrorAnswered);
        }
    }
    EndLookup(state, socket, outcome);
}

}  // namespace querka
