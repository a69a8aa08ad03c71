// The OPT record of a reply: what is read of it, and which cookie fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dns/edns.h"
#include "dns/query.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using namespace test;

// The client part of a cookie is eight bytes long. These are all different, so a byte lost or
// moved shows when they are compared.
const Bytes kClient = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
// Eight bytes is the shortest server part that the rows below take as sound: 8 and 32 pass, 7 and
// 33 do not.
const Bytes kServer = {0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E};

// The reply to example.com A with an address, then `additional` records.
Bytes ReplyWith(std::uint16_t flags, const std::vector<Bytes>& additional) {
    // The counts in the header, one question and one answer, match what is laid down here. A
    // reader has to get past both before it reaches the additional records.
    Bytes reply =
        Cat({Header(0x1234, flags, 1, 1), Question("example.com", rr::A), Record(kQnamePtr, rr::A, {192, 0, 2, 1})});
    for (const Bytes& record : additional) reply = WithAdditional(reply, record);
    return reply;
}

// Each row is a whole reply, read into a fresh EdnsReading. ReadEdns returns true for all of them,
// even where the OPT record is misplaced, doubled or cut off; what was wrong shows in the fields.
// Only the reply shorter than a header, at the end, makes it return false.
TEST(ReadEdns, TheOptRecordOfAReply) {
    struct Row {
        const char* what;
        Bytes reply;
        // A misplaced or second OPT record sets both flags, while one that runs past the end of
        // the message sets neither and counts as no OPT record at all.
        bool opt, malformed;
        // The full code has twelve bits: the OPT record gives the upper eight and the header the
        // lower four. So 1 and 7 make 1 * 16 + 7 = 23, and 0xFF with 0xF makes 255 * 16 + 15 =
        // 4095.
        unsigned rcode;
        // The first says that a COOKIE option was found, the second that its server part has an
        // acceptable length. A client cookie alone is therefore found but not sound.
        bool cookie, sound;
        // Zero whenever the cookie is not sound: a server part of 33 bytes is reported as size 0,
        // not as 33 or cut to 32.
        std::size_t serverSize;
    };
    const Bytes glue = Record(Name("ns.example.com"), rr::A, {192, 0, 2, 53});
    // Kept as bytes so that one row can swap its owner name: the root name is a single zero byte,
    // so begin() + 1 drops exactly that and kQnamePtr takes its place.
    const Bytes opt = Opt();
    // The cookie must be there for the cut to matter: without options the record has no RDATA to
    // shorten. The stated length stays as it was, one more than the bytes left.
    Bytes past = ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, kServer})))});
    past.resize(past.size() - 1);  // the OPT record's RDATA reaches past the end
    const Row rows[] = {
        {"no OPT record", ReplyWith(0x8183, {}), false, false, 3, false, false, 0},
        {"OPT without options, behind other records", ReplyWith(0x8180, {glue, Opt(), glue}), true, false, 0, false,
         false, 0},
        {"BADVERS: 1 in the OPT record, 0 in the header", ReplyWith(0x8180, {Opt({}, 1)}), true, false, 16, false,
         false, 0},
        {"BADCOOKIE: 1 and 7", ReplyWith(0x8187, {Opt(CookieOption(Cat({kClient, kServer})), 1)}), true, false, 23,
         true, true, 8},
        {"the highest code", ReplyWith(0x818F, {Opt({}, 0xFF)}), true, false, 4095, false, false, 0},
        {"a server cookie of 32 bytes", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, Bytes(32, 1)})))}), true,
         false, 0, true, true, 32},
        {"a server cookie of 33 bytes", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, Bytes(33, 1)})))}), true,
         false, 0, true, false, 0},
        {"a server cookie of 7 bytes", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, Bytes(7, 1)})))}), true, false,
         0, true, false, 0},
        {"the client cookie alone", ReplyWith(0x8180, {Opt(CookieOption(kClient))}), true, false, 0, true, false, 0},
        {"another option first, then COOKIE",
         ReplyWith(0x8180, {Opt(Cat({U16(12), U16(3), {0, 0, 0}, CookieOption(Cat({kClient, kServer}))}))}), true,
         false, 0, true, true, 8},
        {"an option longer than the RDATA", ReplyWith(0x8180, {Opt(Cat({U16(10), U16(40), kClient, kServer}))}), true,
         false, 0, false, false, 0},
        {"two OPT records", ReplyWith(0x8180, {Opt(), Opt()}), true, true, 0, false, false, 0},
        {"OPT among the answers", Cat({Header(0x1234, 0x8180, 1, 1), Question("example.com", rr::A), Opt()}), true,
         true, 0, false, false, 0},
        {"OPT under another name than the root",
         ReplyWith(0x8180, {Cat({kQnamePtr, Bytes(opt.begin() + 1, opt.end())})}), true, true, 0, false, false, 0},
        {"OPT reaching past the message", past, false, false, 0, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EdnsReading reading;
        ASSERT_TRUE(ReadEdns(row.reply, reading));
        MessageHeader header;
        // The header is read separately because ResponseCodeOf needs its four bits as well as
        // those in the reading.
        ASSERT_TRUE(MessageCursor(row.reply).ReadHeader(header));
        EXPECT_EQ(reading.Opt, row.opt);
        EXPECT_EQ(reading.Malformed, row.malformed);
        // Rows with a malformed OPT record carry 0 as a filler for the code, which is not
        // compared.
        if (!row.malformed) {
            EXPECT_EQ(ResponseCodeOf(header, reading), row.rcode);
        }
        EXPECT_EQ(reading.Cookie, row.cookie);
        EXPECT_EQ(reading.CookieSound, row.sound);
        EXPECT_EQ(reading.Server.Size, row.serverSize);
        // The client bytes are checked for unsound cookies too: they are kept even when the server
        // part is refused.
        if (row.cookie) {
            EXPECT_EQ(Bytes(reading.Client.begin(), reading.Client.end()), kClient);
        }
    }
    EdnsReading reading;
    // A DNS header takes 12 bytes, so 11 is the longest input that must fail.
    EXPECT_FALSE(ReadEdns(Bytes(11, 0), reading)) << "shorter than a header";
}

// What a reply's OPT record says of the server: its NSID (kept to its first
// 256 bytes), its Client Subnet when sound, its DO bit and payload size.
TEST(ReadEdns, NsidSubnetAndFlags) {
    // Lays out one option as code, length and data. The length comes from the data, so the unsound
    // rows below are wrong in their content and not in their framing.
    const auto option = [](std::uint16_t code, const Bytes& data) {
        return Cat({U16(code), U16(static_cast<std::uint32_t>(data.size())), data});
    };
    const Bytes name = {'g', 'p', 'd', 'n', 's', '-', 'a', 'm', 's'};
    // Family 1, source prefix 24, scope prefix 16, then the address cut to the 24 / 8 = 3 bytes
    // its source prefix covers.
    const Bytes v4 = {0x00, 0x01, 24, 16, 192, 0, 2};
    // The same layout for family 2: a source prefix of 56 bits needs 7 address bytes.
    const Bytes v6 = {0x00, 0x02, 56, 48, 0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56};
    struct Row {
        const char* what;
        Bytes options;
        bool nsid;
        Bytes nsidBytes;
        // The length as sent, which may be more than the bytes kept: 300 for the long NSID, of
        // which 256 are held.
        std::size_t nsidSize;
        std::uint16_t family;  // 0: no sound subnet
        unsigned source, scope;
        Bytes address;
    };
    // A subnet counts only if the address has just as many bytes as the source prefix needs: 24
    // bits take 3, so 2 are refused, and 16 bits take 2, so 3 are refused. A prefix of 0 bits with
    // no address is sound and still has its family, which sets it apart from family 0.
    const Row rows[] = {
        {"an NSID", option(3, name), true, name, 9, 0, 0, 0, {}},
        {"an empty NSID", option(3, {}), true, {}, 0, 0, 0, 0, {}},
        {"a long NSID: its first 256 bytes kept", option(3, Bytes(300, 'n')), true, Bytes(256, 'n'), 300, 0, 0, 0, {}},
        {"two NSIDs: the first counts", Cat({option(3, name), option(3, {'x'})}), true, name, 9, 0, 0, 0, {}},
        {"an IPv4 subnet behind a cookie",
         Cat({CookieOption(Cat({kClient, kServer})), option(8, v4)}),
         false,
         {},
         0,
         1,
         24,
         16,
         {192, 0, 2}},
        {"an IPv6 subnet", option(8, v6), false, {}, 0, 2, 56, 48, {0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56}},
        {"a subnet of 0 bits", option(8, {0x00, 0x01, 0, 0}), false, {}, 0, 1, 0, 0, {}},
        {"an address byte more than the prefix needs",
         option(8, {0x00, 0x01, 16, 0, 192, 0, 2}),
         false,
         {},
         0,
         0,
         0,
         0,
         {}},
        {"an address byte fewer", option(8, {0x00, 0x01, 24, 0, 192, 0}), false, {}, 0, 0, 0, 0, {}},
        {"a prefix longer than IPv4", option(8, {0x00, 0x01, 33, 0, 1, 2, 3, 4, 5}), false, {}, 0, 0, 0, 0, {}},
        {"a scope longer than IPv4", option(8, {0x00, 0x01, 8, 40, 10}), false, {}, 0, 0, 0, 0, {}},
        {"an unknown family", option(8, {0x00, 0x03, 8, 0, 10}), false, {}, 0, 0, 0, 0, {}},
        {"shorter than its fixed part", option(8, {0x00, 0x01, 0}), false, {}, 0, 0, 0, 0, {}},
        {"an unsound subnet first: the second is not read",
         Cat({option(8, {0x00, 0x03, 0, 0}), option(8, v4)}),
         false,
         {},
         0,
         0,
         0,
         0,
         {}},
        {"NSID and subnet together",
         Cat({option(8, v6), option(3, name)}),
         true,
         name,
         9,
         2,
         56,
         48,
         {0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EdnsReading reading;
        ASSERT_TRUE(ReadEdns(ReplyWith(0x8180, {Opt(row.options)}), reading));
        EXPECT_EQ(reading.Nsid, row.nsid);
        EXPECT_EQ(reading.NsidSize, row.nsidSize);
        // The cap keeps the range inside the stored bytes, since NsidSize can be larger than what
        // was kept.
        EXPECT_EQ(Bytes(reading.NsidBytes.begin(),
                        reading.NsidBytes.begin() + std::min<std::size_t>(row.nsidSize, 256)),
                  row.nsidBytes);
        EXPECT_EQ(reading.Subnet.Family, row.family);
        EXPECT_EQ(reading.Subnet.SourcePrefix, row.source);
        EXPECT_EQ(reading.Subnet.ScopePrefix, row.scope);
        Bytes address = row.address;
        // The reading holds 16 address bytes for either family. The row names only those sent, and
        // the padding also checks that the rest are zero, or all of them when the subnet is
        // unsound.
        address.resize(16);
        EXPECT_EQ(Bytes(reading.Subnet.Address.begin(), reading.Subnet.Address.end()), address);
        EXPECT_FALSE(reading.Dnssec);
        // The size that Opt writes when none is given; the reply below sets another.
        EXPECT_EQ(reading.PayloadSize, 1232);
    }
    // DO and the payload size: the TTL's flags and the CLASS.
    Bytes withDo = Opt({}, 0, 4096);
    // Byte 7 is the upper half of the flags: the root name takes byte 0, the type 1 and 2, the
    // class 3 and 4, the extended code 5 and the version 6. DO is the top bit.
    withDo[7] = 0x80;
    EdnsReading reading;
    ASSERT_TRUE(ReadEdns(ReplyWith(0x8180, {withDo}), reading));
    EXPECT_TRUE(reading.Dnssec);
    EXPECT_EQ(reading.PayloadSize, 4096);
    EXPECT_FALSE(reading.Nsid);
}

// A subnet as a query asks it: the address cut to its prefix, the bits
// behind it zero; no prefix longer than the family's address.
TEST(MakeClientSubnet, TheAddressCutToItsPrefix) {
    // Only four bytes are the address. The last is 255 so that a cut inside it shows: 25 bits keep
    // just its top bit, 0x80.
    const std::uint8_t v4[16] = {198, 51, 100, 255};
    std::uint8_t v6[16];
    // With every bit set, any bit left behind the prefix would show: 127 bits must turn the last
    // byte into 0xFE.
    std::fill_n(v6, 16, std::uint8_t{0xFF});
    const struct {
        std::uint16_t family;
        const std::uint8_t* address;
        unsigned prefix;
        bool ok;
        Bytes kept;  // the address as it goes out, zero behind
    } rows[] = {
        {kSubnetFamilyIPv4, v4, 32, true, {198, 51, 100, 255}},
        {kSubnetFamilyIPv4, v4, 25, true, {198, 51, 100, 0x80}},
        {kSubnetFamilyIPv4, v4, 24, true, {198, 51, 100}},
        {kSubnetFamilyIPv4, v4, 1, true, {0x80}},
        {kSubnetFamilyIPv4, v4, 0, true, {}},
        {kSubnetFamilyIPv4, v4, 33, false, {}},
        {kSubnetFamilyIPv6, v6, 128, true, Bytes(16, 0xFF)},
        {kSubnetFamilyIPv6, v6, 127, true, Cat({Bytes(15, 0xFF), {0xFE}})},
        {kSubnetFamilyIPv6, v6, 129, false, {}},
        {3, v4, 8, false, {}},
        {0, v4, 0, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.family << "/" << row.prefix);
        ClientSubnet subnet;
        // A value that neither outcome would produce by itself: success must reset it to 0, and a
        // refusal must leave it alone.
        subnet.ScopePrefix = 9;
        EXPECT_EQ(MakeClientSubnet(row.family, row.address, row.prefix, subnet), row.ok);
        if (!row.ok) {
            EXPECT_EQ(subnet.ScopePrefix, 9) << "left as it was";
            continue;
        }
        EXPECT_EQ(subnet.Family, row.family);
        EXPECT_EQ(subnet.SourcePrefix, row.prefix);
        EXPECT_EQ(subnet.ScopePrefix, 0);
        Bytes kept = row.kept;
        kept.resize(16);
        EXPECT_EQ(Bytes(subnet.Address.begin(), subnet.Address.end()), kept);
    }
}

// What a reply says of the server, as lookup tools write it: the subnet as
// address/source/scope, the NSID as hex and as printable text.
TEST(EdnsText, SubnetAndNsid) {
    // The text is made from a subnet that went through ReadEdns, so an unsound option arrives here
    // as it would from a real reply. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a
    // function that returns a value.
    const auto subnetOf = [](const Bytes& data) {
        EdnsReading reading;
        EXPECT_TRUE(
            ReadEdns(ReplyWith(0x8180, {Opt(Cat({U16(8), U16(static_cast<std::uint32_t>(data.size())), data}))}),
                     reading));
        return ClientSubnetText(reading.Subnet);
    };
    EXPECT_EQ(subnetOf({0x00, 0x01, 24, 16, 192, 0, 2}), "192.0.2.0/24/16");
    EXPECT_EQ(subnetOf({0x00, 0x01, 0, 0}), "0.0.0.0/0/0");
    // Seven address bytes were sent, so the last group is 0x56 followed by a zero byte: 5600.
    EXPECT_EQ(subnetOf({0x00, 0x02, 56, 48, 0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56}), "2001:db8:1234:5600::/56/48");
    EXPECT_EQ(subnetOf({0x00, 0x03, 0, 0}), "") << "no sound subnet";

    // In the text, printable bytes stand as they are, the space included, and each other byte
    // becomes a dot. The hex is the form that loses nothing.
    const struct {
        Bytes nsid;
        const char* spaced;
        const char* hex;
        const char* text;
    } rows[] = {
        {{'n', 's', '1'}, "6e 73 31", "6e7331", "ns1"},
        {{0x00, 'a', 0x7F, 0xFF, ' '}, "00 61 7f ff 20", "00617fff20", ".a.. "},
        {{}, "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hex);
        EdnsReading reading;
        ASSERT_TRUE(
            ReadEdns(ReplyWith(0x8180,
                               {Opt(Cat({U16(3), U16(static_cast<std::uint32_t>(row.nsid.size())), row.nsid}))}),
                     reading));
        EXPECT_EQ(NsidHex(reading, true), row.spaced);
        EXPECT_EQ(NsidHex(reading, false), row.hex);
        EXPECT_EQ(NsidText(reading), row.text);
    }
    // A long NSID: its kept bytes.
    EdnsReading reading;
    ASSERT_TRUE(ReadEdns(ReplyWith(0x8180, {Opt(Cat({U16(3), U16(300), Bytes(300, 'n')}))}), reading));
    EXPECT_EQ(NsidText(reading), std::string(256, 'n'));
}

// The header's flags by name, in the order of their bits.
TEST(EdnsText, HeaderFlags) {
    // Joins the names in the order of kHeaderFlags, so the expected strings check the order of
    // that table as well as its masks.
    const auto named = [](std::uint16_t flags) {
        std::string out;
        for (const HeaderFlag& flag : kHeaderFlags) {
            if ((HeaderFlags(ReplyWith(flags, {})) & flag.Mask) != 0)
                out += std::string(out.empty() ? "" : " ") + flag.Name;
        }
        return out;
    };
    EXPECT_EQ(named(0x8180), "qr rd ra");
    // 0x85B0 is 0x8000 + 0x0400 + 0x0100 + 0x0080 + 0x0020 + 0x0010, one bit for each of the six
    // names.
    EXPECT_EQ(named(0x85B0), "qr aa rd ra ad cd");
    EXPECT_EQ(named(0x8243), "qr tc") << "Z and RCODE are no flags";
    // The flags are bytes 2 and 3 of a message; with only the first of them there, the result is 0
    // and not half a value.
    EXPECT_EQ(HeaderFlags(Bytes{0x12, 0x34, 0x81}), 0) << "shorter than the flags";
}

// A reply must give back the client cookie of the query it answers.
TEST(CookieFits, TheClientCookieSent) {
    QueryName name;
    ASSERT_TRUE(EncodeQueryName("example.com", name));
    QueryEdns edns;
    edns.Rung = EdnsRung::Cookie;
    std::copy(kClient.begin(), kClient.end(), edns.Client.begin());
    QueryFrame withCookie;
    BuildQuery(name, kTypeA, 0x1234, edns, withCookie);
    // The client bytes stay in edns and only the rung changes, so the rung alone decides whether
    // the query carries them.
    edns.Rung = EdnsRung::NoCookie;
    QueryFrame withoutCookie;
    BuildQuery(name, kTypeA, 0x1234, edns, withoutCookie);

    Bytes otherClient = kClient;
    // One bit in the last byte differs, so a comparison that stopped short of all eight bytes
    // would let this cookie through.
    otherClient[7] ^= 1;
    // A reply with a COOKIE option fits if the cookie is sound and its client part is the one
    // sent; a reply with no COOKIE option fits too. The one exception is a FORMERR, which may
    // return exactly the eight client bytes. The full code decides that: RCODE 1 with an extended
    // code of 1 is 17, so the exception does not apply.
    const struct {
        const char* what;
        Bytes reply;
        bool fits;  // to the query with the cookie
    } rows[] = {
        {"the client cookie and a server cookie", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, kServer})))}),
         true},
        {"another client cookie", ReplyWith(0x8180, {Opt(CookieOption(Cat({otherClient, kServer})))}), false},
        {"the client cookie without a server cookie", ReplyWith(0x8180, {Opt(CookieOption(kClient))}), false},
        {"a server cookie too long", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, Bytes(33, 1)})))}), false},
        // What an older server that does not know the option sends back.
        {"a FORMERR echoing the client cookie alone", ReplyWith(0x8181, {Opt(CookieOption(kClient))}), true},
        {"a FORMERR echoing another client cookie alone", ReplyWith(0x8181, {Opt(CookieOption(otherClient))}), false},
        {"a FORMERR echoing a cookie of 12 bytes", ReplyWith(0x8181, {Opt(CookieOption(Cat({kClient, {1, 2, 3, 4}})))}),
         false},
        {"a BADCOOKIE with the client cookie alone", ReplyWith(0x8187, {Opt(CookieOption(kClient), 1)}), false},
        {"RCODE 1 under an extended code: not a FORMERR", ReplyWith(0x8181, {Opt(CookieOption(kClient), 1)}), false},
        {"OPT without COOKIE", ReplyWith(0x8180, {Opt()}), true},
        {"no OPT", ReplyWith(0x8180, {}), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CookieFits(withCookie.Message(), row.reply), row.fits);
        EXPECT_TRUE(CookieFits(withoutCookie.Message(), row.reply)) << "no cookie sent, none to check";
    }
}

}  // namespace
}  // namespace querka
