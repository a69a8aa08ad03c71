// The exchange's rules: what a received message does to the lookup, when an
// unanswered query goes again, and the loop that joins them to a transport.
#include "lookup/exchange.h"

#include <algorithm>
#include <chrono>

#include "dns/edns.h"
#include "dns/wire.h"

namespace querka {

namespace {

using Clock = net::Deadline::clock;

// The messages read ahead of showing the replies taken, so that a flood
// cannot hold them back; and, once the deadline has passed, the messages
// that came in time but wait unread (behind a TCP completion) that are still
// taken, so that a flood cannot keep the lookup going.
constexpr std::size_t kReadAhead = 64;
constexpr std::size_t kLateReads = 64;

// Once a reply has given the server's round trip, an unanswered query goes
// again three round trips after its last send, and never sooner than 50 ms
// after it: the time a reply would have taken, and room for the slowest.
constexpr int kRoundTripsToWait = 3;
constexpr std::chrono::milliseconds kLeastGap{50};
// Past this many doublings the fixed schedule is the earlier, with any
// deadline the program sets.
constexpr unsigned kMostDoublings = 20;

// Where an exchange stands.
struct ExchangeRun {
    Clock::time_point start;  // of the first send
    // What the resend schedule counts from: the end of the first sends, so
    // that sends held back (querka-cli --rate) move it, and a reply that
    // came meanwhile is read before its query would go again.
    Clock::time_point schedule;
    net::Deadline deadline;
    std::size_t answered = 0;
    std::int64_t lastReply = 0;  // when the last reply was received
    std::size_t lateReads = kLateReads;
    std::size_t unshown = 0;  // messages read since a reply was taken and not yet shown
    // The server's pace: the longest round trip of a query sent once in
    // this lookup, and when the first such reply came (zero: none yet).
    Clock::duration roundTrip{};
    Clock::time_point paceKnown{};
};

// Whether a message came from the server's address. The zone counts only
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

void SendQuery(QueryRecord& query, Transport& transport) {
    transport.Send(query.Query);
    query.LastSend = Clock::now();
    if (query.Sends < 255) ++query.Sends;
}

// When the query goes again by the schedule. Before any reply, at the fixed
// times (ResendAfterMilliseconds). Once a reply gave the server's round
// trip, three of them (at least 50 ms) after its last send, at once when
// that time has already passed, the gap doubling with each scheduled send from
// then on; but never later than that send's fixed time, and only when that
// fixed time comes before the deadline, so that the pace sends a query no
// more often than the fixed schedule would (five times in the program's
// 20 s), only sooner. The schedule counts its own sends alone: a query sent
// again at once after a reply keeps its times, so that at most three sends
// come on top, once for each rung it climbs down and once after BADCOOKIE.
Clock::time_point NextSend(const QueryRecord& query, const ExchangeRun& run) {
    const Clock::time_point fixed =
        run.schedule + std::chrono::milliseconds(ResendAfterMilliseconds(query.ScheduledSends));
    if (run.paceKnown == Clock::time_point{} || fixed >= run.deadline) return fixed;
    const Clock::duration gap = std::max<Clock::duration>(kRoundTripsToWait * run.roundTrip, kLeastGap);
    const Clock::duration paced = gap * (std::int64_t{1} << std::min<unsigned>(query.PacedSends, kMostDoublings));
    return std::min(fixed, query.LastSend + paced);
}

// A send on the resend schedule; once the pace is known, each doubles the
// paced gap.
void SendScheduled(QueryRecord& query, Transport& transport, const ExchangeRun& run) {
    SendQuery(query, transport);
    if (query.ScheduledSends < 255) ++query.ScheduledSends;
    if (run.paceKnown != Clock::time_point{} && query.PacedSends < 255) ++query.PacedSends;
}

// A reply taken: its round trip counts toward the server's pace when its
// query went once (Karn's rule: a reply to a query sent again may answer
// either send).
void TakePace(ExchangeRun& run, const QueryRecord& query, Clock::time_point received) {
    if (query.Sends != 1 || received < query.LastSend) return;
    run.roundTrip = std::max<Clock::duration>(run.roundTrip, received - query.LastSend);
    if (run.paceKnown == Clock::time_point{}) run.paceKnown = received;
}

// `bytes` as the query's reply, in a buffer of just their size.
void TakeReply(QueryRecord& query, std::span<const std::uint8_t> bytes) {
    query.Reply.assign(bytes.begin(), bytes.end());
}

// The client cookie that the query's sends carry, or null.
const ClientCookie* CookieOf(const LookupStateRecord& state, const QueryRecord& query) {
    return query.Edns == EdnsRung::Cookie ? &state.Cookie : nullptr;
}

// Whether `reply`, read into `header` and `edns`, answers `asked`, a message
// of `query`: its ID and question, and a COOKIE that fits.
bool Answers(const LookupStateRecord& state, const QueryRecord& query, std::span<const std::uint8_t> asked,
             std::span<const std::uint8_t> reply, const MessageHeader& header, const EdnsReading& edns) {
    return AnswersQuestion(asked, reply) && CookieFits(CookieOf(state, query), header, edns);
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
// on, under its own ID. Nothing of a reply with a malformed OPT record
// counts.
void KeepServerCookie(LookupStateRecord& state, const QueryRecord& query, const EdnsReading& edns) {
    if (edns.Malformed || query.Edns != EdnsRung::Cookie || !edns.CookieSound ||
        edns.Server == state.LastServerCookie) {
        return;
    }
    state.LastServerCookie = edns.Server;
    for (QueryRecord& other : PlannedQueries(state)) {
        if (other.Edns == EdnsRung::Cookie) BuildQueryOf(state, other, QueryId(other.Query));
    }
}

// The unanswered query among the lookup's that `message` answers, or null.
QueryRecord* UnansweredQueryOf(LookupStateRecord& state, std::span<const std::uint8_t> message,
                               const MessageHeader& header, const EdnsReading& edns) {
    for (QueryRecord& query : PlannedQueries(state)) {
        if (!IsAnswered(query) && Answers(state, query, query.Query.Message(), message, header, edns)) return &query;
    }
    return nullptr;
}

// Asks the question of `query` again through the transport's completion,
// with a fresh ID and the query's OPT record as it stands (the server cookie
// just kept included). A reply that passes the same checks, before
// `deadline`, becomes query.Reply, read into `header` and `edns`, and sets
// query.Tcp. Otherwise the reply cut short stays: either way it holds a
// reply to read.
void CompleteReply(const LookupStateRecord& state, Transport& transport, QueryRecord& query, net::Deadline deadline,
                   MessageHeader& header, EdnsReading& edns) {
    QueryFrame asked = query.Query;
    SetQueryId(asked, RandomQueryId());
    const std::span<const std::uint8_t> reply = transport.Complete(asked, deadline);
    MessageHeader completeHeader;
    EdnsReading completeEdns;
    if (!MessageCursor(reply).ReadHeader(completeHeader) || !ReadEdns(reply, completeEdns) ||
        !Answers(state, query, asked.Message(), reply, completeHeader, completeEdns)) {
        return;
    }
    TakeReply(query, reply);
    query.Tcp = true;
    header = completeHeader;
    edns = completeEdns;
}

// Sends each unanswered query whose time on the schedule has come; returns
// when the next one is due, or the deadline when that comes first.
net::Deadline SendDue(std::span<QueryRecord> queries, Transport& transport, const ExchangeRun& run,
                      Clock::time_point now) {
    net::Deadline wake = run.deadline;
    for (QueryRecord& query : queries) {
        if (IsAnswered(query)) continue;
        if (NextSend(query, run) <= now) SendScheduled(query, transport, run);
        wake = std::min(wake, NextSend(query, run));
    }
    return wake;
}

// Whether the replies taken end the exchange: an error code to the first
// query, or when the user asked the types, once every reply is in.
bool ErrorEnds(const LookupStateRecord& state, std::size_t answered) {
    return state.Queries[0].Outcome == QueryOutcome::Error && (!state.TypesAsked || answered == state.QueryCount);
}

void Show(ExchangeRun& run, const std::function<void()>& replyTaken) {
    run.unshown = 0;
    replyTaken();
}

// One turn of the exchange: the sends that are due, one wait, and what it
// brings. False when the exchange ends, with `end` set unless it timed out.
bool Turn(LookupStateRecord& state, Transport& transport, ExchangeRun& run, const std::function<void()>& replyTaken,
          ExchangeEnd& end) {
    const Clock::time_point now = Clock::now();
    net::Deadline wake = run.deadline;
    if (now >= run.deadline) {
        if (run.lateReads-- == 0) return false;
    } else if (transport.ResendsOnSchedule()) {
        wake = SendDue(PlannedQueries(state), transport, run, now);
    }
    // With replies to show, only a look at what waits already. A deadline
    // that has passed still looks once.
    ReceivedMessage message;
    const net::Outcome ready = transport.Receive(run.unshown > 0 ? now : wake, message);
    if (ready == net::Outcome::Failed) {
        end = ExchangeEnd::Failed;
        return false;
    }
    if (ready == net::Outcome::TimedOut) {
        if (run.unshown > 0) {
            Show(run, replyTaken);
            return true;
        }
        return wake < run.deadline || Clock::now() < run.deadline;
    }
    const MessageStep step = HandleMessage(state, transport, message, run.deadline);
    if (run.unshown > 0 && ++run.unshown > kReadAhead) Show(run, replyTaken);
    if (step.What != Arrival::Taken) return true;
    QueryRecord& query = *step.Query;
    TakePace(run, query, message.At);
    query.Milliseconds = MillisecondsBetween(run.start, query.Tcp ? Clock::now() : message.At);
    run.lastReply = std::max(run.lastReply, query.Milliseconds);
    ++run.answered;
    run.unshown = std::max<std::size_t>(run.unshown, 1);
    if (ErrorEnds(state, run.answered)) {
        end = ExchangeEnd::ErrorAnswered;
        return false;
    }
    return true;
}

}  // namespace

void BuildQueryOf(const LookupStateRecord& state, QueryRecord& query, std::uint16_t id) {
    // Over TLS the padding hides the query's length (RFC 8467).
    const QueryEdns edns{query.Edns, state.Cookie, state.LastServerCookie, state.EdnsAsked,
                         state.ServerTransport == TransportKind::Tls};
    BuildQuery(state.EncodedName, query.Type, id, state.Shape, edns, query.Query);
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

MessageStep HandleMessage(LookupStateRecord& state, Transport& transport, const ReceivedMessage& message,
                          net::Deadline deadline) {
    // One reading of the message's header and OPT record serves every
    // query it is held against.
    MessageHeader header;
    EdnsReading edns;
    if (!IsServerAddress(state.ServerAddress, message.From) || message.FromPort != state.ServerPort ||
        !MessageCursor(message.Bytes).ReadHeader(header) || !ReadEdns(message.Bytes, edns)) {
        return {};
    }
    QueryRecord* query = UnansweredQueryOf(state, message.Bytes, header, edns);
    if (query == nullptr) return {};

    TakeReply(*query, message.Bytes);
    KeepServerCookie(state, *query, edns);
    // A reply that did not fit comes again whole over TCP, or failing
    // that is read as far as it goes. Meanwhile the other queries'
    // replies wait in the socket's queue, and their next sends wait.
    if (header.Truncated) {
        CompleteReply(state, transport, *query, deadline, header, edns);
        if (query->Tcp) KeepServerCookie(state, *query, edns);
    }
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
        if (Clock::now() < deadline) SendQuery(*query, transport);
        return {Arrival::SentAgain, query};
    }
    // A malformed OPT record makes the reply a FORMERR, with nothing of
    // it shown.
    query->ResponseCode = static_cast<std::uint16_t>(edns.Malformed ? kResponseFormatError : responseCode);
    query->ReplyEdns = edns.Opt;
    query->Authenticated = header.AuthenticData && !edns.Malformed;
    query->Handled = edns.Malformed;  // passed over, also when the user asked the types
    query->Outcome = query->ResponseCode == 0 ? QueryOutcome::Reply : QueryOutcome::Error;
    return {Arrival::Taken, query};
}

ExchangeEnd ExchangeQueries(LookupStateRecord& state, Transport& transport, const std::function<void()>& replyTaken) {
    const std::span<QueryRecord> queries = PlannedQueries(state);
    ExchangeRun run;
    run.start = Clock::now();
    run.deadline = run.start + DurationOf(state.LookupDeadline);
    if (state.SharedDeadline != net::Deadline{}) run.deadline = std::min(run.deadline, state.SharedDeadline);
    // All of them at once, back to back: the lookup takes one round trip.
    for (QueryRecord& query : queries) {
        query.Outcome = QueryOutcome::NoReply;
        SendScheduled(query, transport, run);
    }
    run.schedule = Clock::now();
    ExchangeEnd end = ExchangeEnd::TimedOut;
    for (;;) {
        if (run.answered == queries.size()) {
            end = ExchangeEnd::AllAnswered;
            break;
        }
        if (!Turn(state, transport, run, replyTaken, end)) break;
    }
    if (run.unshown > 0) replyTaken();
    // To the receipt of the last reply when the replies ended the exchange,
    // else to its end.
    const bool byReply = end == ExchangeEnd::AllAnswered || end == ExchangeEnd::ErrorAnswered;
    state.ElapsedMilliseconds = byReply ? run.lastReply : MillisecondsBetween(run.start, Clock::now());
    return end;
}

}  // namespace querka
