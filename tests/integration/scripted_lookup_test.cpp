// Lookups against the scripted responder: the replies and non-replies that a
// well-behaved server does not send.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace querka::test {
namespace {

using Entries = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const Bytes kGoodAddress = Record(kQnamePtr, rr::A, {192, 0, 2, 1});
const Bytes kSecondAddress = Record(kQnamePtr, rr::A, {192, 0, 2, 2});
const Bytes kJunkAddress = Record(kQnamePtr, rr::A, {203, 0, 113, 66});
const Bytes kGoodExchanger = Record(kQnamePtr, rr::MX, Mx(5, Name("mx.querka.test")));
const Bytes kJunkExchanger = Record(kQnamePtr, rr::MX, Mx(1, Name("junk.querka.test")));

struct Lookup {
    LookupStateRecord state;
    TextPanel panel;
    double seconds = 0;

    explicit Lookup(const ScriptedServer& server, const char* domain = "querka.test", TimeLimit limit = kShortWait) {
        EXPECT_TRUE(server.Ready()) << "cannot bind the responder's sockets";
        const auto start = Clock::now();
        RunLookup(state, panel, domain, kScriptedAddress, limit);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
};

Bytes Changed(Bytes message, std::size_t offset, std::uint8_t value) {
    message[offset] = value;
    return message;
}

// Each datagram here arrives before the reply and must be dropped unread.
TEST(ScriptedLookup, DatagramsThatAreNotTheReplyAreDropped) {
    struct Row {
        const char* what;
        std::function<Datagram(const Bytes& reply)> junk;
    };
    const Row rows[] = {
        {"another ID", [](const Bytes& r) { return Datagram{Changed(r, 1, r[1] ^ 0x5A)}; }},
        {"from another port",
         [](const Bytes& r) {
             return Datagram{r, Sender::OtherPort};
         }},
        {"from another address",
         [](const Bytes& r) {
             return Datagram{r, Sender::OtherAddress};
         }},
        {"QR clear", [](const Bytes& r) { return Datagram{Changed(r, 2, 0x04)}; }},
        {"QDCOUNT 0", [](const Bytes& r) { return Datagram{Changed(r, 5, 0)}; }},
        {"another name", [](const Bytes& r) { return Datagram{Changed(r, 13, 'x')}; }},
        {"another QTYPE", [](const Bytes& r) { return Datagram{Changed(r, 12 + Name("querka.test").size() + 1, 28)}; }},
        {"a runt", [](const Bytes& r) { return Datagram{Bytes(r.begin(), r.begin() + 3)}; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server({
            [&](const Bytes& q) {
                return std::vector<Datagram>{row.junk(Reply(q, {kJunkAddress})), {Reply(q, {kGoodAddress})}};
            },
            [&](const Bytes& q) {
                return std::vector<Datagram>{row.junk(Reply(q, {kJunkExchanger})), {Reply(q, {kGoodExchanger})}};
            },
        });
        Lookup lookup(server);
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
        EXPECT_EQ(lookup.panel.Entries(MxServersList), Entries{"mx.querka.test (Preference 5)"});
    }
}

TEST(ScriptedLookup, OnlyDatagramsThatAreNotTheReplyEndAsSilence) {
    ScriptedServer server({[](const Bytes& q) {
        return std::vector<Datagram>{{Changed(Reply(q, {kJunkAddress}), 0, q[0] ^ 0xFF)},
                                     {Reply(q, {kJunkAddress}), Sender::OtherPort}};
    }});
    Lookup lookup(server);
    EXPECT_EQ(lookup.panel.Status, "Server Failed to Respond");
    EXPECT_EQ(lookup.panel.IpAddresses, "");
    EXPECT_EQ(server.Queries().size(), 3u);
    EXPECT_LT(lookup.seconds, kShortWaitSeconds + kLateRoom);
}

TEST(ScriptedLookup, QuestionEchoedInAnotherLetterCaseIsTheReply) {
    const Script upperCase = [](const Bytes& q) {
        Bytes reply = Reply(q, {kGoodAddress});
        for (std::size_t i = 12; i < q.size() - 4; ++i) {
            if (reply[i] >= 'a' && reply[i] <= 'z') reply[i] = static_cast<std::uint8_t>(reply[i] - 32);
        }
        return std::vector<Datagram>{{reply}};
    };
    ScriptedServer server({upperCase, upperCase});
    Lookup lookup(server, "QuErKa.test");
    EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
    EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
}

TEST(ScriptedLookup, SilentServer) {
    {
        SCOPED_TRACE("no reply to the address query");
        ScriptedServer server({});
        Lookup lookup(server);
        EXPECT_EQ(lookup.panel.Status, "Server Failed to Respond");
        EXPECT_EQ(lookup.panel.IpAddresses, "");
        EXPECT_EQ(lookup.state.Outcome, LookupOutcome::NoReply);
        EXPECT_EQ(server.Queries().size(), 3u);  // each sent once within the short deadline
        EXPECT_GE(lookup.seconds, kShortWaitSeconds);
        EXPECT_LT(lookup.seconds, kShortWaitSeconds + kLateRoom);
    }
    {
        SCOPED_TRACE("no reply to the MX query: the first reply's results stay");
        ScriptedServer server({Answer({kGoodAddress, kGoodExchanger})});
        Lookup lookup(server);
        EXPECT_EQ(lookup.panel.Status, "Server Failed to Respond");
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
        EXPECT_EQ(lookup.panel.Entries(MxServersList), Entries{"mx.querka.test (Preference 5)"});
        EXPECT_EQ(lookup.state.Outcome, LookupOutcome::ReplyRead);
        EXPECT_EQ(server.Queries().size(), 3u);
        EXPECT_LT(lookup.seconds, kShortWaitSeconds + kLateRoom);
    }
    {
        SCOPED_TRACE("a shared deadline before the lookup's own 20 s ends it");
        ScriptedServer server({});
        LookupStateRecord state;
        TextPanel panel;
        const auto start = Clock::now();
        LookupOptions options;  // the product's 20 s
        options.SharedDeadline = start + DurationOf(kShortWait);
        RunLookup(state, panel, "querka.test", kScriptedAddress, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(panel.Status, "Server Failed to Respond");
        EXPECT_GE(seconds, kShortWaitSeconds);
        EXPECT_LT(seconds, kShortWaitSeconds + kLateRoom);
    }
}

TEST(ScriptedLookup, ResponseCodes) {
    for (int rcode : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(testing::Message() << "RCODE " << rcode << " to the address query");
        // FORMERR and NOTIMP without OPT: a server without EDNS; the plain
        // query sent again at once gets the same answer (the fourth script).
        const Script error = Answer({kGoodAddress}, static_cast<std::uint8_t>(rcode));
        ScriptedServer server({error, Answer({kGoodExchanger}), Answer({}), error});
        Lookup lookup(server);
        EXPECT_EQ(lookup.panel.Status, "Lookup Failed");
        EXPECT_EQ(lookup.panel.IpAddresses, "");
        EXPECT_EQ(lookup.state.Outcome, LookupOutcome::ErrorAnswered);
        EXPECT_EQ(lookup.state.ResponseCode, rcode);
        EXPECT_EQ(lookup.panel.MxServers, "");  // nothing of the MX reply
        EXPECT_EQ(lookup.state.Queries[0].Sends, rcode == 1 || rcode == 4 ? 2 : 1);
    }
    {
        SCOPED_TRACE("RCODE 2 to the MX query");
        ScriptedServer server({Answer({kGoodAddress}), Answer({kGoodExchanger}, 2)});
        Lookup lookup(server);
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
        EXPECT_EQ(lookup.panel.MxServers, "");
        EXPECT_EQ(lookup.state.Outcome, LookupOutcome::ReplyRead);
        EXPECT_EQ(server.Queries().size(), 3u);
    }
}

// The AAAA query: its failures are the MX query's. What the A and MX replies
// gave stays; silence says so on the status line, an error code passes
// silently; a reply cut short comes again over TCP.
TEST(ScriptedLookup, TheAaaaQueryAfterAAndMx) {
    const Bytes v6 = Record(kQnamePtr, rr::AAAA, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    const Bytes otherV6 = Record(Name("other.querka.test"), rr::AAAA, Bytes(16, 0x20));
    const StreamScript whole = [v6](const Bytes& q) -> std::optional<Bytes> { return Framed(Reply(q, {v6})); };
    const Script silent = [](const Bytes&) { return std::vector<Datagram>{}; };
    struct Row {
        const char* what;
        Script aaaa;
        std::vector<StreamScript> streams;
        const char* status;  // null: every query answered
        Entries addresses;
    };
    const Row rows[] = {
        {"answered", Answer({otherV6, v6}), {}, nullptr, {"192.0.2.1", "2001:db8::1"}},
        {"an error code", Answer({v6}, 2), {}, nullptr, {"192.0.2.1"}},
        {"silence", silent, {}, "Server Failed to Respond", {"192.0.2.1"}},
        {"cut short, then whole over TCP", Truncated({v6}, 0), {whole}, nullptr, {"192.0.2.1", "2001:db8::1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server({Answer({kGoodAddress}), Answer({kGoodExchanger}), row.aaaa}, row.streams);
        Lookup lookup(server);
        if (row.status == nullptr) {
            EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        } else {
            EXPECT_EQ(lookup.panel.Status, row.status);
        }
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), row.addresses);
        EXPECT_EQ(lookup.panel.Entries(MxServersList), Entries{"mx.querka.test (Preference 5)"});
        EXPECT_EQ(lookup.state.Outcome, LookupOutcome::ReplyRead);
        EXPECT_EQ(lookup.state.Queries[2].Tcp, !row.streams.empty());
    }
}

// The faults of a lossy or busy link, with a deadline of 4 s (the program's
// is 20 s; the rules are the same): a query without a reply goes again, at
// 1 and 3 s while nothing has come, 50 ms after the replies of the others
// on the loopback; one deadline bounds the whole lookup, and the A reply
// decides what is shown and goes first. Each lookup may take kLateRoom
// longer than it should; a lookup that waited for the deadline, or counted
// it from its last send (7 s), would take longer still.
TEST(ScriptedLookup, LostLateAndRepeatedDatagrams) {
    using namespace std::chrono_literals;
    constexpr TimeLimit kWait{4, 0};
    const Bytes v6 = Record(kQnamePtr, rr::AAAA, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 60);
    const Script silent = [](const Bytes&) { return std::vector<Datagram>{}; };
    const auto late = [](Script script, std::chrono::milliseconds delay) {
        return [script, delay](const Bytes& q) {
            std::vector<Datagram> datagrams = script(q);
            for (Datagram& d : datagrams) d.delay = delay;
            return datagrams;
        };
    };
    const auto twice = [](Script script) {
        return [script](const Bytes& q) {
            std::vector<Datagram> datagrams = script(q);
            datagrams.push_back(datagrams.front());
            return datagrams;
        };
    };
    const Script a = Answer({kGoodAddress});
    const Script mx = Answer({kGoodExchanger});
    const Script aaaa = Answer({v6});
    const Entries both = {"192.0.2.1", "2001:db8::1"};
    const Entries exchanger = {"mx.querka.test (Preference 5)"};
    struct Row {
        const char* what;
        std::vector<Script> scripts;  // by arrival: A, MX, AAAA, then the sends again
        const char* status;           // null: "Results From ... in N ms"
        Entries addresses;
        Entries exchangers;
        double seconds;  // the least the lookup takes, and what it should take
        const char* report;
    };
    const Row rows[] = {
        {"every first datagram is lost: answered after the sends at 1 s",
         {silent, silent, silent, a, mx, aaaa},
         nullptr,
         both,
         exchanger,
         1.0,
         "A: NOERROR in 1"},
        {"the A query's first datagram is lost: answered after the send 50 ms behind the MX and AAAA replies",
         {silent, mx, aaaa, a},
         nullptr,
         both,
         exchanger,
         0.05,
         "A: NOERROR in "},
        {"MX is never answered: A and AAAA shown, the lookup ends at the deadline",
         {a, silent, aaaa},
         "Server Failed to Respond",
         both,
         {},
         4.0,
         "MX: no reply, sent 3 times"},
        {"the replies come AAAA, MX, A: IPv4 still first",
         {late(a, 300ms), late(mx, 200ms), late(aaaa, 100ms)},
         nullptr,
         both,
         exchanger,
         0.3,
         "AAAA: NOERROR in "},
        // AAAA goes again 50 ms after the A reply, and that send is
        // answered.
        {"A and MX answered twice, before AAAA: nothing listed twice",
         {twice(a), twice(mx), late(aaaa, 200ms), aaaa},
         nullptr,
         both,
         exchanger,
         0.05,
         "MX: NOERROR in "},
        // Were the reply to the send at 50 ms (behind the MX and AAAA
        // replies) passed over, the lookup would wait for the first one, at
        // 3.5 s.
        {"the first reply to A is late: the send again is answered first",
         {late(a, 3500ms), mx, aaaa, a},
         nullptr,
         both,
         exchanger,
         0.05,
         "A: NOERROR in "},
        {"an error code to A after MX and AAAA came: nothing of them shown",
         {late(Answer({kGoodAddress}, 3), 200ms), mx, aaaa},
         "Lookup Failed",
         {},
         {},
         0.2,
         "A: NXDOMAIN in "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(row.scripts);
        Lookup lookup(server, "querka.test", kWait);
        if (row.status == nullptr) {
            EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        } else {
            EXPECT_EQ(lookup.panel.Status, row.status);
        }
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), row.addresses);
        EXPECT_EQ(lookup.panel.Entries(MxServersList), row.exchangers);
        EXPECT_EQ(lookup.panel.Expires.empty(), row.addresses.empty());
        EXPECT_GE(lookup.seconds, row.seconds);
        EXPECT_LT(lookup.seconds, row.seconds + kLateRoom);
        EXPECT_NE(lookup.panel.StatusDetail.find(row.report), std::string::npos) << lookup.panel.StatusDetail;
        // Silence drops nothing: each send again is the same bytes, OPT
        // record and cookie included.
        const std::vector<Bytes> queries = server.Queries();
        for (std::size_t i = 3; i < queries.size(); ++i) {
            EXPECT_TRUE(ReadQueryOpt(queries[i]).present) << i;
            for (std::size_t j = 0; j < 3; ++j) {
                if (QueryType(queries[j]) == QueryType(queries[i])) {
                    EXPECT_EQ(queries[i], queries[j]) << i;
                }
            }
        }
    }
}

// The three queries leave together, before the first reply comes (here
// 2 s after the A query, which goes again meanwhile, unanswered, twice by
// the pace of the MX and AAAA replies: 50 and 150 ms later, the last of the
// sends that the fixed schedule has before the deadline of 5 s): one round
// trip for the whole lookup. The lookup ends with that reply, well before
// its deadline.
TEST(ScriptedLookup, AllQueriesLeaveBeforeTheFirstReply) {
    using namespace std::chrono_literals;
    constexpr auto kReplyDelay = 2000ms;
    const auto late = [kReplyDelay](const Bytes& q) {
        return std::vector<Datagram>{{Reply(q, {kGoodAddress}), Sender::Server, kReplyDelay}};
    };
    ScriptedServer server({late, Answer({kGoodExchanger})});
    Lookup lookup(server, "querka.test", TimeLimit{5, 0});
    EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
    const auto arrivals = server.ArrivalTimes();
    ASSERT_EQ(arrivals.size(), 5u);  // A, MX, AAAA, and A again twice
    EXPECT_LT(arrivals[2] - arrivals[0], kReplyDelay / 2);
    EXPECT_LT(lookup.seconds, 2.0 + kLateRoom);
    EXPECT_GE(lookup.state.ElapsedMilliseconds, 2000);
    EXPECT_EQ(lookup.state.ElapsedMilliseconds, lookup.state.Queries[0].Milliseconds);
}

TEST(ScriptedLookup, RepliesOfUnusualShape) {
    // Forty address records: 12 + 17 + 40 * 16 bytes, more than the 512 of a
    // plain datagram, read whole.
    std::vector<Bytes> forty;
    Entries allForty;
    for (std::uint8_t i = 0; i < 40; ++i) {
        forty.push_back(Record(kQnamePtr, rr::A, {10, 0, 0, i}));
        allForty.push_back("10.0.0." + std::to_string(i));
    }
    const Bytes& first = kGoodAddress;
    const Bytes& second = kSecondAddress;
    const Bytes aaaa = Record(kQnamePtr, rr::AAAA, Bytes(16, 0x20));
    const Bytes txt = Record(kQnamePtr, rr::TXT, {5, 'h', 'e', 'l', 'l', 'o'});

    struct Row {
        const char* what;
        Script script;
        Entries addresses;
        std::size_t replyLength;
    };
    const Row rows[] = {
        {"longer than 512 bytes", Answer(forty), allForty, 29 + 40 * 16},
        // No TCP server completes it: it is read as far as it goes.
        {"truncated (TC) in its second record",
         [first, second](const Bytes& q) {
             Bytes reply = Reply(q, {first, second});
             reply[2] |= 0x02;  // TC
             reply.resize(reply.size() - 6);
             return std::vector<Datagram>{{reply}};
         },
         {"192.0.2.1"},
         29 + 16 + 10},
        // The AAAA record is listed from the reply to the AAAA query alone.
        {"records of other types between the addresses",
         Answer({aaaa, first, txt, second}),
         {"192.0.2.1", "192.0.2.2", "2020:2020:2020:2020:2020:2020:2020:2020"},
         29 + 16 * 2 + 28 + 18},
        {"no records at all", Answer({}), {}, 29},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The MX and AAAA queries get replies of the same shape, whose IPv4
        // addresses are passed over.
        ScriptedServer server({row.script, row.script, row.script});
        Lookup lookup(server);
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), row.addresses);
        EXPECT_EQ(lookup.state.Queries[0].Reply.size(), row.replyLength);
    }
}

// A truncated reply (TC) is asked again over TCP; whatever goes wrong there,
// the truncated reply is read as far as it goes. The TCP exchange ends at the
// lookup's deadline: 3 s, so that a datagram that came 2.5 s late followed by
// a fresh 3 s over TCP would take longer than the 3 s and kLateRoom allowed.
TEST(ScriptedLookup, TruncatedReplyAgainOverTcp) {
    using namespace std::chrono_literals;
    constexpr TimeLimit kWait{3, 0};
    const Bytes& first = kGoodAddress;
    const Bytes& second = kSecondAddress;
    const Entries truncated = {"192.0.2.1"};
    const auto whole = [&](const Bytes& q) -> std::optional<Bytes> { return Framed(Reply(q, {first, second})); };
    struct Row {
        const char* what;
        std::vector<StreamScript> streams;
        Entries addresses;
        std::chrono::milliseconds datagramDelay{0};  // before the truncated reply
    };
    const Row rows[] = {
        {"the whole reply", {whole}, {"192.0.2.1", "192.0.2.2"}},
        {"nothing listens", {}, truncated},
        {"closed at once", {[](const Bytes&) { return Bytes{}; }}, truncated},
        {"closed inside the message",
         {[&](const Bytes& q) -> std::optional<Bytes> {
             Bytes framed = Framed(Reply(q, {first, second}));
             framed.resize(framed.size() - 3);
             return framed;
         }},
         truncated},
        {"a length shorter than a header", {[](const Bytes&) { return Bytes{0, 5, 1, 2, 3, 4, 5}; }}, truncated},
        {"another ID",
         {[&](const Bytes& q) -> std::optional<Bytes> {
             return Framed(Changed(Reply(q, {first, second}), 1, q[1] ^ 1));
         }},
         truncated},
        {"silent until the wait runs out", {[](const Bytes&) { return std::nullopt; }}, truncated},
        // The A query goes again 50 ms after the MX and AAAA replies,
        // unanswered.
        {"silent, after a datagram that came late: the query's deadline ends both",
         {[](const Bytes&) { return std::nullopt; }},
         truncated,
         2500ms},
        {"the whole reply, a byte every 100 ms (6.3 s in all): cut off at the deadline",
         {[&](const Bytes& q) -> std::optional<StreamReply> {
             return StreamReply{Framed(Reply(q, {first, second})), 100ms};
         }},
         truncated},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Script late = [&](const Bytes& q) {
            std::vector<Datagram> datagrams = Truncated({first, second}, 1)(q);
            datagrams[0].delay = row.datagramDelay;
            return datagrams;
        };
        ScriptedServer server({late, Answer({kGoodExchanger})}, row.streams);
        Lookup lookup(server, "querka.test", kWait);
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), row.addresses);
        EXPECT_EQ(lookup.panel.Entries(MxServersList), Entries{"mx.querka.test (Preference 5)"});
        EXPECT_LT(lookup.seconds, 3.0 + kLateRoom);
        const std::vector<Bytes> datagrams = server.Queries();
        const std::vector<Bytes> streams = server.StreamQueries();
        // A, MX and AAAA, and A again when its reply is late
        ASSERT_EQ(datagrams.size(), row.datagramDelay > 1s ? 4u : 3u);
        ASSERT_EQ(streams.size(), row.streams.empty() ? 0u : 1u);
        if (!streams.empty()) {
            // The same question under a fresh ID.
            EXPECT_EQ(Bytes(streams[0].begin() + 2, streams[0].end()),
                      Bytes(datagrams[0].begin() + 2, datagrams[0].end()));
            EXPECT_NE(Bytes(streams[0].begin(), streams[0].begin() + 2),
                      Bytes(datagrams[0].begin(), datagrams[0].begin() + 2));
        }
    }
}

// A server with EDNS answers each query by its type (A: an address, MX: an
// exchanger, AAAA: nothing) with an OPT record, its client cookie echoed
// with a server cookie behind it when the query carried one.
const Bytes kServerCookie = {0x5E, 0x4B, 0x3A, 0x29, 0x18, 0x07, 0xF6, 0xE5};

std::vector<Bytes> RecordsFor(const Bytes& q) {
    if (QueryType(q) == rr::A) return {kGoodAddress};
    if (QueryType(q) == rr::MX) return {kGoodExchanger};
    return {};
}

Bytes EdnsAnswer(const Bytes& q, std::vector<Bytes> records, unsigned rcode = 0,
                 const Bytes& serverCookie = kServerCookie) {
    const QueryOpt opt = ReadQueryOpt(q);
    const Bytes options = opt.cookie.size() >= 8
                              ? CookieOption(Cat({Bytes(opt.cookie.begin(), opt.cookie.begin() + 8), serverCookie}))
                              : Bytes{};
    return WithAdditional(Reply(q, records, static_cast<std::uint8_t>(rcode & 0x0F)),
                          Opt(options, static_cast<std::uint8_t>(rcode >> 4)));
}

// Each query of a lookup answered by `answer`, sends again and climb-downs included.
std::vector<Script> Each(std::function<std::vector<Datagram>(const Bytes&)> answer) {
    return std::vector<Script>(9, answer);
}

std::vector<Datagram> One(Bytes datagram) { return {Datagram{std::move(datagram)}}; }

// A server that takes EDNS but not the COOKIE option: a FORMERR with OPT to
// each query with a COOKIE, the option echoed in it when `echo`; the
// answer to each query without.
std::vector<Script> FormerrToCookie(bool echo) {
    return Each([echo](const Bytes& q) {
        const QueryOpt opt = ReadQueryOpt(q);
        if (opt.cookie.empty()) return One(EdnsAnswer(q, RecordsFor(q)));
        return One(WithAdditional(Reply(q, {}, 1), Opt(echo ? CookieOption(opt.cookie) : Bytes{})));
    });
}

// The three queries sent again, each with OPT and AD, without a COOKIE.
void WithoutCookieFromThenOn(const std::vector<Bytes>& queries) {
    ASSERT_EQ(queries.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(ReadQueryOpt(queries[i]).present);
        EXPECT_TRUE(ReadQueryOpt(queries[i]).cookie.empty());
        EXPECT_EQ(queries[i][3], 0x20) << "AD";
    }
}

// EDNS: what a query carries, how a server's answer to it is read, and the
// rungs a query climbs down when the server does not take it.
TEST(ScriptedLookup, EdnsAndCookies) {
    const Entries good = {"192.0.2.1"};
    struct Row {
        const char* what;
        std::vector<Script> scripts;
        const char* status;  // null: "Results From ... in N ms"
        Entries addresses;
        unsigned rcode;      // of the A query
        unsigned sends;      // of every query
        bool replyEdns;      // of the A query
        const char* report;  // in the tooltip's A line
        std::function<void(const std::vector<Bytes>& queries)> check;
    };
    const Row rows[] = {
        {"FORMERR without OPT to any query with OPT: plain queries from then on",
         Each([](const Bytes& q) { return One(ReadQueryOpt(q).present ? Reply(q, {}, 1) : Reply(q, RecordsFor(q))); }),
         nullptr, good, 0, 2, false, "A: NOERROR in ",
         [](const std::vector<Bytes>& queries) {
             ASSERT_EQ(queries.size(), 6u);
             for (std::size_t i = 3; i < 6; ++i) {
                 EXPECT_FALSE(ReadQueryOpt(queries[i]).present);
                 EXPECT_EQ(queries[i][3], 0x00) << "no AD in a plain query";
                 EXPECT_EQ(queries[i][11], 0) << "ARCOUNT";
             }
         }},
        {"FORMERR with OPT to a COOKIE: sent again with OPT, without the COOKIE", FormerrToCookie(false), nullptr, good,
         0, 2, true, ", sent 2 times, no cookie", WithoutCookieFromThenOn},
        // An older server that does not know COOKIE: a FORMERR under the
        // query's ID and question, whose OPT record echoes the option as it
        // came, the client cookie alone.
        {"FORMERR echoing the client cookie alone: sent again at once without the COOKIE", FormerrToCookie(true),
         nullptr, good, 0, 2, true, ", sent 2 times, no cookie", WithoutCookieFromThenOn},
        {"FORMERR echoing another client cookie alone: dropped",
         Each([](const Bytes& q) {
             Bytes other = ReadQueryOpt(q).cookie;
             other.at(0) ^= 0xFF;
             return One(WithAdditional(Reply(q, {}, 1), Opt(CookieOption(other))));
         }),
         "Server Failed to Respond",
         {},
         0,
         1,
         false,
         "A: no reply",
         [](const std::vector<Bytes>& queries) { EXPECT_EQ(queries.size(), 3u); }},
        {"a reply with another client cookie is dropped; the genuine one behind it is read", Each([](const Bytes& q) {
             Bytes forged = EdnsAnswer(q, {kJunkAddress});
             forged[forged.size() - 16] ^= 0xFF;  // the client cookie's first byte
             return std::vector<Datagram>{{forged}, {EdnsAnswer(q, RecordsFor(q))}};
         }),
         nullptr, good, 0, 1, true, "A: NOERROR in ", nullptr},
        {"BADCOOKIE with a server cookie: sent again at once, carrying it", Each([](const Bytes& q) {
             const QueryOpt opt = ReadQueryOpt(q);
             return One(opt.cookie.size() == 8 ? EdnsAnswer(q, {}, 23) : EdnsAnswer(q, RecordsFor(q)));
         }),
         nullptr, good, 0, 2, true, ", sent 2 times",
         [](const std::vector<Bytes>& queries) {
             ASSERT_EQ(queries.size(), 6u);
             const Bytes client(ReadQueryOpt(queries[0]).cookie);
             ASSERT_EQ(client.size(), 8u);
             for (std::size_t i = 3; i < 6; ++i) {
                 EXPECT_EQ(ReadQueryOpt(queries[i]).cookie, Cat({client, kServerCookie}));
                 EXPECT_NE(Bytes(queries[i].begin(), queries[i].begin() + 2),
                           Bytes(queries[i - 3].begin(), queries[i - 3].begin() + 2))
                     << "a fresh ID";
             }
         }},
        {"a second BADCOOKIE is an error reply",
         Each([](const Bytes& q) { return One(EdnsAnswer(q, {}, 23)); }),
         "Lookup Failed",
         {},
         23,
         2,
         true,
         "A: BADCOOKIE in ",
         nullptr},
        {"a reply of 1,000 bytes comes in one datagram",
         Each([](const Bytes& q) {
             std::vector<Bytes> sixty;
             for (std::uint8_t i = 0; i < 60; ++i) sixty.push_back(Record(kQnamePtr, rr::A, {10, 0, 1, i}));
             const Bytes reply = WithAdditional(Reply(q, QueryType(q) == rr::A ? sixty : RecordsFor(q)), Opt());
             if (QueryType(q) == rr::A) {
                 EXPECT_EQ(reply.size(), 1000u);
             }
             return One(reply);
         }),
         nullptr,
         {},
         0,
         1,
         true,
         "A: NOERROR in ",
         nullptr},
        {"AD set: the answer was authenticated", Each([](const Bytes& q) {
             Bytes reply = EdnsAnswer(q, RecordsFor(q));
             reply[3] |= 0x20;
             return One(reply);
         }),
         nullptr, good, 0, 1, true, "ms, authenticated", nullptr},
        {"BADVERS to A: the extended response code by its name",
         Each([](const Bytes& q) { return One(EdnsAnswer(q, RecordsFor(q), QueryType(q) == rr::A ? 16 : 0)); }),
         "Lookup Failed",
         {},
         16,
         1,
         true,
         "A: BADVERS in ",
         nullptr},
        {"two OPT records: a FORMERR, nothing of it shown",
         Each([](const Bytes& q) { return One(WithAdditional(EdnsAnswer(q, RecordsFor(q)), Opt())); }),
         "Lookup Failed",
         {},
         1,
         1,
         true,
         "A: FORMERR in ",
         nullptr},
        {"an OPT record among the answers: a FORMERR",
         Each([](const Bytes& q) {
             return One(Reply(q, {Opt(), kGoodAddress}));
         }),
         "Lookup Failed",
         {},
         1,
         1,
         true,
         "A: FORMERR in ",
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(row.scripts);
        Lookup lookup(server);
        if (row.status == nullptr) {
            EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        } else {
            EXPECT_EQ(lookup.panel.Status, row.status);
            EXPECT_EQ(lookup.state.ResponseCode, row.rcode);
        }
        if (row.addresses.empty() && row.status == nullptr) {
            EXPECT_EQ(lookup.panel.Entries(IpAddressesList).size(), 60u);
            EXPECT_EQ(lookup.state.Queries[0].Reply.size(), 1000u);
        } else {
            EXPECT_EQ(lookup.panel.Entries(IpAddressesList), row.addresses);
        }
        const QueryRecord& a = lookup.state.Queries[0];
        EXPECT_EQ(a.ResponseCode, row.rcode);
        EXPECT_EQ(a.ReplyEdns, row.replyEdns);
        EXPECT_FALSE(a.Tcp);
        for (const QueryRecord& query : PlannedQueries(lookup.state)) {
            if (IsAnswered(query)) {
                EXPECT_EQ(query.Sends, row.sends);
            }
        }
        EXPECT_NE(lookup.panel.StatusDetail.find(row.report), std::string::npos) << lookup.panel.StatusDetail;
        // The three went out back to back; a lookup that an error to A
        // ended may be over before the server has read the last of them.
        std::vector<Bytes> queries = server.Queries();
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             queries.size() < 3 && std::chrono::steady_clock::now() < until; queries = server.Queries()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(queries.size(), 3u);
        // Every lookup starts with OPT, version 0, 1,232 bytes, an 8-byte
        // client cookie, the same in each query; AD and RD set.
        for (std::size_t i = 0; i < 3; ++i) {
            const QueryOpt opt = ReadQueryOpt(queries[i]);
            EXPECT_TRUE(opt.present);
            EXPECT_EQ(opt.payloadSize, 1232);
            EXPECT_EQ(opt.cookie, ReadQueryOpt(queries[0]).cookie);
            EXPECT_EQ(queries[i][2], 0x01);
            EXPECT_EQ(queries[i][3], 0x20);
        }
        EXPECT_EQ(ReadQueryOpt(queries[0]).cookie.size(), 8u);
        if (row.check) row.check(queries);
    }
}

// The server cookie of one reply goes with the later sends of the others:
// MX, whose first datagram is lost, goes again carrying it, under its ID. A reply whose OPT records are malformed gives
// neither its cookie nor AD: behind it, AAAA goes again with the client cookie alone.
TEST(ScriptedLookup, ServerCookieGoesWithLaterSends) {
    const Script answer = [](const Bytes& q) { return One(EdnsAnswer(q, RecordsFor(q))); };
    const Script lost = [](const Bytes&) { return std::vector<Datagram>{}; };
    const Script noCookie = [](const Bytes& q) { return One(WithAdditional(Reply(q, RecordsFor(q)), Opt())); };
    const Script malformed = [](const Bytes& q) {
        Bytes reply = EdnsAnswer(q, RecordsFor(q));
        reply[3] |= 0x20;  // AD
        return One(WithAdditional(reply, Opt()));
    };
    const auto idOf = [](const Bytes& query) { return Bytes(query.begin(), query.begin() + 2); };
    const struct {
        const char* what;
        std::vector<Script> scripts;
        std::uint16_t resent;   // the query sent again
        std::size_t firstSend;  // its first datagram among the queries
        bool serverCookie;      // whether it carries the server cookie
        unsigned mxCode;        // the MX reply's response code as read
    } rows[] = {
        {"a sound reply", {answer, lost, answer, answer}, rr::MX, 1, true, 0},
        {"behind a malformed reply", {noCookie, malformed, lost, answer}, rr::AAAA, 2, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(row.scripts);
        Lookup lookup(server, "querka.test", TimeLimit{3, 0});
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        const std::vector<Bytes> queries = server.Queries();
        ASSERT_EQ(queries.size(), 4u);
        EXPECT_EQ(QueryType(queries[3]), row.resent);
        const Bytes client = ReadQueryOpt(queries[0]).cookie;
        EXPECT_EQ(ReadQueryOpt(queries[3]).cookie, row.serverCookie ? Cat({client, kServerCookie}) : client);
        EXPECT_EQ(idOf(queries[3]), idOf(queries[row.firstSend]));
        const QueryRecord& mx = lookup.state.Queries[1];
        EXPECT_EQ(mx.ResponseCode, row.mxCode);
        EXPECT_FALSE(mx.Authenticated);
        EXPECT_EQ(lookup.panel.Entries(MxServersList).empty(), row.mxCode != 0);
    }
}

// A reply cut short that carries a server cookie is completed over TCP with
// that cookie, and the server cookie of the TCP reply goes with the later
// sends: MX and AAAA, whose first datagrams are lost, go again carrying
// it.
TEST(ScriptedLookup, TcpCompletionCarriesTheServerCookie) {
    const Bytes newer = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
    const Script cutShort = [](const Bytes& q) {
        Bytes reply = EdnsAnswer(q, {});
        reply[2] |= 0x02;  // TC
        return One(reply);
    };
    const Script answer = [](const Bytes& q) { return One(EdnsAnswer(q, RecordsFor(q))); };
    const Script lost = [](const Bytes&) { return std::vector<Datagram>{}; };
    const StreamScript whole = [&](const Bytes& q) -> std::optional<StreamReply> {
        return Framed(EdnsAnswer(q, RecordsFor(q), 0, newer));
    };
    ScriptedServer server({cutShort, lost, lost, answer, answer}, {whole});
    Lookup lookup(server, "querka.test", TimeLimit{3, 0});
    EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
    EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
    EXPECT_TRUE(lookup.state.Queries[0].Tcp);
    const std::vector<Bytes> queries = server.Queries();
    const std::vector<Bytes> streams = server.StreamQueries();
    ASSERT_EQ(queries.size(), 5u);
    ASSERT_EQ(streams.size(), 1u);
    const Bytes client = ReadQueryOpt(queries[0]).cookie;
    ASSERT_EQ(client.size(), 8u);
    EXPECT_EQ(ReadQueryOpt(streams[0]).cookie, Cat({client, kServerCookie}));
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(QueryType(queries[i]), i == 3 ? rr::MX : rr::AAAA);
        EXPECT_EQ(ReadQueryOpt(queries[i]).cookie, Cat({client, newer})) << i;
    }
}

using Delays = std::array<std::chrono::milliseconds, 3>;

// A server that drops the first sends of each query, as many as `drops`
// gives for its type (A, MX, AAAA), and answers the later ones by their
// type, `delays` later; silent to each query whose drops never end.
std::vector<Script> Dropping(Delays delays, std::array<unsigned, 3> drops) {
    auto seen = std::make_shared<std::array<unsigned, 3>>();  // on the responder's thread alone
    const Script script = [delays, drops, seen](const Bytes& q) {
        const std::size_t kind = QueryType(q) == rr::A ? 0 : QueryType(q) == rr::MX ? 1 : 2;
        if ((*seen)[kind]++ < drops[kind]) return std::vector<Datagram>{};
        return std::vector<Datagram>{{Reply(q, RecordsFor(q)), Sender::Server, delays[kind]}};
    };
    return std::vector<Script>(32, script);
}

// When an unanswered query goes again (here MX, and the others where they
// lose datagrams too), with a deadline of 8 s (4 s for a silent server).
// Once a reply to a query sent once has given the round trip (the longest
// of them), three round trips after the query's last send (at once when
// that has passed), at least 50 ms, the gap doubling after each send,
// yet each send no later than its time on the fixed schedule; before any
// reply, and when the replies came only to queries sent more than once, at
// 1, 3 and 7 s. Each send comes at the responder no sooner than the least
// time the rule allows after the lookup started; each before kLateRoom
// more, and the last of a row sooner than the next other rule would send
// it (the fixed schedule: 7 s for the sends that are paced, 8.8 s for the
// capped ones without the cap).
TEST(ScriptedLookup, ResendsAtTheServersPace) {
    using namespace std::chrono_literals;
    constexpr unsigned kSilent = 99;
    const struct {
        const char* what;
        Delays delays;                  // of the replies to A, MX, AAAA: their round trips
        std::array<unsigned, 3> drops;  // of A, MX, AAAA
        std::vector<double> mxSends;    // the least time of each send of MX, in seconds
    } rows[] = {
        {"the loopback: 50 ms at the least", {0ms, 0ms, 0ms}, {0, 1, 0}, {0, 0.05}},
        {"the loopback: then 100 and 200 ms", {0ms, 0ms, 0ms}, {0, 3, 0}, {0, 0.05, 0.15, 0.35}},
        // The A reply at 0.1 s gives the round trip: three of them after the
        // first send of MX.
        {"a round trip of 100 ms: three of them after the last send", {100ms, 100ms, 100ms}, {0, 1, 0}, {0, 0.3}},
        {"a round trip of 100 ms: then 0.6 and 1.2 s", {100ms, 100ms, 100ms}, {0, 3, 0}, {0, 0.3, 0.9, 2.1}},
        // The AAAA reply at 0.2 s, before the send at 0.3 s that the A reply
        // alone would give.
        {"round trips of 100 and 200 ms: three of the longer", {100ms, 100ms, 200ms}, {0, 1, 0}, {0, 0.6}},
        // 3.2 s, then 8 s without the cap.
        {"a round trip of 800 ms: at the fixed 1 and 3 s, the earlier",
         {800ms, 800ms, 800ms},
         {0, 2, 0},
         {0, 1.0, 3.0}},
        // The A reply to its send at 1 s gives no round trip: it may answer
        // the first send.
        {"no round trip from a query sent twice", {0ms, 0ms, 0ms}, {1, 2, 2}, {0, 1.0, 3.0}},
        {"a silent server, until a deadline of 4 s", {0ms, 0ms, 0ms}, {kSilent, kSilent, kSilent}, {0, 1.0, 3.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(Dropping(row.delays, row.drops));
        const bool silent = row.drops[1] == kSilent;
        const Clock::time_point start = Clock::now();
        Lookup lookup(server, "querka.test", silent ? TimeLimit{4, 0} : TimeLimit{8, 0});
        if (silent) {
            EXPECT_EQ(lookup.panel.Status, "Server Failed to Respond");
            EXPECT_GE(lookup.seconds, 4.0);
        } else {
            EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
            const double last = row.mxSends.back() + std::chrono::duration<double>(row.delays[1]).count();
            EXPECT_GE(lookup.seconds, last);
            EXPECT_LT(lookup.seconds, last + kLateRoom);
        }
        const std::vector<Bytes> queries = server.Queries();
        const std::vector<Clock::time_point> arrivals = server.ArrivalTimes();
        ASSERT_GE(queries.size(), 3u);
        EXPECT_EQ(QueryType(queries[0]), kTypeA);
        EXPECT_EQ(QueryType(queries[1]), kTypeMX);
        EXPECT_EQ(QueryType(queries[2]), kTypeAAAA);
        std::vector<double> mxSends;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            if (QueryType(queries[i]) == kTypeMX) {
                mxSends.push_back(std::chrono::duration<double>(arrivals[i] - start).count());
            }
        }
        ASSERT_EQ(mxSends.size(), row.mxSends.size());
        EXPECT_EQ(lookup.state.Queries[1].Sends, row.mxSends.size());
        for (std::size_t i = 0; i < mxSends.size(); ++i) {
            EXPECT_GE(mxSends[i], row.mxSends[i]) << i;
            EXPECT_LT(mxSends[i], row.mxSends[i] + kLateRoom) << i;
        }
    }
}

// Each lookup has a client cookie of its own.
TEST(ScriptedLookup, EachLookupHasItsOwnClientCookie) {
    ScriptedServer server(Each([](const Bytes& q) { return One(EdnsAnswer(q, RecordsFor(q))); }));
    Lookup first(server);
    Lookup second(server);
    const std::vector<Bytes> queries = server.Queries();
    ASSERT_EQ(queries.size(), 6u);
    EXPECT_NE(ReadQueryOpt(queries[0]).cookie, ReadQueryOpt(queries[3]).cookie);
}

// Connected to the server, the socket learns at once that nothing listens
// there, over either family.
TEST(ScriptedLookup, ClosedPortFailsAtOnce) {
    for (const char* server : {"127.53.0.9", kSilentUniqueLocal}) {
        SCOPED_TRACE(server);
        LookupStateRecord state;
        TextPanel panel;
        const auto start = Clock::now();
        RunLookup(state, panel, "querka.test", server, TimeLimit{});  // the product's 20 s
        EXPECT_EQ(panel.Status, "Network Failed");
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kLateRoom);
    }
}

TEST(ScriptedLookup, InternationalNameGoesOutInALabels) {
    {
        ScriptedServer server({Answer({kGoodAddress}), Answer({kGoodExchanger})});
        Lookup lookup(server,
                      "b\xC3\xBC"
                      "cher.example");
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
        const std::vector<Bytes> queries = server.Queries();
        ASSERT_EQ(queries.size(), 3u);
        const Bytes question = Question("xn--bcher-kva.example", rr::A);
        ASSERT_GE(queries[0].size(), 12 + question.size());
        EXPECT_EQ(Bytes(queries[0].begin() + 12,
                        queries[0].begin() + 12 + static_cast<std::ptrdiff_t>(question.size())),
                  question);
    }
    {
        SCOPED_TRACE("a name without an A-label form sends nothing");
        ScriptedServer server({Answer({kGoodAddress})});
        Lookup lookup(server,
                      "b\xFC"
                      "cher.example");
        EXPECT_EQ(lookup.panel.Status, "Invalid domain name");
        EXPECT_TRUE(server.Queries().empty());
    }
}

// Forged datagrams (another ID) ahead of each reply: the receive buffer holds
// the burst and each forgery is dropped; the reply is read every time. The
// wait of 5 s gives a sanitizer build on a busy machine the time to read the
// 600 datagrams; a reply crowded out of the buffer would still end the
// lookup there, unanswered, as its sends again get no reply.
TEST(ScriptedLookup, FloodOfForgeriesBeforeTheReply) {
    constexpr int kForgeries = 300;
    constexpr TimeLimit kWait{5, 0};
    const auto flood = [](const Bytes& answer) {
        return [answer](const Bytes& q) {
            std::vector<Datagram> datagrams(kForgeries, Datagram{Changed(Reply(q, {kJunkAddress}), 0, q[0] ^ 0x80)});
            datagrams.push_back({Reply(q, {answer})});
            return datagrams;
        };
    };
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        ScriptedServer server({flood(kGoodAddress), flood(kGoodExchanger)});
        Lookup lookup(server, "querka.test", kWait);
        EXPECT_TRUE(ResultsFrom(lookup.panel.Status, "127.53.0.2"));
        EXPECT_EQ(lookup.panel.Entries(IpAddressesList), Entries{"192.0.2.1"});
        EXPECT_EQ(lookup.panel.Entries(MxServersList), Entries{"mx.querka.test (Preference 5)"});
    }
}

TEST(ScriptedLookup, AllQueriesLeaveFromOneSocketForTheSameServer) {
    ScriptedServer server({Answer({kGoodAddress}), Answer({kGoodExchanger})});
    Lookup lookup(server);
    const std::vector<Bytes> queries = server.Queries();
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(QueryType(queries[0]), kTypeA);
    EXPECT_EQ(QueryType(queries[1]), kTypeMX);
    EXPECT_EQ(QueryType(queries[2]), kTypeAAAA);
    const std::vector<std::uint16_t> ports = server.SourcePorts();
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ports[0], ports[2]);
    EXPECT_EQ(lookup.state.ServerAddress, net::IPv4Address(kScriptedIp));
}

// The window carries out each panel operation on the user-interface thread,
// one at a time; while the worker runs beside the command, a lock stands in
// for that.
struct SerialPanel : TextPanel {
    std::mutex lock;
    void SetStatus(const char* text) override {
        std::lock_guard<std::mutex> hold(lock);
        TextPanel::SetStatus(text);
    }
    std::size_t ReadDomainText(char* out, std::size_t capacity) override {
        std::lock_guard<std::mutex> hold(lock);
        return TextPanel::ReadDomainText(out, capacity);
    }
    std::size_t ReadServerText(char* out, std::size_t capacity) override {
        std::lock_guard<std::mutex> hold(lock);
        return TextPanel::ReadServerText(out, capacity);
    }
    std::string StatusNow() {
        std::lock_guard<std::mutex> hold(lock);
        return Status;
    }
};

TEST(ScriptedLookup, CommandWhileALookupRuns) {
    ScriptedServer server({});
    LookupStateRecord state;
    SerialPanel panel;
    panel.DomainInput = "querka.test";
    panel.ServerInput = kScriptedAddress;
    LookupCommand(state, panel, {kShortWait, StartWorkerThread, {}});
    ASSERT_TRUE(state.LookupInProgress.load());

    LookupCommand(state, panel, {kShortWait, StartWorkerThread, {}});
    EXPECT_EQ(panel.StatusNow(), "Request in Progress");
    panel.DomainInput = "";
    LookupCommand(state, panel, {kShortWait, StartWorkerThread, {}});
    EXPECT_EQ(panel.StatusNow(), "Please select a domain");

    ASSERT_TRUE(WaitForEnd(state));
    EXPECT_EQ(panel.Status, "Server Failed to Respond");
    EXPECT_EQ(server.Queries().size(), 3u);
    EXPECT_EQ(net::OpenSocketCount(), 0);

    RunLookup(state, panel, "querka.test", kScriptedAddress);  // accepted again
    EXPECT_EQ(server.Queries().size(), 6u);
}

}  // namespace
}  // namespace querka::test
