// The exchange of a lookup's queries with its server: the rules that decide
// what each received message does (ignored, its query sent again, taken),
// apart from the transport that carries the messages.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "dns/query.h"
#include "lookup/lookup_state.h"
#include "net/address.h"
#include "net/net.h"

namespace querka {

// One message as a transport received it.
struct ReceivedMessage {
    // Valid until the transport's next Receive or Complete.
    std::span<const std::uint8_t> Bytes;
    net::Address From{};
    std::uint16_t FromPort = 0;
    // When it was received: a reply's time runs to here.
    net::Deadline At{};
};

// What carries a lookup's messages to its server and back: a UDP socket
// (DatagramTransport), or a stream that carries each query once.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends one message. A send that fails is not reported: the query waits
    // for its next send or the deadline, as for one lost on the way.
    virtual void Send(const QueryFrame& query) = 0;
    // The next message, waiting at most until `wake` (a wake that has passed
    // still looks once): Ok with it in `message`, TimedOut, or Failed when
    // nothing more can come.
    virtual net::Outcome Receive(net::Deadline wake, ReceivedMessage& message) = 0;
    // Whether a query without a reply goes again on the resend schedule: a
    // datagram may be lost on the way, a stream carries what it was given.
    virtual bool ResendsOnSchedule() const = 0;
    // A reply cut short (TC), asked again whole as `asked` before `deadline`:
    // the message that came back, not yet checked, or none.
    virtual std::span<const std::uint8_t> Complete(const QueryFrame& asked, net::Deadline deadline) = 0;
};

// The query's message as its rung, the lookup's cookies, what the user asked
// of every query and `id` make it.
void BuildQueryOf(const LookupStateRecord& state, QueryRecord& query, std::uint16_t id);

// The fixed resend schedule: a query without a reply goes again 1 s after
// its first send, then after gaps that double, so its sends go at 0, 1, 3,
// 7, 15 s... Before any reply of the lookup it is the schedule; once a reply
// gave the server's round trip, each send goes at its fixed time at the
// latest (ExchangeQueries). The time of send number `sends` + 1 (counting
// from 1), in milliseconds after the first.
std::int64_t ResendAfterMilliseconds(unsigned sends);

// What one received message did.
enum class Arrival : std::uint8_t {
    Ignored,    // it answers no query still unanswered: a forgery, a stray, a late copy
    SentAgain,  // it refused its query's EDNS or cookie: the query goes again at once
    Taken,      // it is its query's reply
};

struct MessageStep {
    Arrival What = Arrival::Ignored;
    QueryRecord* Query = nullptr;  // with SentAgain and Taken
};

// The handling of one message received from the lookup's server (README,
// "What it talks to"). It is the reply of the unanswered query whose ID and
// question it carries, from the server's address and port, when its
// COOKIE fits that query (CookieFits); else it is ignored. Its server cookie
// becomes the lookup's (KeepServerCookie), also before a reply cut short is
// completed through `transport`, so that the completion carries it. A
// FORMERR, NOTIMP or BADCOOKIE that says the server does not take the
// query's EDNS or cookie sends the query again at once under a fresh ID, a
// rung lower or with the server's cookie, unless `deadline` has passed. Any
// other reply is taken: its response code, EDNS and AD go into the query,
// not its time.
MessageStep HandleMessage(LookupStateRecord& state, Transport& transport, const ReceivedMessage& message,
                          net::Deadline deadline);

// How the exchange of a lookup's queries ended.
enum class ExchangeEnd : std::uint8_t {
    AllAnswered,    // every query has its reply
    ErrorAnswered,  // the first query was answered with an error code
    TimedOut,       // the deadline passed with a query unanswered
    Failed,         // the transport failed (such as an ICMP port-unreachable)
};

// Sends each planned query through `transport`, each again on the resend
// schedule until it is answered when the transport resends (README, "What
// it talks to": at the fixed times before any reply; once a reply to a
// query sent once gave the round trip, three round trips after the query's
// last send, at least 50 ms, the gap doubling, no later and no more
// often than the fixed times), and hands each
// message received to HandleMessage, all until state.LookupDeadline after
// the first send, or state.SharedDeadline when that comes first. Calls
// `replyTaken` once the replies taken have been, and no other message waits
// (at most 64 are read ahead): the worker shows the replies there, after
// their times were taken. An error code to the first query ends the
// exchange. A query's time runs from its first send to the receipt of its
// reply, or of the completion's.
ExchangeEnd ExchangeQueries(LookupStateRecord& state, Transport& transport, const std::function<void()>& replyTaken);

// Whether `reply`, received from from:fromPort, answers `query` (the message
// as sent) asked of server:serverPort: the server's address (family and
// bytes, and the zone when both carry one) and port, QR set, the same ID and
// the same question (QDCOUNT 1, QNAME ignoring ASCII case, QTYPE, QCLASS),
// and the query's client cookie back when the reply carries a COOKIE
// (CookieFits).
bool IsReplyTo(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply, const net::Address& server,
               std::uint16_t serverPort, const net::Address& from, std::uint16_t fromPort);

}  // namespace querka
