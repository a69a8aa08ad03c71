// What querka-cli's options put in the queries, as the scripted responder
// receives them: the header's RD and CD, the class, and the OPT record's
// payload size, DO bit, COOKIE, NSID and Client Subnet, in every send of the
// lookup (sent again, a rung lower, or over TCP).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dns/edns.h"
#include "test_support.h"

namespace querka::test {
namespace {

using Options = std::vector<std::pair<std::uint16_t, Bytes>>;

constexpr std::uint16_t kCookieCode = 10;
const Bytes kServerCookie = {0x5E, 0x4B, 0x3A, 0x29, 0x18, 0x07, 0xF6, 0xE5};
const Bytes kAddress = Record(kQnamePtr, rr::A, {192, 0, 2, 1});

// The reply of a server with EDNS: the question's records, and an OPT
// record that echoes the client cookie with a server cookie, behind
// `options` of its own.
Bytes EdnsReply(const Bytes& q, const Bytes& options = {}) {
    const QueryOpt opt = ReadQueryOpt(q);
    const Bytes cookie = opt.cookie.size() >= 8
                             ? CookieOption(Cat({Bytes(opt.cookie.begin(), opt.cookie.begin() + 8), kServerCookie}))
                             : Bytes{};
    const Bytes reply = Reply(q, QueryType(q) == rr::A ? std::vector<Bytes>{kAddress} : std::vector<Bytes>{});
    return opt.present ? WithAdditional(reply, Opt(Cat({cookie, options}))) : reply;
}

std::vector<Datagram> One(Bytes datagram) { return {Datagram{std::move(datagram)}}; }

// The first sends, then the sends again and the climb-downs.
std::vector<Script> Each(const Script& script) { return std::vector<Script>(9, script); }

const Script kAnswer = [](const Bytes& q) { return One(EdnsReply(q)); };
constexpr std::uint16_t kText[] = {rr::TXT};

// The QCLASS of a query, its name written out.
std::uint16_t QueryClass(const Bytes& query) {
    std::size_t at = 12;
    while (at < query.size() && query[at] != 0) at += std::size_t{query[at]} + 1;
    at += 3;  // the zero and QTYPE
    return at + 2 <= query.size() ? static_cast<std::uint16_t>(query[at] << 8 | query[at + 1]) : 0;
}

ClientSubnet Subnet(std::uint16_t family, std::initializer_list<std::uint8_t> address, unsigned prefix) {
    std::uint8_t bytes[16] = {};
    std::copy(address.begin(), address.end(), bytes);
    ClientSubnet subnet;
    EXPECT_TRUE(MakeClientSubnet(family, bytes, prefix, subnet));
    return subnet;
}

// What every query of a row must carry.
struct Expected {
    std::uint8_t flags = 0x01;   // the header's third byte: RD
    std::uint8_t flags2 = 0x20;  // the fourth: AD, CD
    std::uint16_t qclass = 1;
    bool opt = true;
    std::uint16_t payloadSize = 1232;
    bool dnssec = false;
    // The options in their order; a COOKIE's data is checked apart (8 bytes
    // of the lookup's client cookie, with the server's behind it later).
    Options options = {{kCookieCode, {}}};
};

void ExpectCarries(const Bytes& query, const Expected& expected) {
    ASSERT_GE(query.size(), 16u);
    EXPECT_EQ(query[2], expected.flags);
    EXPECT_EQ(query[3], expected.flags2);
    EXPECT_EQ(QueryClass(query), expected.qclass);
    const QueryOpt opt = ReadQueryOpt(query);
    EXPECT_EQ(opt.present, expected.opt);
    EXPECT_EQ(query[11], expected.opt ? 1 : 0) << "ARCOUNT";
    if (!expected.opt) return;
    EXPECT_EQ(opt.payloadSize, expected.payloadSize);
    EXPECT_EQ(opt.dnssec, expected.dnssec);
    ASSERT_EQ(opt.options.size(), expected.options.size());
    for (std::size_t i = 0; i < opt.options.size(); ++i) {
        EXPECT_EQ(opt.options[i].first, expected.options[i].first) << i;
        if (opt.options[i].first == kCookieCode) {
            EXPECT_TRUE(opt.options[i].second.size() == 8 || opt.options[i].second.size() == 16) << i;
        } else {
            EXPECT_EQ(opt.options[i].second, expected.options[i].second) << i;
        }
    }
}

TEST(QueryOptions, EachOptionOnTheWire) {
    const Bytes nsid = {};
    const Bytes v4Subnet = {0x00, 0x01, 24, 0x00, 192, 0, 2};
    const Bytes v6Subnet = {0x00, 0x02, 36, 0x00, 0x20, 0x01, 0x0d, 0xb8, 0x10};
    const Script cutShort = [](const Bytes& q) {
        Bytes reply = EdnsReply(q);
        reply[2] |= 0x02;  // TC
        return One(reply);
    };
    const StreamScript whole = [](const Bytes& q) -> std::optional<StreamReply> { return Framed(EdnsReply(q)); };
    struct Row {
        const char* what;
        std::function<void(LookupOptions&)> set;
        Expected expected;
        std::vector<Script> scripts = Each(kAnswer);
        std::vector<StreamScript> streams = {};
        std::size_t datagrams = 3;  // the queries the server receives over UDP
        const char* domain = "querka.test";
    };
    const Row rows[] = {
        {"the window's queries", [](LookupOptions&) {}, {}},
        {"RD clear", [](LookupOptions& o) { o.Shape.RecursionDesired = false; }, {0x00, 0x20}},
        {"CD set", [](LookupOptions& o) { o.Shape.CheckingDisabled = true; }, {0x01, 0x30}},
        {"class CH, asking TXT of version.bind",
         [](LookupOptions& o) {
             o.Shape.Class = kClassCH;
             o.Types = kText;
         },
         {0x01, 0x20, 3},
         Each(kAnswer),
         {},
         1,
         "version.bind"},
        {"DO set, 4,096 bytes",
         [](LookupOptions& o) {
             o.Edns.Dnssec = true;
             o.Edns.PayloadSize = 4096;
         },
         {0x01, 0x20, 1, true, 4096, true}},
        {"NSID asked, behind the cookie",
         [](LookupOptions& o) { o.Edns.Nsid = true; },
         {0x01, 0x20, 1, true, 1232, false, {{kCookieCode, {}}, {3, nsid}}}},
        {"an IPv4 subnet cut to 24 bits",
         [](LookupOptions& o) {
             o.Edns.Subnet = Subnet(kSubnetFamilyIPv4, {192, 0, 2, 77}, 24);
         },
         {0x01, 0x20, 1, true, 1232, false, {{kCookieCode, {}}, {8, v4Subnet}}}},
        {"no cookie, NSID and an IPv6 subnet of 36 bits",
         [](LookupOptions& o) {
             o.SendCookie = false;
             o.Edns.Nsid = true;
             o.Edns.Subnet = Subnet(kSubnetFamilyIPv6, {0x20, 0x01, 0x0d, 0xb8, 0x1f, 0xff}, 36);
         },
         {0x01, 0x20, 1, true, 1232, false, {{3, nsid}, {8, v6Subnet}}}},
        {"plain queries keep RD clear and CD, and carry no OPT",
         [](LookupOptions& o) {
             o.PlainQueries = true;
             o.Shape = {false, true, kClassIN};
             o.Edns.Nsid = true;
             o.Edns.Dnssec = true;
         },
         {0x00, 0x10, 1, false}},
        // A FORMERR with OPT to the cookie: the query again without it, what
        // the user asked still on board.
        {"a rung lower, the user's options stay",
         [](LookupOptions& o) {
             o.Shape.CheckingDisabled = true;
             o.Edns.Dnssec = true;
             o.Edns.Nsid = true;
         },
         {0x01, 0x30, 1, true, 1232, true, {{kCookieCode, {}}, {3, nsid}}},
         Each([](const Bytes& q) {
             return One(ReadQueryOpt(q).cookie.empty() ? EdnsReply(q) : WithAdditional(Reply(q, {}, 1), Opt()));
         }),
         {},
         6},
        {"a reply cut short, asked again over TCP with the same options",
         [](LookupOptions& o) {
             o.Shape.RecursionDesired = false;
             o.Edns.Dnssec = true;
             o.Edns.Subnet = Subnet(kSubnetFamilyIPv4, {192, 0, 2, 77}, 24);
         },
         {0x00, 0x20, 1, true, 1232, true, {{kCookieCode, {}}, {8, v4Subnet}}},
         {cutShort, kAnswer, kAnswer},
         {whole}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(row.scripts, row.streams);
        ASSERT_TRUE(server.Ready());
        LookupOptions options;
        options.LookupDeadline = kShortWait;
        row.set(options);
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, row.domain, kScriptedAddress, options);
        EXPECT_TRUE(ResultsFrom(panel.Status, kScriptedAddress));

        const std::vector<Bytes> queries = server.Queries();
        ASSERT_EQ(queries.size(), row.datagrams);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(i);
            Expected expected = row.expected;
            // Behind the first three, the sends a rung lower: without the COOKIE.
            if (i >= 3) std::erase_if(expected.options, [](const auto& o) { return o.first == kCookieCode; });
            ExpectCarries(queries[i], expected);
        }
        const std::vector<Bytes> streams = server.StreamQueries();
        ASSERT_EQ(streams.size(), row.streams.size());
        for (const Bytes& query : streams) ExpectCarries(query, row.expected);
        if (!row.streams.empty()) {
            EXPECT_TRUE(state.Queries[0].Tcp);
        }
    }
}

// Another port: every query goes there, the truncated reply's TCP completion
// too. Nothing listens on port 53 there: a query sent to it would fail the
// lookup at once.
TEST(QueryOptions, AnotherPort) {
    constexpr std::uint16_t kPort = 5300;
    const Script cutShort = [](const Bytes& q) {
        Bytes reply = EdnsReply(q);
        reply[2] |= 0x02;  // TC
        return One(reply);
    };
    const StreamScript whole = [](const Bytes& q) -> std::optional<StreamReply> { return Framed(EdnsReply(q)); };
    ScriptedServer server({cutShort, kAnswer, kAnswer}, {whole}, kPort);
    ASSERT_TRUE(server.Ready());
    LookupOptions options;
    options.LookupDeadline = kShortWait;
    options.Port = kPort;
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "querka.test", kScriptedAddress, options);
    EXPECT_TRUE(ResultsFrom(panel.Status, kScriptedAddress));
    EXPECT_EQ(panel.IpAddresses, "192.0.2.1");
    EXPECT_EQ(server.Queries().size(), 3u);
    EXPECT_EQ(server.StreamQueries().size(), 1u);
    EXPECT_TRUE(state.Queries[0].Tcp);
}

// The reply is kept whole, its OPT record's NSID and Client Subnet with it.
TEST(QueryOptions, TheReplysNsidAndSubnet) {
    const Bytes nsid = {'n', 's', '-', '1'};
    const Bytes subnet = {0x00, 0x01, 24, 16, 192, 0, 2};
    ScriptedServer server(Each([&](const Bytes& q) {
        return One(EdnsReply(q, Cat({U16(3), U16(4), nsid, U16(8), U16(7), subnet})));
    }));
    ASSERT_TRUE(server.Ready());
    LookupOptions options;
    options.LookupDeadline = kShortWait;
    options.Edns.Nsid = true;
    options.Edns.Subnet = Subnet(kSubnetFamilyIPv4, {192, 0, 2, 77}, 24);
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "querka.test", kScriptedAddress, options);
    EXPECT_TRUE(ResultsFrom(panel.Status, kScriptedAddress));
    for (const QueryRecord& query : PlannedQueries(state)) {
        EdnsReading reading;
        ASSERT_TRUE(ReadEdns(query.Reply, reading));
        EXPECT_TRUE(reading.Nsid);
        EXPECT_EQ(Bytes(reading.NsidBytes.begin(), reading.NsidBytes.begin() + reading.NsidSize), nsid);
        EXPECT_EQ(reading.Subnet.Family, kSubnetFamilyIPv4);
        EXPECT_EQ(reading.Subnet.SourcePrefix, 24);
        EXPECT_EQ(reading.Subnet.ScopePrefix, 16);
        EXPECT_EQ(Bytes(reading.Subnet.Address.begin(), reading.Subnet.Address.begin() + 3), Bytes({192, 0, 2}));
    }
}

}  // namespace
}  // namespace querka::test
