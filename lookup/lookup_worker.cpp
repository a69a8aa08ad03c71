// The lookup worker: resolves the server, sends the lookup's queries
// together over one UDP socket, each again until it is answered, and shows
// each reply as it may be shown.
#include "lookup/lookup_worker.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <functional>

#include "dns/query.h"
#include "lookup/datagram_transport.h"
#include "lookup/server_text.h"
#include "lookup/stream_transport.h"
#include "lookup/show_reply.h"
#include "lookup/status_text.h"
#include "net/address.h"
#include "text/text.h"

namespace querka {

namespace {

constexpr const char* kCaption = "Connection Problem";
constexpr long kReceiveBufferBytes = 4L << 20;

// ResolveServer for a host (an address or a host name) that has no blanks
// around it.
bool ResolveTrimmedServer(std::string_view text, net::Address* address) {
    if (text.empty() || text.size() >= kFieldTextSize) return false;
    if (net::ParseAddress(text, address)) return true;
    std::array<char, kFieldTextSize> host{};
    CopyBounded(text, host.data(), host.size());
    if (net::IsOtherAddressForm(host.data())) return false;
    return net::ResolveHost(host.data(), address);
}

// Shows each reply that may be shown and has not been: the first query's
// before all others, the others behind it in their order. Nothing is shown
// before the first query's reply, nor once it was an error code. When the
// user asked the types, every reply is shown as it comes, error or not.
void ShowReplies(LookupStateRecord& state, ResultPanel& panel) {
    const QueryRecord& first = state.Queries[0];
    if (!state.TypesAsked && first.Outcome != QueryOutcome::Reply) return;
    for (QueryRecord& query : PlannedQueries(state)) {
        if (!IsAnswered(query) || query.Handled) continue;
        query.Handled = true;
        // An error code to any but the first query passes silently.
        if (query.Outcome == QueryOutcome::Reply || state.TypesAsked) {
            ShowReply(panel, state.ServerShown.data(), query.Reply, query.Type);
        }
    }
}

// Ends TLS and closes the socket, when they were begun, hands back the
// outcome in state.Outcome, then clears LookupInProgress.
void EndLookup(LookupStateRecord& state, net::Socket socket, TlsSession* tls, LookupOutcome outcome) {
    TlsEnd(tls);
    net::Close(socket);
    state.Outcome = outcome;
    state.LookupInProgress.store(false, std::memory_order_release);
}

// The lookup's last words: the per-query report for the status line's
// tooltip, then EndLookup.
void Finish(LookupStateRecord& state, ResultPanel& panel, net::Socket socket, LookupOutcome outcome,
            TlsSession* tls = nullptr) {
    char report[kQueryReportSize];
    QueryReport(state, report, sizeof report);
    panel.SetStatusDetail(report);
    EndLookup(state, socket, tls, outcome);
}

// The name or address the certificate of a tls:// server must carry: the
// #NAME, else the host name (without a dot at its end), else the address.
void SetAuthentication(LookupStateRecord& state, const ServerChoice& choice) {
    std::string_view name = choice.AuthenticationName;
    if (name.empty() && !choice.HostIsAddress) name = choice.Host;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    state.Tls.AuthenticationName = std::string(name);
    state.Tls.AuthenticationAddress = name.empty() ? state.ServerAddress : net::Address{};
}

// The lookup's one deadline, from now, for a stream whose connection and
// handshake count in it: the exchange keeps to it as to a shared one.
net::Deadline StreamDeadline(LookupStateRecord& state) {
    net::Deadline deadline = net::Deadline::clock::now() + DurationOf(state.LookupDeadline);
    if (state.SharedDeadline != net::Deadline{}) deadline = std::min(deadline, state.SharedDeadline);
    state.SharedDeadline = deadline;
    return deadline;
}

}  // namespace

bool ResolveServer(std::string_view text, net::Address* address) {
    return ResolveTrimmedServer(TrimBlanks(text), address);
}

ExchangeEnd ExchangeQueries(LookupStateRecord& state, net::Socket socket, const std::function<void()>& replyTaken) {
    DatagramTransport transport(socket, state.ServerAddress, state.ServerPort, state.BeforeSend);
    return ExchangeQueries(state, transport, replyTaken);
}

void LookupWorker(LookupStateRecord& state, ResultPanel& panel) {
    std::array<char, kFieldTextSize> serverText{};
    std::size_t length = panel.ReadServerText(serverText.data(), serverText.size());
    std::string_view server = TrimBlanks(std::string_view(serverText.data(), length));
    ServerChoice choice;
    const ServerTextError malformed = ParseServerText(server, &choice);
    if (malformed != ServerTextError::None) {
        panel.ShowMessage(ServerTextErrorText(malformed), kCaption);
        return Finish(state, panel, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    net::Address address = choice.Address;
    if (!choice.HostIsAddress && !ResolveTrimmedServer(choice.Host, &address)) {
        panel.ShowMessage("Error performing DNS lookup", kCaption);
        return Finish(state, panel, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    state.ServerAddress = address;
    // The text's port, else querka-cli's -p, else the transport's own.
    // Likewise the text's transport, else querka-cli's --tcp, else UDP.
    if (choice.PortGiven || state.ServerPort == kDnsPort) state.ServerPort = choice.Port;
    if (choice.SchemeGiven) state.ServerTransport = choice.Kind;
    state.TlsResult = {};
    state.StreamFault = "";
    if (!choice.SchemeOrPortGiven) {
        net::FormatAddress(address, state.ServerShown.data(), state.ServerShown.size());
    } else {
        CopyBounded(server, state.ServerShown.data(), state.ServerShown.size());
    }

    // One client cookie for the lookup, as random as the IDs.
    state.Cookie = RandomClientCookie();
    state.LastServerCookie = {};
    for (QueryRecord& query : PlannedQueries(state)) {
        query.Edns = state.PlainQueries ? EdnsRung::Plain : state.SendCookie ? EdnsRung::Cookie : EdnsRung::NoCookie;
        BuildQueryOf(state, query, RandomQueryId());
    }
    net::Socket socket = net::kInvalidSocket;
    TlsSession* tls = nullptr;
    std::optional<DatagramTransport> datagrams;
    std::optional<StreamTransport> stream;
    if (state.ServerTransport == TransportKind::Udp) {
        socket = net::OpenUdp(address.Family);
        if (socket == net::kInvalidSocket) {
            panel.SetStatus(StatusText(LookupStatus::NoSocket));
            return Finish(state, panel, socket, LookupOutcome::NoReply);
        }
        // Room for a burst of datagrams ahead of the replies, so that
        // forgeries do not crowd them out of the queue (as far as the
        // system grants it).
        net::SetReceiveBuffer(socket, kReceiveBufferBytes);
        // Connected, the socket takes datagrams from the server alone, and
        // a server where nothing listens fails the receive at once.
        if (!net::ConnectUdp(socket, address, state.ServerPort)) {
            panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
            return Finish(state, panel, socket, LookupOutcome::NoReply);
        }
        datagrams.emplace(socket, address, state.ServerPort, state.BeforeSend);
    } else {
        // One connection for the lookup; over TLS, never a fall back to
        // plain DNS when the handshake or the checks fail.
        const net::Deadline deadline = StreamDeadline(state);
        socket = net::ConnectTcp(address, state.ServerPort, deadline);
        if (socket == net::kInvalidSocket) {
            panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
            return Finish(state, panel, socket, LookupOutcome::NoReply);
        }
        if (state.ServerTransport == TransportKind::Tls) {
            SetAuthentication(state, choice);
            tls = TlsStart(socket, state.Tls, deadline, &state.TlsResult);
            if (tls == nullptr) {
                panel.ShowMessage(TlsErrorText(state.TlsResult.Error), kCaption);
                panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
                return Finish(state, panel, socket, LookupOutcome::NoReply);
            }
        }
        stream.emplace(socket, tls, address, state.ServerPort, deadline, state.BeforeSend);
    }
    Transport& transport = stream ? static_cast<Transport&>(*stream) : *datagrams;

    const ExchangeEnd end = ExchangeQueries(state, transport, [&state, &panel] { ShowReplies(state, panel); });
    if (stream) state.StreamFault = StreamFaultText(stream->Fault());
    const QueryRecord& first = state.Queries[0];
    // Once the first reply has been shown, that stays the outcome, whatever
    // becomes of the other queries.
    const LookupOutcome shown =
        first.Handled && first.Outcome == QueryOutcome::Reply ? LookupOutcome::ReplyRead : LookupOutcome::NoReply;
    switch (end) {
    case ExchangeEnd::AllAnswered: {
        char status[kStatusTextSize];
        ResultsFromText(state.ServerShown.data(), state.ElapsedMilliseconds, status, sizeof status);
        panel.SetStatus(status);
        return Finish(state, panel, socket, LookupOutcome::ReplyRead, tls);
    }
    case ExchangeEnd::ErrorAnswered:
        panel.SetStatus(StatusText(LookupStatus::LookupFailed));
        state.ResponseCode = first.ResponseCode;
        return Finish(state, panel, socket, LookupOutcome::ErrorAnswered, tls);
    case ExchangeEnd::TimedOut:
        panel.SetStatus(StatusText(LookupStatus::NoResponse));
        return Finish(state, panel, socket, shown, tls);
    case ExchangeEnd::Failed:
        panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
        return Finish(state, panel, socket, shown, tls);
    }
}

}  // namespace querka
