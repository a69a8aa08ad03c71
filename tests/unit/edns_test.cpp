// The OPT record of a reply: what is read of it, and which cookie fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dns/edns.h"
#include "dns/query.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using namespace test;

// Checks how ReadEdns and CookieFits judge replies assembled byte by byte. ReplyWith supplies a
// sound message with one question and one address, and most rows differ only in the records
// appended to it. The first test reads each reply into an EdnsReading and compares its flags,
// client cookie and server cookie size, then combines it with the header for the full response
// code. The second builds two queries for one name, with and without a cookie, and puts the same
// replies to both.
const Bytes kClient = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
const Bytes kServer = {0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E};

// The reply to example.com A with an address, then `additional` records.
Bytes ReplyWith(std::uint16_t flags, const std::vector<Bytes>& additional) {
    // The two ones are the question and answer counts, matching the question and the A record that
    // follow. Additional records are then added one at a time in the order given, so {glue, Opt(),
    // glue} puts the OPT record in the middle.
    Bytes reply =
        Cat({Header(0x1234, flags, 1, 1), Question("example.com", rr::A), Record(kQnamePtr, rr::A, {192, 0, 2, 1})});
    for (const Bytes& record : additional) reply = WithAdditional(reply, record);
    return reply;
}

TEST(ReadEdns, TheOptRecordOfAReply) {
    struct Row {
        const char* what;
        Bytes reply;
        bool opt, malformed;
        // The code put together from both places: the OPT record's part times 16 plus the low four
        // bits of the flags. 1 and 7 give 23; 0xFF and 0xF give 4095.
        unsigned rcode;
        // Presence and soundness are separate: a client cookie alone, or one with 7 or 33 server
        // bytes, still counts as a cookie but not as a sound one, and then the server size stays
        // 0.
        bool cookie, sound;
        std::size_t serverSize;
    };
    const Bytes glue = Record(Name("ns.example.com"), rr::A, {192, 0, 2, 53});
    // Kept for the row with another owner name: the root name is a single zero byte, so skipping
    // one byte and putting kQnamePtr in front renames the record and leaves the rest intact.
    const Bytes opt = Opt();
    // The cookie must come last here, so that the cut takes its final byte while the lengths still
    // claim it. The row expects neither Opt nor Malformed: a record that is not whole counts as
    // absent.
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
        // Malformed rows return true as well; the result does not tell whether the OPT record was
        // acceptable, which is what Malformed is for.
        ASSERT_TRUE(ReadEdns(row.reply, reading));
        MessageHeader header;
        ASSERT_TRUE(MessageCursor(row.reply).ReadHeader(header));
        EXPECT_EQ(reading.Opt, row.opt);
        EXPECT_EQ(reading.Malformed, row.malformed);
        if (!row.malformed) {
            EXPECT_EQ(ResponseCodeOf(header, reading), row.rcode);
        }
        EXPECT_EQ(reading.Cookie, row.cookie);
        EXPECT_EQ(reading.CookieSound, row.sound);
        EXPECT_EQ(reading.Server.Size, row.serverSize);
        // Compared for unsound cookies too: the client's eight bytes are read even when the server
        // part has a wrong length.
        if (row.cookie) {
            EXPECT_EQ(Bytes(reading.Client.begin(), reading.Client.end()), kClient);
        }
    }
    EdnsReading reading;
    EXPECT_FALSE(ReadEdns(Bytes(11, 0), reading)) << "shorter than a header";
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
    // Client stays filled in; the rung alone decides whether the query carries the cookie.
    edns.Rung = EdnsRung::NoCookie;
    QueryFrame withoutCookie;
    BuildQuery(name, kTypeA, 0x1234, edns, withoutCookie);

    Bytes otherClient = kClient;
    // Flips one bit of the last byte, 0xC8 to 0xC9, so a comparison that stopped before the eighth
    // byte would fail the row.
    otherClient[7] ^= 1;
    const struct {
        const char* what;
        Bytes reply;
        // A reply with no COOKIE option fits, whether or not it has an OPT record. Once the option
        // is there, it must repeat the client cookie and hold a server cookie of valid size.
        bool fits;  // to the query with the cookie
    } rows[] = {
        {"the client cookie and a server cookie", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, kServer})))}),
         true},
        {"another client cookie", ReplyWith(0x8180, {Opt(CookieOption(Cat({otherClient, kServer})))}), false},
        {"the client cookie without a server cookie", ReplyWith(0x8180, {Opt(CookieOption(kClient))}), false},
        {"a server cookie too long", ReplyWith(0x8180, {Opt(CookieOption(Cat({kClient, Bytes(33, 1)})))}), false},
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
