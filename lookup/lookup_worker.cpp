// The lookup worker: resolves the server, sends the lookup's queries
// together over one UDP socket, each again until it is answered, and shows
// each reply as it may be shown.
#include "lookup/lookup_worker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "dns/edns.h"
#include "dns/query.h"
#include "lookup/show_reply.h"
#include "lookup/status_text.h"
#include "net/address.h"
#include "text/text.h"

namespace querka {

namespace {

using Clock = net::Deadline::clock;

constexpr const char* kCaption = "Connection Problem";
constexpr long kReceiveBufferBytes = 4L << 20;
constexpr std::size_t kLateReads = 64;

// ResolveServer for a text that has no blanks around it.
bool ResolveTrimmedServer(std::string_view text, net::Address* address) {
    if (text.empty() || text.size() >= kFieldTextSize) return false;
    if (net::ParseAddress(text, address)) return true;
    std::array<char, kFieldTextSize> host{};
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

std::int64_t MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

std::span<const std::uint8_t> ReplyOf(const QueryRecord& query) { return query.Reply; }

// A send that fails is not reported at once: the query waits for its next
// send or the deadline, as for a datagram lost on the way.
void SendQuery(QueryRecord& query, net::Socket socket) {
    const std::span<const std::uint8_t> message = query.Query.Message();
    net::Send(socket, message.data(), message.size());
    if (query.Sends < 255) ++query.Sends;
}

// A send on the resend schedule.
void SendScheduled(QueryRecord& query, net::Socket socket) {
    SendQuery(query, socket);
    if (query.ScheduledSends < 255) ++query.ScheduledSends;
}

// The schedule counts its own sends alone: a query sent again at once after
// a reply keeps its times, so that it is sent at most five times by the
// schedule and at most three times more, once for each rung it climbs down
// and once after BADCOOKIE.
Clock::time_point NextSend(const QueryRecord& query, Clock::time_point start) {
    return start + std::chrono::milliseconds(ResendAfterMilliseconds(query.ScheduledSends));
}

// The query's message as its rung, the lookup's cookies, what the user asked
// of every query and `id` make it.
void BuildQueryOf(const LookupStateRecord& state, QueryRecord& query, std::uint16_t id) {
    const QueryEdns edns{query.Edns, state.Cookie, state.LastServerCookie, state.EdnsAsked};
    BuildQuery(state.EncodedName, query.Type, id, state.Shape, edns, query.Query);
}

// `bytes` as the query's reply, in a buffer of just their size.
void TakeReply(QueryRecord& query, std::span<const std::uint8_t> bytes) {
    query.Reply.assign(bytes.begin(), bytes.end());
}

// What a reply makes of its query: taken as its reply, or the query goes
// again at once on a lower rung, or with the server cookie the reply gave.
enum class ReplyStep : std::uint8_t { Take, ClimbDown, CookieAgain };

// RFC 6891 6.2.2 and 7, RFC 7873 5.3. A FORMERR or NOTIMP without OPT: the
// server speaks no EDNS. A FORMERR with OPT to a COOKIE: it takes EDNS but
// not the option. BADCOOKIE: it wants its own cookie back, once. Anything
// else, and a malformed OPT record, is the reply.
ReplyStep StepOf(const QueryRecord& query, unsigned responseCode, const EdnsReading& edns) {
    if (edns.Malformed || query.Edns == EdnsRung::Plain) return ReplyStep::Take;
    if (!edns.Opt && (responseCode == kResponseFormatError || responseCode == kResponseNotImplemented)) {
        return ReplyStep::ClimbDown;
    }
    if (query.Edns != EdnsRung::Cookie) return ReplyStep::Take;
    if (responseCode == kResponseFormatError) return ReplyStep::ClimbDown;
    if (responseCode == kResponseBadCookie && !query.CookieRetried && edns.CookieSound) {
        return ReplyStep::CookieAgain;
    }
    return ReplyStep::Take;
}

// The server cookie of a sound reply to a query with a COOKIE becomes the
// lookup's; each query that carries a cookie carries it from its next send
// on, under its own ID.
void KeepServerCookie(LookupStateRecord& state, const QueryRecord& query, const EdnsReading& edns) {
    if (query.Edns != EdnsRung::Cookie || !edns.CookieSound || edns.Server == state.LastServerCookie) return;
    state.LastServerCookie = edns.Server;
    for (QueryRecord& other : PlannedQueries(state)) {
        if (other.Edns == EdnsRung::Cookie) BuildQueryOf(state, other, QueryId(other.Query));
    }
}

// The query among the lookup's that `datagram` answers, or null.
QueryRecord* QueryAnsweredBy(LookupStateRecord& state, std::span<const std::uint8_t> datagram, const net::Address& from,
                             std::uint16_t fromPort) {
    for (QueryRecord& query : PlannedQueries(state)) {
        if (IsReplyTo(query.Query.Message(), datagram, state.ServerAddress, state.ServerPort, from, fromPort)) {
            return &query;
        }
    }
    return nullptr;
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
            ShowReply(panel, state.ServerAddress, ReplyOf(query), query.Type);
        }
    }
}

// Asks the question of `query` again over TCP, server:port (RFC 7766: a
// two-byte length in front of each message), with a fresh ID and the same
// OPT record, and reads the whole reply into `scratch`; one that passes the
// same checks as over UDP, before `deadline`, becomes query.Reply and sets
// query.Tcp. When anything goes wrong the truncated datagram stays in
// query.Reply: either way it holds a reply to read.
void ExchangeStream(QueryRecord& query, const net::Address& server, std::uint16_t port, net::Deadline deadline,
                    std::span<std::uint8_t> scratch) {
    QueryFrame asked = query.Query;
    SetQueryId(asked, RandomQueryId());
    const std::span<const std::uint8_t> framed = asked.Framed();

    std::size_t replyLength = 0;
    bool answered = false;
    net::Socket socket = net::ConnectTcp(server, port, deadline);
    std::uint8_t prefix[kLengthFieldSize];
    if (socket != net::kInvalidSocket &&
        net::SendAll(socket, framed.data(), framed.size(), deadline) == net::Outcome::Ok &&
        net::RecvExactly(socket, prefix, sizeof prefix, deadline) == net::Outcome::Ok) {
        // Any 16-bit length fits the buffer; a message shorter than a header
        // is no reply.
        replyLength = std::size_t{prefix[0]} << 8 | prefix[1];
        const std::span<const std::uint8_t> reply(scratch.data(), replyLength);
        answered = replyLength >= kHeaderSize &&
                   net::RecvExactly(socket, scratch.data(), replyLength, deadline) == net::Outcome::Ok &&
                   IsReplyTo(asked.Message(), reply, server, port, server, port);
    }
    net::Close(socket);
    if (answered) {
        TakeReply(query, std::span(scratch.data(), replyLength));
        query.Tcp = true;
    }
}

// Closes the socket, when one was opened, hands back the outcome in
// state.Outcome, then clears LookupInProgress.
void EndLookup(LookupStateRecord& state, net::Socket socket, LookupOutcome outcome) {
    net::Close(socket);
    state.Outcome = outcome;
    state.LookupInProgress.store(false, std::memory_order_release);
}

// The lookup's last words: the per-query report for the status line's
// tooltip, then EndLookup.
void Finish(LookupStateRecord& state, ResultPanel& panel, net::Socket socket, LookupOutcome outcome) {
    char report[kQueryReportSize];
    QueryReport(state, report, sizeof report);
    panel.SetStatusDetail(report);
    EndLookup(state, socket, outcome);
}

}  // namespace

bool ResolveServer(std::string_view text, net::Address* address) {
    return ResolveTrimmedServer(TrimBlanks(text), address);
}

std::int64_t ResendAfterMilliseconds(unsigned sends) {
    // Far beyond any deadline once the gaps would overflow.
    if (sends >= 31) return std::int64_t{1} << 40;
    return ((std::int64_t{1} << sends) - 1) * 1000;
}

bool IsReplyTo(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply, const net::Address& server,
               std::uint16_t serverPort, const net::Address& from, std::uint16_t fromPort) {
    return IsServerAddress(server, from) && fromPort == serverPort && AnswersQuestion(query, reply) &&
           CookieFits(query, reply);
}

ExchangeEnd ExchangeQueries(LookupStateRecord& state, net::Socket socket, const std::function<void()>& replyTaken) {
    const std::span<QueryRecord> queries = PlannedQueries(state);
    const Clock::time_point start = Clock::now();
    net::Deadline deadline = start + DurationOf(state.LookupDeadline);
    if (state.SharedDeadline != net::Deadline{}) deadline = std::min(deadline, state.SharedDeadline);
    // All of them at once, back to back: the lookup takes one round trip.
    for (QueryRecord& query : queries) {
        query.Outcome = QueryOutcome::NoReply;
        SendScheduled(query, socket);
    }

    // Room for any datagram, however much more than the 1,232 bytes asked
    // for the server sends: it is read whole rather than cut short. Taken
    // for the exchange alone; a reply keeps only its own bytes.
    std::vector<std::uint8_t> datagram(kMaxMessageSize);
    std::size_t answered = 0;
    std::int64_t lastReply = 0;  // when the last reply was read
    // Once the deadline has passed, the datagrams that came in time but wait
    // unread (behind a TCP completion) are still taken, up to this many, so
    // that a flood cannot keep the lookup going.
    std::size_t lateReads = kLateReads;
    ExchangeEnd end = ExchangeEnd::TimedOut;
    for (;;) {
        if (answered == queries.size()) {
            end = ExchangeEnd::AllAnswered;
            break;
        }
        const Clock::time_point now = Clock::now();
        net::Deadline wake = deadline;
        if (now >= deadline) {
            if (lateReads-- == 0) break;
        } else {
            // Each unanswered query whose time has come goes again; the
            // wait lasts until the next such time or the deadline.
            for (QueryRecord& query : queries) {
                if (IsAnswered(query)) continue;
                if (NextSend(query, start) <= now) SendScheduled(query, socket);
                wake = std::min(wake, NextSend(query, start));
            }
        }
        // A deadline that has passed still looks once.
        const net::Outcome ready = net::WaitDatagram(socket, wake);
        if (ready == net::Outcome::Failed) {
            end = ExchangeEnd::Failed;
            break;
        }
        if (ready == net::Outcome::TimedOut) {
            if (wake >= deadline && Clock::now() >= deadline) break;
            continue;
        }

        net::Address from;
        std::uint16_t fromPort = 0;
        const net::Transfer received = net::RecvFrom(socket, datagram.data(), datagram.size(), &from, &fromPort);
        if (received.Outcome != net::Outcome::Ok) {
            end = ExchangeEnd::Failed;
            break;
        }
        const std::span<const std::uint8_t> bytes(datagram.data(), received.Bytes);
        QueryRecord* query = QueryAnsweredBy(state, bytes, from, fromPort);
        // A forgery, a stray, or a second reply to an answered query.
        if (query == nullptr || IsAnswered(*query)) continue;

        TakeReply(*query, bytes);
        MessageHeader header;
        MessageCursor(ReplyOf(*query)).ReadHeader(header);
        // A reply that did not fit comes again whole over TCP, or failing
        // that is read as far as it goes. Meanwhile the other queries'
        // replies wait in the socket's queue, and their next sends wait.
        if (header.Truncated) {
            ExchangeStream(*query, state.ServerAddress, state.ServerPort, deadline, datagram);
            MessageCursor(ReplyOf(*query)).ReadHeader(header);
        }
        EdnsReading edns;
        ReadEdns(ReplyOf(*query), edns);
        // Nothing of a reply with a malformed OPT record counts: not its
        // cookie, not its AD bit, not its records.
        if (!edns.Malformed) KeepServerCookie(state, *query, edns);
        const unsigned responseCode = ResponseCodeOf(header, edns);
        const ReplyStep step = StepOf(*query, responseCode, edns);
        if (step != ReplyStep::Take) {
            // Asked again at once, as a new query with an ID of its own, so
            // that a late copy of this reply cannot answer it. Past the
            // deadline it is not sent, and stays unanswered.
            if (step == ReplyStep::ClimbDown) {
                query->Edns = edns.Opt ? EdnsRung::NoCookie : EdnsRung::Plain;
                query->ClimbedDown = true;
            } else {
                query->CookieRetried = true;
            }
            TakeReply(*query, {});
            query->Tcp = false;
            BuildQueryOf(state, *query, RandomQueryId());
            if (Clock::now() < deadline) SendQuery(*query, socket);
            continue;
        }
        // A malformed OPT record makes the reply a FORMERR, with nothing of
        // it shown.
        query->ResponseCode = static_cast<std::uint16_t>(edns.Malformed ? kResponseFormatError : responseCode);
        query->ReplyEdns = edns.Opt;
        query->Authenticated = header.AuthenticData && !edns.Malformed;
        query->Handled = edns.Malformed;  // passed over, also when the user asked the types
        query->Outcome = query->ResponseCode == 0 ? QueryOutcome::Reply : QueryOutcome::Error;
        query->Milliseconds = MillisecondsBetween(start, Clock::now());
        lastReply = query->Milliseconds;
        ++answered;
        replyTaken();
        // An error code to the first query ends the lookup, or when the
        // user asked the types, decides it once every reply is in.
        if (state.Queries[0].Outcome == QueryOutcome::Error && (!state.TypesAsked || answered == queries.size())) {
            end = ExchangeEnd::ErrorAnswered;
            break;
        }
    }
    // To the reading of the last reply when the replies ended the exchange,
    // else to its end.
    const bool byReply = end == ExchangeEnd::AllAnswered || end == ExchangeEnd::ErrorAnswered;
    state.ElapsedMilliseconds = byReply ? lastReply : MillisecondsBetween(start, Clock::now());
    return end;
}

void LookupWorker(LookupStateRecord& state, ResultPanel& panel) {
    std::array<char, kFieldTextSize> serverText{};
    std::size_t length = panel.ReadServerText(serverText.data(), serverText.size());
    std::string_view server = TrimBlanks(std::string_view(serverText.data(), length));
    if (server.empty()) {
        panel.ShowMessage("Please enter a valid server address", kCaption);
        return Finish(state, panel, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    net::Address address;
    if (!ResolveTrimmedServer(server, &address)) {
        panel.ShowMessage("Error performing DNS lookup", kCaption);
        return Finish(state, panel, net::kInvalidSocket, LookupOutcome::NoReply);
    }
    state.ServerAddress = address;

    // One client cookie for the lookup, as random as the IDs.
    state.Cookie = RandomClientCookie();
    state.LastServerCookie = {};
    for (QueryRecord& query : PlannedQueries(state)) {
        query.Edns = state.PlainQueries ? EdnsRung::Plain : state.SendCookie ? EdnsRung::Cookie : EdnsRung::NoCookie;
        BuildQueryOf(state, query, RandomQueryId());
    }
    net::Socket socket = net::OpenUdp(address.Family);
    if (socket == net::kInvalidSocket) {
        panel.SetStatus(StatusText(LookupStatus::NoSocket));
        return Finish(state, panel, socket, LookupOutcome::NoReply);
    }
    // Room for a burst of datagrams ahead of the replies, so that forgeries
    // do not crowd them out of the queue (as far as the system grants it).
    net::SetReceiveBuffer(socket, kReceiveBufferBytes);
    // Connected, the socket takes datagrams from the server alone, and a
    // server where nothing listens fails the receive at once.
    if (!net::ConnectUdp(socket, address, state.ServerPort)) {
        panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
        return Finish(state, panel, socket, LookupOutcome::NoReply);
    }

    const ExchangeEnd end = ExchangeQueries(state, socket, [&state, &panel] { ShowReplies(state, panel); });
    const QueryRecord& first = state.Queries[0];
    // Once the first reply has been shown, that stays the outcome, whatever
    // becomes of the other queries.
    const LookupOutcome shown =
        first.Handled && first.Outcome == QueryOutcome::Reply ? LookupOutcome::ReplyRead : LookupOutcome::NoReply;
    switch (end) {
    case ExchangeEnd::AllAnswered: {
        char status[kStatusTextSize];
        ResultsFromText(address, state.ElapsedMilliseconds, status, sizeof status);
        panel.SetStatus(status);
        return Finish(state, panel, socket, LookupOutcome::ReplyRead);
    }
    case ExchangeEnd::ErrorAnswered:
        panel.SetStatus(StatusText(LookupStatus::LookupFailed));
        state.ResponseCode = first.ResponseCode;
        return Finish(state, panel, socket, LookupOutcome::ErrorAnswered);
    case ExchangeEnd::TimedOut:
        panel.SetStatus(StatusText(LookupStatus::NoResponse));
        return Finish(state, panel, socket, shown);
    case ExchangeEnd::Failed:
        panel.SetStatus(StatusText(LookupStatus::NetworkFailed));
        return Finish(state, panel, socket, shown);
    }
}

}  // namespace querka
