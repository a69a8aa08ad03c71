// The state of the one lookup that may run.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dns/edns.h"
#include "dns/query.h"
#include "dns/wire.h"
#include "lookup/server_text.h"
#include "net/address.h"
#include "system/tls.h"

namespace querka {

// Room for the text of the Domain field (as sent) or of the server field:
// 255 characters and the zero.
inline constexpr std::size_t kFieldTextSize = 256;

// Room for the largest message, as TCP may bring it: how the reader's tests,
// fuzz target and benchmark hold a reply, from offset 0 with other bytes
// behind it.
using PacketBuffer = std::array<std::uint8_t, kMaxMessageSize>;

// The lookup's deadline, counted from its first send: seconds and
// microseconds, added together. Every query's sends, every wait and a TCP
// completion end by it.
struct TimeLimit {
    long Seconds = 20;
    long Microseconds = 0;
};

// How long `limit` lasts.
inline std::chrono::microseconds DurationOf(TimeLimit limit) {
    return std::chrono::seconds(limit.Seconds) + std::chrono::microseconds(limit.Microseconds);
}

// Called just before each query goes on the wire, a send again and a TCP
// completion included; it may wait. querka-cli --rate paces the sends of all
// its lookups with one. None by default.
struct SendHook {
    void (*Call)(void* context) = nullptr;
    void* Context = nullptr;
};

// Calls the hook, when there is one.
inline void CallSendHook(const SendHook& hook) {
    if (hook.Call != nullptr) hook.Call(hook.Context);
}

// How a lookup ended, as its worker hands it back.
enum class LookupOutcome : std::uint8_t {
    NotRun,         // no worker has ended since the Lookup command last started one
    ReplyRead,      // the first query's reply (A, or PTR for a reverse lookup) was read
    ErrorAnswered,  // the server answered the first query with an error code
    NoReply,        // no server, no socket, no reply, or the network failed
};

// What became of one query.
enum class QueryOutcome : std::uint8_t {
    NotSent,  // the lookup ended before it went out
    NoReply,  // sent, and no reply came by the deadline or before a failure
    Reply,    // answered with response code 0
    Error,    // answered with another response code
};

// A forward lookup asks A, MX and AAAA; a reverse lookup asks PTR alone;
// querka-cli may ask up to 16 types of its own.
inline constexpr std::size_t kMaxQueries = 16;

// One query of the lookup: the message as sent and its own reply.
struct QueryRecord {
    std::uint16_t Type = 0;
    QueryFrame Query{};  // with its ID; each send repeats these bytes
    // The reply taken, over UDP or TCP: as many bytes as it has, so that a
    // lookup's buffers grow with what comes rather than with what may.
    std::vector<std::uint8_t> Reply;
    QueryOutcome Outcome = QueryOutcome::NotSent;
    std::uint16_t ResponseCode = 0;   // with Reply or Error: 12 bits with an OPT record
    std::uint8_t Sends = 0;           // datagrams sent, those sent again at once after a reply included
    std::uint8_t ScheduledSends = 0;  // of them, those on the resend schedule (the first among them)
    std::uint8_t PacedSends = 0;      // of those, the ones sent at the server's pace (once a reply gave it)
    std::chrono::steady_clock::time_point LastSend{};  // of any send
    bool Tcp = false;                                  // the reply was completed over TCP
    // What its sends carry now; it climbs down from Cookie when the server
    // does not take it (ClimbedDown), never back up.
    EdnsRung Edns = EdnsRung::Cookie;
    bool ClimbedDown = false;
    bool CookieRetried = false;     // sent again once after BADCOOKIE
    bool ReplyEdns = false;         // the reply read carried an OPT record
    bool Authenticated = false;     // the reply read had AD set
    bool Handled = false;           // shown, or passed over for its error code
    std::int64_t Milliseconds = 0;  // with Reply or Error: from the first send to the receipt of its reply
};

// Whether the query has its reply, with any response code.
inline bool IsAnswered(const QueryRecord& query) {
    return query.Outcome == QueryOutcome::Reply || query.Outcome == QueryOutcome::Error;
}

struct LookupStateRecord {
    // Set by the Lookup command before the worker starts (release/acquire with
    // the worker's final clear); the only member both threads touch mid-lookup.
    std::atomic<bool> LookupInProgress{false};
    std::array<char, kFieldTextSize> DomainText{};  // as sent: A-labels, or the reverse name of an address
    bool Reverse = false;                           // the Domain text was an address: a PTR query for its reverse name
    // The types were asked by the user (querka-cli -t): every query's reply
    // is read and shown, whatever its response code, and an error code to
    // the first no longer ends the exchange. The first still decides the
    // outcome.
    bool TypesAsked = false;
    QueryName EncodedName{};
    // Set by the Lookup command before each lookup; zero until then.
    TimeLimit LookupDeadline{0, 0};
    // Set by the Lookup command: when not zero, the point in time by which
    // the lookup ends in any case. The lookups of one run share it.
    std::chrono::steady_clock::time_point SharedDeadline{};
    net::Address ServerAddress{};  // the server asked, IPv4 or IPv6
    // Set by the Lookup command (querka-cli -p and --tcp), then by the
    // worker from the server text: the port asked and the transport, and how
    // the status line names the server (the address, or the text as written when it
    // gave a transport or a port).
    std::uint16_t ServerPort = kDnsPort;
    TransportKind ServerTransport = TransportKind::Udp;
    std::array<char, kFieldTextSize> ServerShown{};
    // Set by the Lookup command: how a TLS server is checked (querka-cli's
    // roots, pin or none); the worker adds the name or address to check.
    TlsSettings Tls{};
    // Set by the worker over TLS: what the handshake found.
    TlsReport TlsResult{};
    // Set by the worker over TCP and TLS: why the stream ended the lookup,
    // empty when it did not.
    const char* StreamFault = "";
    // Set by the Lookup command: plain queries, without OPT, for a server
    // that needs them.
    bool PlainQueries = false;
    // Set by the Lookup command: the header bits and class of every query,
    // what its OPT record asks besides the cookie, and whether it starts
    // with the COOKIE option or without it.
    QueryShape Shape{};
    EdnsRequest EdnsAsked{};
    bool SendCookie = true;
    // Set by the Lookup command: called before each send.
    SendHook BeforeSend{};
    // Of this lookup: its client cookie, and the server cookie last taken
    // from a reply, which every later send to the server carries.
    ClientCookie Cookie{};
    ServerCookie LastServerCookie{};
    // The queries of this lookup, Queries[0] first: its reply decides
    // whether the lookup succeeds. Only the first QueryCount are planned:
    // walk them through PlannedQueries.
    std::array<QueryRecord, kMaxQueries> Queries{};
    std::size_t QueryCount = 0;
    // Once a query was sent: from the first send to the receipt of the last
    // reply, or to the end of the exchange when a query went unanswered.
    std::int64_t ElapsedMilliseconds = 0;
    // Set by the worker just before it clears LookupInProgress.
    LookupOutcome Outcome = LookupOutcome::NotRun;
    std::uint16_t ResponseCode = 0;  // the response code (12 bits), with ErrorAnswered
};

// The queries the Lookup command planned, in their order.
std::span<QueryRecord> PlannedQueries(LookupStateRecord& state);
std::span<const QueryRecord> PlannedQueries(const LookupStateRecord& state);

// Whether any query of the lookup went out.
bool AnyQuerySent(const LookupStateRecord& state);

// The process-wide instance used by the program. It is never destroyed: the
// program may end while a worker still runs on it.
extern LookupStateRecord& LookupState;

}  // namespace querka
