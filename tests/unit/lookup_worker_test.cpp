// The worker's steps: the server text, the reply match, the header it
// judges a reply by, what one received message does, the resend times and
// a failing socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dns/edns.h"
#include "dns/query.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/text_panel.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using test::Bytes;
using test::Cat;
using test::Ip;

// Every text here is settled without asking any resolver.
TEST(ResolveServer, TakesAddressesAsTypedAndRefusesOtherNumericForms) {
    struct Row {
        const char* text;
        const char* address;  // as shown; nullptr: refused
    };
    const Row rows[] = {
        {" 192.0.2.53 ", "192.0.2.53"},
        {"\t0192.0.2.053.", "192.0.2.53"},
        {"2001:DB8::1", "2001:db8::1"},
        {" ::1\t", "::1"},
        {"300.1.2.3", nullptr},   // would wrap into the next octet
        {"10.0.1", nullptr},      // the system would read it as 10.0.0.1
        {"2130706433", nullptr},  // one number: 127.0.0.1 to the system
        {"0x7f000001", nullptr},  // hexadecimal
        {"0x7f.1", nullptr},
        {"8.8.8.8:53", nullptr},
        {"[2001:db8::1]", nullptr},  // brackets, as in a URL
        {"[::1]:53", nullptr},
        {"2001:db8::1::2", nullptr},
        {"fe80::1%nosuch0", nullptr},  // a zone the system does not know
        {"1..2.3", nullptr},
        {"1.2.3.4.5", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        net::Address address;
        EXPECT_EQ(ResolveServer(row.text, &address), row.address != nullptr);
        if (row.address != nullptr) {
            char text[net::kAddressTextSize];
            net::FormatAddress(address, text, sizeof text);
            EXPECT_STREQ(text, row.address);
        }
    }
}

Bytes QueryFor(const char* domain, std::uint16_t type) {
    QueryName name;
    EXPECT_TRUE(EncodeQueryName(domain, name));
    QueryFrame frame;
    BuildQuery(name, type, RandomQueryId(), frame);
    return Bytes(frame.Message().begin(), frame.Message().end());
}

TEST(IsReplyTo, TakesOnlyTheServersAnswerToThisQuestion) {
    const net::Address server = net::IPv4Address(Ip(192, 0, 2, 53));
    const Bytes query = QueryFor("Example.com", kTypeA);
    const Bytes answer = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 192, 0, 2, 10};
    const Bytes reply = test::Reply(query, {answer});
    // QNAME "Example.com" at 12 to 24, QTYPE at 25, QCLASS at 27.
    const std::size_t qtype = query.size() - 4;

    struct Row {
        const char* what;
        std::function<void(Bytes&)> change;
        net::Address from;
        std::uint16_t port;
        bool taken;
    };
    const Row rows[] = {
        {"the reply", [](Bytes&) {}, server, 53, true},
        {"question in other letter case",
         [](Bytes& r) {
             std::memcpy(&r[13], "eXAMPLE", 7);
             std::memcpy(&r[21], "COM", 3);
         },
         server, 53, true},
        {"a datagram from another address", [](Bytes&) {}, net::IPv4Address(Ip(192, 0, 2, 54)), 53, false},
        {"from the server's address but another port", [](Bytes&) {}, server, 5353, false},
        {"another ID (high byte)", [](Bytes& r) { r[0] ^= 0x01; }, server, 53, false},
        {"another ID (low byte)", [](Bytes& r) { r[1] ^= 0x80; }, server, 53, false},
        {"QR clear", [](Bytes& r) { r[2] &= 0x7F; }, server, 53, false},
        {"QDCOUNT 0", [](Bytes& r) { r[5] = 0; }, server, 53, false},
        {"QDCOUNT 2", [](Bytes& r) { r[5] = 2; }, server, 53, false},
        {"another name", [](Bytes& r) { r[14] = 'y'; }, server, 53, false},
        {"another label length", [](Bytes& r) { r[12] = 6; }, server, 53, false},
        {"another QTYPE", [&](Bytes& r) { r[qtype + 1] = kTypeMX; }, server, 53, false},
        {"another QCLASS", [&](Bytes& r) { r[qtype + 3] = 3; }, server, 53, false},
        {"cut inside the name", [](Bytes& r) { r.resize(17); }, server, 53, false},
        {"cut inside QCLASS", [&](Bytes& r) { r.resize(qtype + 3); }, server, 53, false},
        {"header only", [](Bytes& r) { r.resize(12); }, server, 53, false},
        {"empty", [](Bytes& r) { r.clear(); }, server, 53, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes datagram = reply;
        row.change(datagram);
        EXPECT_EQ(IsReplyTo(query, datagram, server, kDnsPort, row.from, row.port), row.taken);
    }
    // A server asked on another port answers from that port alone.
    EXPECT_TRUE(IsReplyTo(query, reply, server, 5300, server, 5300));
    EXPECT_FALSE(IsReplyTo(query, reply, server, 5300, server, 53));

    // The sender of a reply from an IPv6 server: family, all 16 bytes, the
    // zone where both have one, and the port.
    const auto parsed = [](const char* text) {
        net::Address address;
        EXPECT_TRUE(net::ParseAddress(text, &address)) << text;
        return address;
    };
    const struct {
        const char* server;
        const char* from;
        std::uint16_t port;
        bool taken;
    } senders[] = {
        {"2001:db8::53", "2001:db8::53", 53, true},
        {"2001:db8::53", "2001:db8::54", 53, false},
        {"2001:db8::53", "2001:db8:1::53", 53, false},
        {"2001:db8::53", "2001:db8::53", 5353, false},
        {"fe80::53%1", "fe80::53%1", 53, true},
        {"fe80::53%1", "fe80::53%2", 53, false},
        // A zone on one side only: Linux gives a sender a zone only when it
        // is link-local, Windows also when it is site-local.
        {"::1%1", "::1", 53, true},
        {"2001:db8::53%2", "2001:db8::53", 53, true},
        {"fec0:0:0:ffff::1", "fec0:0:0:ffff::1%1", 53, true},
        {"2001:db8::53%2", "2001:db8::54", 53, false},
        {"192.0.2.53", "::ffff:192.0.2.53", 53, false},  // the same host, the other family
    };
    for (const auto& row : senders) {
        SCOPED_TRACE(testing::Message() << row.server << " from " << row.from << " port " << row.port);
        EXPECT_EQ(IsReplyTo(query, reply, parsed(row.server), kDnsPort, parsed(row.from), row.port), row.taken);
    }
}

// A transport without a socket: what the exchange sends through it, and a
// completion as the test scripts it.
struct ScriptedTransport final : Transport {
    std::vector<Bytes> sent;
    std::vector<Bytes> asked;                           // the completions asked
    std::function<Bytes(const Bytes& asked)> complete;  // null: no completion comes
    Bytes completed;
    // What waits to be received once a query was sent (from the server).
    std::function<std::vector<Bytes>(const Bytes& sent)> answer;
    std::deque<Bytes> waiting;
    Bytes received;

    void Send(const QueryFrame& query) override {
        sent.emplace_back(query.Message().begin(), query.Message().end());
        if (answer) {
            for (Bytes& reply : answer(sent.back())) waiting.push_back(std::move(reply));
        }
    }
    net::Outcome Receive(net::Deadline, ReceivedMessage& message) override {
        if (waiting.empty()) return net::Outcome::TimedOut;
        received = std::move(waiting.front());
        waiting.pop_front();
        message = {received, net::IPv4Address(Ip(192, 0, 2, 53)), kDnsPort, std::chrono::steady_clock::now()};
        return net::Outcome::Ok;
    }
    bool ResendsOnSchedule() const override { return true; }
    std::span<const std::uint8_t> Complete(const QueryFrame& query, net::Deadline) override {
        asked.emplace_back(query.Message().begin(), query.Message().end());
        completed = complete ? complete(asked.back()) : Bytes{};
        return completed;
    }
};

const Bytes kClient = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
const Bytes kServer = {0x5E, 0x4B, 0x3A, 0x29, 0x18, 0x07, 0xF6, 0xE5};
const Bytes kAddress = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 192, 0, 2, 10};

// The reply to `query` with an OPT record whose COOKIE option holds `cookie`
// (no option when empty), the response code `rcode` (12 bits), and an
// address when that is 0.
Bytes EdnsReply(const Bytes& query, unsigned rcode, const Bytes& cookie) {
    const Bytes reply = test::Reply(query, rcode == 0 ? std::vector<Bytes>{kAddress} : std::vector<Bytes>{},
                                    static_cast<std::uint8_t>(rcode & 0x0F));
    return test::WithAdditional(reply, test::Opt(cookie.empty() ? Bytes{} : test::CookieOption(cookie),
                                                 static_cast<std::uint8_t>(rcode >> 4)));
}

Bytes MessageOf(const QueryRecord& query) { return Bytes(query.Query.Message().begin(), query.Query.Message().end()); }

// The A and MX queries of example.com as the worker sends them first, with
// the client cookie kClient, to 192.0.2.53.
void StartCookieLookup(LookupStateRecord& state) {
    ASSERT_TRUE(EncodeQueryName("example.com", state.EncodedName));
    const std::uint16_t types[] = {kTypeA, kTypeMX};
    PlanQueries(state, types);
    std::copy(kClient.begin(), kClient.end(), state.Cookie.begin());
    state.ServerAddress = net::IPv4Address(Ip(192, 0, 2, 53));
    for (QueryRecord& query : PlannedQueries(state)) {
        query.Outcome = QueryOutcome::NoReply;
        BuildQueryOf(state, query, RandomQueryId());
    }
}

// One received message, by its shape, against the A and MX queries of a
// lookup with a cookie: ignored, the A query sent again at once, or taken.
TEST(HandleMessage, IgnoredSentAgainOrTaken) {
    using Change = std::function<void(LookupStateRecord&, QueryRecord&)>;
    using Make = std::function<Bytes(const Bytes& query)>;
    const Bytes both = Cat({kClient, kServer});
    Bytes otherClient = kClient;
    otherClient[0] ^= 1;
    // The replies, by the response code and the COOKIE they carry.
    const auto edns = [](unsigned rcode, const Bytes& cookie) -> Make {
        return [rcode, cookie](const Bytes& q) { return EdnsReply(q, rcode, cookie); };
    };
    const auto withoutOpt = [](std::uint8_t rcode) -> Make {
        return [rcode](const Bytes& q) { return test::Reply(q, {}, rcode); };
    };
    const Make sound = edns(0, both);
    const Make otherId = [&](const Bytes& q) {
        Bytes reply = sound(q);
        reply[1] ^= 1;
        return reply;
    };
    const Make cutShort = [&](const Bytes& q) {
        Bytes reply = sound(q);
        reply[2] |= 0x02;  // TC
        return reply;
    };
    const Make twoOpt = [&](const Bytes& q) { return test::WithAdditional(sound(q), test::Opt()); };
    const Change retried = [](LookupStateRecord&, QueryRecord& a) { a.CookieRetried = true; };
    const Change plain = [](LookupStateRecord& state, QueryRecord& a) {
        a.Edns = EdnsRung::Plain;
        BuildQueryOf(state, a, QueryId(a.Query));
    };
    const Change answered = [](LookupStateRecord&, QueryRecord& a) { a.Outcome = QueryOutcome::Reply; };
    constexpr auto kIgnored = Arrival::Ignored;
    constexpr auto kAgain = Arrival::SentAgain;
    constexpr auto kTaken = Arrival::Taken;
    constexpr auto kCookie = EdnsRung::Cookie;
    constexpr auto kNoCookie = EdnsRung::NoCookie;
    struct Row {
        const char* what;
        Change before;  // of the A query; null: none
        Make reply;
        Make completion;  // of a reply cut short; null: none comes
        Arrival arrival;
        EdnsRung rung;     // of the A query afterwards
        unsigned rcode;    // of the reply taken
        Bytes sentCookie;  // the COOKIE of the A query sent again
        bool kept;         // the reply's server cookie became the lookup's
        bool tcp;
    };
    const Row rows[] = {
        {"the reply", nullptr, sound, nullptr, kTaken, kCookie, 0, {}, true, false},
        {"another ID", nullptr, otherId, nullptr, kIgnored, kCookie, 0, {}, false, false},
        {"another client cookie",
         nullptr,
         edns(0, Cat({otherClient, kServer})),
         nullptr,
         kIgnored,
         kCookie,
         0,
         {},
         false,
         false},
        {"the client cookie alone in a NOERROR",
         nullptr,
         edns(0, kClient),
         nullptr,
         kIgnored,
         kCookie,
         0,
         {},
         false,
         false},
        {"a FORMERR echoing the client cookie alone: again at once without the COOKIE",
         nullptr,
         edns(1, kClient),
         nullptr,
         kAgain,
         kNoCookie,
         0,
         {},
         false,
         false},
        {"a FORMERR echoing another client cookie alone",
         nullptr,
         edns(1, otherClient),
         nullptr,
         kIgnored,
         kCookie,
         0,
         {},
         false,
         false},
        {"a FORMERR echoing seven bytes of it",
         nullptr,
         edns(1, Bytes(kClient.begin(), kClient.end() - 1)),
         nullptr,
         kIgnored,
         kCookie,
         0,
         {},
         false,
         false},
        {"a FORMERR with both cookies", nullptr, edns(1, both), nullptr, kAgain, kNoCookie, 0, {}, true, false},
        {"a FORMERR without OPT: again as a plain query",
         nullptr,
         withoutOpt(1),
         nullptr,
         kAgain,
         EdnsRung::Plain,
         0,
         {},
         false,
         false},
        {"a NOTIMP without OPT", nullptr, withoutOpt(4), nullptr, kAgain, EdnsRung::Plain, 0, {}, false, false},
        {"a NOTIMP with OPT is the answer", nullptr, edns(4, both), nullptr, kTaken, kCookie, 4, {}, true, false},
        {"a FORMERR with OPT to a plain query is the answer",
         plain,
         edns(1, {}),
         nullptr,
         kTaken,
         EdnsRung::Plain,
         1,
         {},
         false,
         false},
        {"BADCOOKIE: again at once with the server cookie", nullptr, edns(23, both), nullptr, kAgain, kCookie, 0, both,
         true, false},
        {"a second BADCOOKIE is the answer", retried, edns(23, both), nullptr, kTaken, kCookie, 23, {}, true, false},
        {"BADCOOKIE with the client cookie alone",
         nullptr,
         edns(23, kClient),
         nullptr,
         kIgnored,
         kCookie,
         0,
         {},
         false,
         false},
        {"two OPT records: taken as a FORMERR", nullptr, twoOpt, nullptr, kTaken, kCookie, 1, {}, false, false},
        {"a second reply to an answered query", answered, sound, nullptr, kIgnored, kCookie, 0, {}, false, false},
        {"cut short: completed whole", nullptr, cutShort, sound, kTaken, kCookie, 0, {}, true, true},
        {"cut short, the completion under another ID: the part is the reply",
         nullptr,
         cutShort,
         otherId,
         kTaken,
         kCookie,
         0,
         {},
         true,
         false},
        {"cut short, the completion a FORMERR echoing the client cookie alone",
         nullptr,
         cutShort,
         edns(1, kClient),
         kAgain,
         kNoCookie,
         0,
         {},
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LookupStateRecord state;
        StartCookieLookup(state);
        QueryRecord& a = state.Queries[0];
        if (row.before) row.before(state, a);
        const Bytes query = MessageOf(a);
        const Bytes reply = row.reply(query);
        ScriptedTransport transport;
        transport.complete = row.completion;
        const auto now = std::chrono::steady_clock::now();
        const ReceivedMessage message{reply, state.ServerAddress, kDnsPort, now};
        const MessageStep step = HandleMessage(state, transport, message, now + std::chrono::seconds(20));

        EXPECT_EQ(step.What, row.arrival);
        EXPECT_EQ(step.Query, row.arrival == Arrival::Ignored ? nullptr : &a);
        EXPECT_EQ(a.Edns, row.rung);
        EXPECT_EQ(a.Tcp, row.tcp);
        if (row.arrival == Arrival::Taken) {
            EXPECT_EQ(a.ResponseCode, row.rcode);
            EXPECT_EQ(a.Reply, row.tcp ? transport.completed : reply);
        }
        if (row.arrival == Arrival::SentAgain) {
            // Under a fresh ID, a rung lower or with the server cookie.
            ASSERT_EQ(transport.sent.size(), 1u);
            const Bytes& again = transport.sent[0];
            EXPECT_EQ(again, MessageOf(a));
            EXPECT_NE(Bytes(again.begin(), again.begin() + 2), Bytes(query.begin(), query.begin() + 2));
            EXPECT_EQ(test::ReadQueryOpt(again).present, row.rung != EdnsRung::Plain);
            EXPECT_EQ(test::ReadQueryOpt(again).cookie, row.sentCookie);
            EXPECT_EQ(a.Sends, 1);
            EXPECT_TRUE(a.Reply.empty());
        } else {
            EXPECT_TRUE(transport.sent.empty());
        }
        // A completion is asked only for a reply cut short, under a fresh
        // ID, with the server cookie that the part brought.
        ASSERT_EQ(transport.asked.size(), row.completion ? 1u : 0u);
        if (row.completion) {
            EXPECT_NE(Bytes(transport.asked[0].begin(), transport.asked[0].begin() + 2),
                      Bytes(query.begin(), query.begin() + 2));
            EXPECT_EQ(test::ReadQueryOpt(transport.asked[0]).cookie, both);
        }
        // The MX query goes on under its ID, with the server cookie once a
        // sound reply gave one.
        const QueryRecord& mx = state.Queries[1];
        EXPECT_EQ(mx.Outcome, QueryOutcome::NoReply);
        EXPECT_EQ(state.LastServerCookie.Size, row.kept ? kServer.size() : 0u);
        EXPECT_EQ(test::ReadQueryOpt(MessageOf(mx)).cookie, row.kept ? both : kClient);
    }
}

// The reply from another sender is ignored; a FORMERR that comes after the
// deadline climbs down without a send, and leaves its query unanswered.
TEST(HandleMessage, OnlyFromTheServerAndSentAgainOnlyInTime) {
    const auto now = std::chrono::steady_clock::now();
    const struct {
        const char* what;
        net::Address from;
        std::uint16_t port;
        unsigned rcode;
        std::chrono::seconds deadline;  // from now
        Arrival arrival;
    } rows[] = {
        {"from another address", net::IPv4Address(Ip(192, 0, 2, 54)), 53, 0, std::chrono::seconds(20),
         Arrival::Ignored},
        {"from another port", net::IPv4Address(Ip(192, 0, 2, 53)), 5353, 0, std::chrono::seconds(20), Arrival::Ignored},
        {"a FORMERR after the deadline", net::IPv4Address(Ip(192, 0, 2, 53)), 53, 1, std::chrono::seconds(-1),
         Arrival::SentAgain},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LookupStateRecord state;
        StartCookieLookup(state);
        const Bytes reply = EdnsReply(MessageOf(state.Queries[0]), row.rcode, kClient);
        ScriptedTransport transport;
        const MessageStep step = HandleMessage(state, transport, {reply, row.from, row.port, now}, now + row.deadline);
        EXPECT_EQ(step.What, row.arrival);
        EXPECT_TRUE(transport.sent.empty());
        EXPECT_EQ(state.Queries[0].Outcome, QueryOutcome::NoReply);
    }
}

// The replies that wait are all taken, their times with them, before any
// is shown; a flood read ahead holds the showing back by at most 64
// messages.
TEST(ExchangeQueries, TakesWhatWaitsBeforeShowing) {
    const auto withForgeries = [](std::size_t count) {
        return [count](const Bytes& q) {
            std::vector<Bytes> datagrams;
            if (test::QueryType(q) == kTypeA) {
                datagrams.push_back(EdnsReply(q, 0, Cat({kClient, kServer})));
                Bytes forged = datagrams.back();
                forged[0] ^= 0x80;
                datagrams.insert(datagrams.end(), count, forged);
            } else {
                datagrams.push_back(test::Reply(q, {}));
            }
            return datagrams;
        };
    };
    const struct {
        const char* what;
        std::size_t forgeries;  // behind the A reply, ahead of the MX reply
        std::size_t answeredAtFirstShow;
    } rows[] = {
        {"both replies waiting", 0, 2},
        {"60 forgeries between them", 60, 2},
        {"a flood of 100 between them", 100, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LookupStateRecord state;
        StartCookieLookup(state);
        state.LookupDeadline = {20, 0};
        ScriptedTransport transport;
        transport.answer = withForgeries(row.forgeries);
        std::vector<std::size_t> answeredAtShows;
        const ExchangeEnd end = ExchangeQueries(state, transport, [&] {
            std::size_t answered = 0;
            for (const QueryRecord& query : PlannedQueries(state)) answered += IsAnswered(query) ? 1 : 0;
            answeredAtShows.push_back(answered);
        });
        EXPECT_EQ(end, ExchangeEnd::AllAnswered);
        ASSERT_FALSE(answeredAtShows.empty());
        EXPECT_EQ(answeredAtShows.front(), row.answeredAtFirstShow);
        EXPECT_EQ(answeredAtShows.back(), 2u);
        EXPECT_TRUE(transport.waiting.empty());
    }
}

// The header as the worker judges a reply by it: only the four RCODE bits
// are the response code (RA and Z say nothing of whether the question was
// answered), and a message shorter than a header has none.
TEST(MessageHeader, FlagsAndCounts) {
    for (int rcode = 0; rcode < 16; ++rcode) {
        for (int high : {0x00, 0x80, 0xF0}) {
            SCOPED_TRACE(testing::Message() << "RCODE " << rcode << " high bits " << high);
            const Bytes reply = {0xAB, 0xCD, 0x83, static_cast<std::uint8_t>(high | rcode), 0, 1, 0, 2, 0, 3, 1, 4};
            MessageHeader header;
            MessageCursor at(reply);
            ASSERT_TRUE(at.ReadHeader(header));
            EXPECT_EQ(header.ResponseCode, rcode);
            EXPECT_EQ(header.Id, 0xABCD);
            EXPECT_TRUE(header.Response);
            EXPECT_TRUE(header.Truncated);
            EXPECT_EQ(header.QuestionCount, 1);
            EXPECT_EQ(header.AnswerCount, 2);
            EXPECT_EQ(header.AuthorityCount, 3);
            EXPECT_EQ(header.AdditionalCount, 260);
            EXPECT_EQ(at.Offset(), kHeaderSize);
        }
    }
    const Bytes runt = {0xAB, 0xCD, 0x81, 0x80, 0, 1, 0, 0, 0, 0, 0};
    MessageHeader header;
    MessageCursor at(runt);
    EXPECT_FALSE(at.ReadHeader(header));
    EXPECT_EQ(at.Offset(), 0u);
    EXPECT_FALSE(header.Response);
}

// The sends of an unanswered query: at 0, 1, 3, 7 and 15 s, so that five go
// out before a 20-second deadline.
TEST(ResendAfterMilliseconds, GapsDoubleFromOneSecond) {
    const std::int64_t expected[] = {0, 1000, 3000, 7000, 15000, 31000};
    for (unsigned sends = 0; sends < std::size(expected); ++sends) {
        EXPECT_EQ(ResendAfterMilliseconds(sends), expected[sends]) << sends;
    }
    EXPECT_GT(ResendAfterMilliseconds(255), std::int64_t{1} << 32);
}

// A socket that can no longer be read ends the exchange as a failure at
// once: no reply is taken and nothing is shown.
TEST(ExchangeQueries, SocketThatCannotBeReadFailsTheExchange) {
    LookupStateRecord state;
    ASSERT_TRUE(EncodeQueryName("example.com", state.EncodedName));
    const std::uint16_t types[] = {kTypeA, kTypeMX, kTypeAAAA};
    PlanQueries(state, types);
    for (std::size_t i = 0; i < state.QueryCount; ++i) {
        BuildQuery(state.EncodedName, state.Queries[i].Type, RandomQueryId(), state.Queries[i].Query);
    }
    state.ServerAddress = net::IPv4Address(Ip(127, 0, 0, 1));
    state.LookupDeadline = {20, 0};  // the program's
    net::Socket gone = net::OpenUdp(net::AddressFamily::IPv4);
    ASSERT_NE(gone, net::kInvalidSocket);
    net::Close(gone);
    TextPanel panel;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExchangeQueries(state, gone, [] {}), ExchangeEnd::Failed);
    // Room for a sanitizer build on a busy machine, far from the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (std::size_t i = 0; i < state.QueryCount; ++i) {
        EXPECT_EQ(state.Queries[i].Outcome, QueryOutcome::NoReply);
        EXPECT_TRUE(state.Queries[i].Reply.empty());
    }
    EXPECT_EQ(panel.Status, "");
    EXPECT_EQ(panel.IpAddresses, "");
}

}  // namespace
}  // namespace querka
