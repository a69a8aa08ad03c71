// The query message: name encoding and the bytes that go out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "dns/query.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using namespace test;

// One name and the query last built from it, as the worker keeps them.
struct Asked {
    QueryName name{};
    QueryFrame frame;
    std::uint16_t id = 0;

    bool Encode(const std::string& text) { return EncodeQueryName(text, name); }
    void Build(std::uint16_t type) {
        id = RandomQueryId();
        BuildQuery(name, type, id, frame);
    }
    // The message as it goes out, with its ID bytes as the query carries them.
    Bytes Sent() const { return Bytes(frame.Message().begin(), frame.Message().end()); }
};

// `message` with the ID that the query carries.
Bytes WithId(Bytes message, std::uint16_t id) {
    message[0] = static_cast<std::uint8_t>(id >> 8);
    message[1] = static_cast<std::uint8_t>(id & 0xFF);
    return message;
}

const Bytes kExampleCom = {7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0};

TEST(BuildQuery, ExampleComAQueryIsTheDocumentedBytes) {
    Asked q;
    ASSERT_TRUE(q.Encode("example.com"));
    q.Build(kTypeA);

    // The ID (0 and 1) is random: it is taken from the query.
    const Bytes expected = {0x1D, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // 0: header
                            0x07, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x03, 0x63, 0x6F, 0x6D, 0x00,  // 12: QNAME
                            0x00, 0x01, 0x00, 0x01};  // 25: QTYPE, QCLASS
    EXPECT_EQ(q.frame.Length, 29);
    EXPECT_EQ(q.Sent(), WithId(expected, q.id));
    EXPECT_EQ(Bytes(q.frame.Framed().begin(), q.frame.Framed().end()), Cat({U16(29), WithId(expected, q.id)}))
        << "on TCP: the length, high byte first, then the message";

    q.Build(kTypeMX);
    Bytes mx = WithId(expected, q.id);
    mx[26] = 0x0F;  // the low byte of QTYPE
    EXPECT_EQ(q.Sent(), mx);

    SetQueryId(q.frame, 0xBEEF);
    EXPECT_EQ(q.Sent(), WithId(mx, 0xBEEF));
}

// The query as a lookup sends it: the same question with AD set and an OPT
// record behind it (RFC 6891), with the COOKIE option on its first rung.
TEST(BuildQuery, EdnsQueryIsTheDocumentedBytes) {
    Asked q;
    ASSERT_TRUE(q.Encode("example.com"));
    QueryEdns edns;
    edns.Rung = EdnsRung::Cookie;
    edns.Client = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    BuildQuery(q.name, kTypeA, 0x1D00, edns, q.frame);

    const Bytes question = {0x07, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x03, 0x63, 0x6F, 0x6D, 0x00,  // 12: QNAME
                            0x00, 0x01, 0x00, 0x01};                        // 25: QTYPE, QCLASS
    const Bytes header = {0x1D, 0x00, 0x01, 0x20,                           // 0: ID, RD, AD
                          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};  // QDCOUNT 1, ARCOUNT 1
    const Bytes opt = {0x00, 0x00, 0x29,                                    // 29: root, TYPE OPT
                       0x04, 0xD0,                                          // 1,232 bytes
                       0x00, 0x00, 0x00, 0x00};                             // extended RCODE, version 0, DO clear
    const Bytes cookie = {0x00, 0x0A, 0x00, 0x08,                           // 42: COOKIE, 8 bytes
                          0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    EXPECT_EQ(q.frame.Length, 52);
    EXPECT_EQ(q.Sent(), Cat({header, question, opt, {0x00, 0x0C}, cookie}));

    // With the server cookie a reply gave, behind the client's.
    edns.Server.Size = 8;
    std::fill_n(edns.Server.Bytes.begin(), 8, std::uint8_t{0x5E});
    BuildQuery(q.name, kTypeA, 0x1D00, edns, q.frame);
    Bytes both = Cat({header, question, opt, {0x00, 0x14, 0x00, 0x0A, 0x00, 0x10}});
    both.insert(both.end(), cookie.begin() + 4, cookie.end());
    both.insert(both.end(), 8, 0x5E);
    EXPECT_EQ(q.frame.Length, 60);
    EXPECT_EQ(q.Sent(), both);
    EXPECT_EQ(QueryId(q.frame), 0x1D00);

    // The rungs below: OPT without options, then the plain query.
    edns.Rung = EdnsRung::NoCookie;
    BuildQuery(q.name, kTypeA, 0x1D00, edns, q.frame);
    EXPECT_EQ(q.Sent(), Cat({header, question, opt, {0x00, 0x00}}));
    edns.Rung = EdnsRung::Plain;
    BuildQuery(q.name, kTypeA, 0x1D00, edns, q.frame);
    EXPECT_EQ(q.Sent(), Cat({Header(0x1D00, 0x0100), question}));

    // The longest query fits its frame: a name of 255 octets, a server
    // cookie of 32 bytes, NSID and the Client Subnet of a whole IPv6 address.
    const std::string l63(63, 'a');
    ASSERT_TRUE(q.Encode(l63 + "." + l63 + "." + l63 + "." + std::string(61, 'c')));
    edns.Rung = EdnsRung::Cookie;
    edns.Server.Size = kMaxServerCookieSize;
    edns.Request.Nsid = true;
    const std::uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(MakeClientSubnet(kSubnetFamilyIPv6, v6, 128, edns.Request.Subnet));
    BuildQuery(q.name, kTypeA, 1, edns, q.frame);
    EXPECT_EQ(q.frame.Length, kMaxQuerySize);
    // Padded, it fills the frame.
    edns.Padded = true;
    BuildQuery(q.name, kTypeA, 1, edns, q.frame);
    EXPECT_EQ(q.frame.Length, kMaxPaddedQuerySize);
    EXPECT_EQ(q.frame.Framed().size(), q.frame.Bytes.size());
}

// What querka-cli's options change in a query: the header's RD and CD, the
// class, and the OPT record's payload size, DO bit and options, in the order
// COOKIE, NSID, Client Subnet. A plain query keeps the header's and the
// question's and drops the rest.
TEST(BuildQuery, TheUsersOptionsOnTheWire) {
    Asked q;
    ASSERT_TRUE(q.Encode("example.com"));
    const auto subnet = [](std::uint16_t family, std::initializer_list<std::uint8_t> address, unsigned prefix) {
        std::uint8_t bytes[16] = {};
        std::copy(address.begin(), address.end(), bytes);
        ClientSubnet made;
        EXPECT_TRUE(MakeClientSubnet(family, bytes, prefix, made));
        return made;
    };
    const Bytes client = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    const Bytes cookie = Cat({U16(10), U16(8), client});
    const Bytes nsid = {0x00, 0x03, 0x00, 0x00};
    const Bytes v4Subnet = {0x00, 0x08, 0x00, 0x07, 0x00, 0x01, 24, 0x00, 192, 0, 2};
    // An OPT record: payload size, the DO byte, then its options.
    const auto opt = [](std::uint16_t size, std::uint8_t doByte, const Bytes& options) {
        return Cat({{0x00},
                    U16(41),
                    U16(size),
                    {0x00, 0x00, doByte, 0x00},
                    U16(static_cast<std::uint32_t>(options.size())),
                    options});
    };
    struct Row {
        const char* what;
        QueryShape shape;
        EdnsRung rung;
        EdnsRequest request;
        std::uint16_t flags;  // the header's third and fourth bytes
        std::uint16_t qclass;
        Bytes opt;  // empty: none, ARCOUNT 0
    };
    EdnsRequest dnssec;
    dnssec.Dnssec = true;
    dnssec.PayloadSize = 4096;
    EdnsRequest asksNsid;
    asksNsid.Nsid = true;
    EdnsRequest v4;
    v4.Subnet = subnet(kSubnetFamilyIPv4, {192, 0, 2, 77}, 24);
    EdnsRequest all = dnssec;
    all.Nsid = true;
    all.Subnet = v4.Subnet;
    EdnsRequest cut = {};
    cut.Subnet = subnet(kSubnetFamilyIPv4, {198, 51, 100, 200}, 20);
    EdnsRequest v6 = {};
    v6.Subnet = subnet(kSubnetFamilyIPv6, {0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56, 0x78}, 56);
    EdnsRequest none = {};
    none.Subnet = subnet(kSubnetFamilyIPv6, {0x20, 0x01, 0x0d, 0xb8}, 0);
    const Row rows[] = {
        {"RD clear", {false, false, kClassIN}, EdnsRung::Plain, {}, 0x0000, 1, {}},
        {"CD set", {true, true, kClassIN}, EdnsRung::Plain, {}, 0x0110, 1, {}},
        {"class CH, with OPT", {true, false, kClassCH}, EdnsRung::NoCookie, {}, 0x0120, 3, opt(1232, 0, {})},
        {"RD clear and CD set with OPT", {false, true, kClassHS}, EdnsRung::NoCookie, {}, 0x0030, 4, opt(1232, 0, {})},
        {"DO and a payload of 4,096 bytes", {}, EdnsRung::NoCookie, dnssec, 0x0120, 1, opt(4096, 0x80, {})},
        {"NSID asked: an empty option", {}, EdnsRung::NoCookie, asksNsid, 0x0120, 1, opt(1232, 0, nsid)},
        {"a subnet of 24 bits: three address bytes", {}, EdnsRung::NoCookie, v4, 0x0120, 1, opt(1232, 0, v4Subnet)},
        {"a subnet of 20 bits: the bits behind them zero",
         {},
         EdnsRung::NoCookie,
         cut,
         0x0120,
         1,
         opt(1232, 0, {0x00, 0x08, 0x00, 0x07, 0x00, 0x01, 20, 0x00, 198, 51, 0x60})},
        {"an IPv6 subnet of 56 bits",
         {},
         EdnsRung::NoCookie,
         v6,
         0x0120,
         1,
         opt(1232, 0, {0x00, 0x08, 0x00, 0x0B, 0x00, 0x02, 56, 0x00, 0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56})},
        {"a subnet of 0 bits: no address bytes",
         {},
         EdnsRung::NoCookie,
         none,
         0x0120,
         1,
         opt(1232, 0, {0x00, 0x08, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00})},
        {"everything, behind the cookie",
         {false, true, kClassIN},
         EdnsRung::Cookie,
         all,
         0x0030,
         1,
         opt(4096, 0x80, Cat({cookie, nsid, v4Subnet}))},
        {"a plain query drops what OPT would carry", {false, true, kClassCH}, EdnsRung::Plain, all, 0x0010, 3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QueryEdns edns;
        edns.Rung = row.rung;
        std::copy(client.begin(), client.end(), edns.Client.begin());
        edns.Request = row.request;
        BuildQuery(q.name, kTypeTXT, 0x1D00, row.shape, edns, q.frame);
        const Bytes header = Cat({U16(0x1D00), U16(row.flags), U16(1), U16(0), U16(0), U16(row.opt.empty() ? 0 : 1)});
        EXPECT_EQ(q.Sent(), Cat({header, kExampleCom, U16(rr::TXT), U16(row.qclass), row.opt}));
    }
}

// Padded for TLS (RFC 7830, RFC 8467): the query as it is without padding,
// its OPT record grown by a Padding option of zeros, the last option, that
// brings the message to a multiple of 128 bytes; for names of every length
// and each rung and server cookie, a message that is already a multiple
// minus the option's 4 bytes included.
TEST(BuildQuery, PaddedQueryIsAMultipleOf128) {
    int exact = 0;
    for (std::size_t labelLength = 1; labelLength <= 63; ++labelLength) {
        for (std::size_t labels = 1; labels <= 3; ++labels) {
            std::string text;
            for (std::size_t i = 0; i < labels; ++i) text += std::string(labelLength, 'a') + ".";
            for (const EdnsRung rung : {EdnsRung::Cookie, EdnsRung::NoCookie}) {
                for (const std::uint8_t serverSize : {std::uint8_t{0}, std::uint8_t{8}, std::uint8_t{32}}) {
                    SCOPED_TRACE(text + " " + std::to_string(static_cast<int>(rung)) + " " +
                                 std::to_string(serverSize));
                    Asked plain, padded;
                    ASSERT_TRUE(plain.Encode(text) && padded.Encode(text));
                    QueryEdns edns;
                    edns.Rung = rung;
                    edns.Server.Size = rung == EdnsRung::Cookie ? serverSize : std::uint8_t{0};
                    BuildQuery(plain.name, kTypeMX, 0x2A2A, edns, plain.frame);
                    edns.Padded = true;
                    BuildQuery(padded.name, kTypeMX, 0x2A2A, edns, padded.frame);
                    const Bytes before = plain.Sent();
                    const Bytes after = padded.Sent();
                    ASSERT_EQ(after.size() % 128, 0u);
                    ASSERT_GE(after.size(), before.size() + 4);
                    ASSERT_LT(after.size(), before.size() + 4 + 128);
                    const std::size_t zeros = after.size() - before.size() - 4;
                    if (zeros == 0) ++exact;
                    // The OPT record's RDLENGTH, 2 bytes ahead of its options.
                    const std::size_t optionsAt = 12 + padded.name.Size + 4 + 11;
                    const std::size_t optionsLength = before.size() - optionsAt;
                    Bytes expected = before;
                    expected[optionsAt - 2] = static_cast<std::uint8_t>((optionsLength + 4 + zeros) >> 8);
                    expected[optionsAt - 1] = static_cast<std::uint8_t>((optionsLength + 4 + zeros) & 0xFF);
                    const Bytes option = Cat({U16(12), U16(static_cast<std::uint32_t>(zeros))});
                    expected.insert(expected.end(), option.begin(), option.end());
                    expected.insert(expected.end(), zeros, 0);
                    ASSERT_EQ(after, expected);
                }
            }
        }
    }
    EXPECT_GT(exact, 0) << "no length needed the option's header alone";
    // A plain query takes no padding: it has no OPT record to carry it.
    Asked q;
    ASSERT_TRUE(q.Encode("example.com"));
    QueryEdns edns;
    edns.Padded = true;
    BuildQuery(q.name, kTypeA, 1, edns, q.frame);
    EXPECT_EQ(q.frame.Length, 29);
}

TEST(RandomClientCookie, EachDrawIsNew) {
    std::set<ClientCookie> cookies;
    for (int i = 0; i < 8; ++i) cookies.insert(RandomClientCookie());
    EXPECT_EQ(cookies.size(), 8u);
}

TEST(BuildQuery, AcceptedNamesGiveTheirQuestion) {
    const std::string l63(63, 'a'), l62(62, 'b'), l61(61, 'c');
    // Longest names first: one frame serves every row, so a shorter name must
    // leave nothing of a longer one in what goes out.
    const struct {
        std::string text;
        Bytes qname;
    } rows[] = {
        // 255 octets, the most a name may hold; with a trailing dot as well.
        {l63 + "." + l63 + "." + l63 + "." + l61,
         Cat({Label(63, 'a'), Label(63, 'a'), Label(63, 'a'), Label(61, 'c'), {0}})},
        {l63 + "." + l63 + "." + l63 + "." + l61 + ".",
         Cat({Label(63, 'a'), Label(63, 'a'), Label(63, 'a'), Label(61, 'c'), {0}})},
        {l63, Cat({Label(63, 'a'), {0}})},
        {"example.com", kExampleCom},
        {"example.com.", kExampleCom},
        // Bytes go out as typed: no case folding, nothing trimmed.
        {"Ex ample\xE9.COM", {9, 'E', 'x', ' ', 'a', 'm', 'p', 'l', 'e', 0xE9, 3, 'C', 'O', 'M', 0}},
        {"a", {1, 'a', 0}},
        {".", {0}},
    };
    Asked q;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(q.Encode(row.text));
        q.Build(kTypeA);
        EXPECT_EQ(q.frame.Length, row.qname.size() + 16);
        EXPECT_EQ(q.Sent(), Cat({Header(q.id, 0x0100), row.qname, U16(rr::A), U16(1)}));
    }
}

TEST(EncodeQueryName, RefusesNamesDnsCannotCarry) {
    const std::string l63(63, 'a');
    const std::string rows[] = {
        "",
        ".example.com",
        "example..com",
        "example.com..",
        "..",
        std::string(64, 'a') + ".com",
        "www." + std::string(64, 'a'),
        std::string(255, 'a'),
        // 256 octets: one byte more than a name may hold.
        l63 + "." + l63 + "." + l63 + "." + std::string(62, 'b'),
        l63 + "." + l63 + "." + l63 + "." + std::string(62, 'b') + ".",
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(text);
        Asked q;
        ASSERT_TRUE(q.Encode("example.com"));
        EXPECT_FALSE(q.Encode(text));
        EXPECT_EQ(Bytes(q.name.Bytes().begin(), q.name.Bytes().end()), kExampleCom)
            << "a refused text leaves the last good name alone";
    }
}

TEST(BuildQuery, EachQueryGetsAFreshRandomId) {
    Asked q;
    ASSERT_TRUE(q.Encode("example.com"));
    std::set<std::uint16_t> ids;
    for (int i = 0; i < 32; ++i) {
        q.Build(i % 2 ? kTypeMX : kTypeA);
        const Bytes sent = q.Sent();
        ASSERT_EQ(static_cast<std::uint16_t>((sent[0] << 8) | sent[1]), q.id) << "ID high byte first";
        ids.insert(q.id);
    }
    // 32 draws of 16 bits: fewer than 8 distinct values means no real randomness.
    EXPECT_GE(ids.size(), 8u);
}

}  // namespace
}  // namespace querka

namespace querka {
namespace {

// Which Domain texts ask for a reverse lookup, and the name each asks for.
TEST(ReverseLookupName, AddressesAndTheNamesTheyAskFor) {
    // 2001:db8::/32 and twenty zero nibbles: the name of 2001:db8::X without its last four.
    const std::string v6Tail = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa";
    const struct {
        const char* text;
        std::string name;  // empty: a name, looked up as one
    } rows[] = {
        {"192.0.2.1", "1.2.0.192.in-addr.arpa"},
        {"0.0.0.0", "0.0.0.0.in-addr.arpa"},
        {"255.255.255.255", "255.255.255.255.in-addr.arpa"},
        {"2001:db8::1", "1.0.0.0." + v6Tail},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "1.0.0.0." + v6Tail},
        {"2001:DB8::ABCD", "d.c.b.a." + v6Tail},
        {"::ffff:192.0.2.1", "1.0.2.0.0.0.0.c.f.f.f.f.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa"},
        {"::1", "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa"},
        // Names, and texts that are no address of either form.
        {"192.0.2.1.", ""},
        {"fe80::1%1", ""},
        {"[2001:db8::1]", ""},
        {"192.0.2", ""},
        {"192.0.2.256", ""},
        {"1.2.3.4.5", ""},
        {"2001:db8::1::2", ""},
        {"example.com", ""},
        {"1.2.0.192.in-addr.arpa", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        char out[kReverseNameSize] = "untouched";
        EXPECT_EQ(ReverseLookupName(row.text, out, sizeof out), !row.name.empty());
        EXPECT_EQ(std::string(out), row.name.empty() ? "untouched" : row.name);
    }
    char small[8] = "";
    EXPECT_FALSE(ReverseLookupName("192.0.2.1", small, sizeof small));
}

}  // namespace
}  // namespace querka
