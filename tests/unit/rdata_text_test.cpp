// Records in their zone-file form: each type's RDATA against the text its
// RFC gives for it, RDATA that breaks its type's rules in the generic form,
// names with escapes and compression, and the owner's name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dns/mnemonic.h"
#include "dns/rdata_text.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using test::Bytes;
using test::Cat;
using test::Name;
using test::Ptr;
using test::U16;
using test::U32;

// Bytes from hex digits; blanks between them are skipped.
Bytes Hex(std::string_view hex) {
    Bytes out;
    // Holds the first digit of a pair until its second arrives, and -1 while none waits. A blank
    // leaves it alone, so a pair may even be split by one. Digits must come in pairs: a last
    // single digit never reaches the result.
    int high = -1;
    for (char c : hex) {
        if (c == ' ') continue;
        // Digits sort below letters, so the comparison with '9' tells them apart. Setting bit 0x20
        // turns an upper-case letter into its lower-case one: 'B' (0x42) becomes 'b' (0x62), which
        // gives 11. Other characters are not refused, so the tables must hold hex digits and
        // blanks alone.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            // The shift binds tighter than the OR: "3a" gives 3 << 4 | 10, which is 0x3A.
            out.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return out;
}

// The bytes of a text, and a character-string: its length byte and bytes.
Bytes Raw(std::string_view text) { return Bytes(text.begin(), text.end()); }
// The length is a single byte, so 255 bytes is the longest text that fits; 256 would wrap to a
// length of 0. An empty text gives one zero byte, which is a valid empty character-string.
Bytes Str(std::string_view text) { return Cat({{static_cast<std::uint8_t>(text.size())}, Raw(text)}); }

// What a reader would take for more RDATA if it read past RDLENGTH: counted
// strings, names that end, numbers.
const Bytes kBait = Hex("01 41 00 01 41 00 01 41 00 01 41 00 01 41 00 01 41 00 01 41 00 01 41 00 01 41 00 01 41 00");

// The text of a record of `type` holding `rdata` (its RDLENGTH `rdlength`,
// or the size of `rdata`), in the reply to the A query for example.com
// (whose name stands at offset 12), with bait behind it. The text goes
// behind some already there, which must stay as it was.
std::string Shown(std::uint16_t type, const Bytes& rdata, int rdlength = -1) {
    // A new reply for each call keeps the question's name at offset 12, where the Ptr(12) in the
    // tables points, and keeps one case's record out of the next.
    test::Message m = test::ExampleReply();
    const std::size_t length = rdlength < 0 ? rdata.size() : static_cast<std::size_t>(rdlength);
    // The length is passed apart from the data because the data goes on into the bait. A reader
    // that overruns RDLENGTH then finds plausible bytes instead of the message's end, and the
    // wrong text shows it. The result is the offset of the RDATA, not of the record.
    const std::size_t at = m.Rr(test::kQnamePtr, type, length, Cat({rdata, kBait}));
    std::string out = "before ";
    // True is expected for malformed RDATA too: as long as the bytes lie inside the message, the
    // generic form counts as success. False is kept for RDATA outside the message, which the Names
    // test covers.
    EXPECT_TRUE(AppendRdataText(m.bytes, at, static_cast<std::uint16_t>(length), type, out));
    EXPECT_EQ(out.substr(0, 7), "before ");
    // "before " is 7 characters long, so the record's own text starts at index 7.
    return out.substr(7);
}

// One row of a table: a label for failures, the type's number, its RDATA in wire form and the
// exact text expected. The text is a std::string because some rows build theirs, such as the one
// with 255 characters.
struct Case {
    const char* what;
    std::uint16_t type;
    Bytes rdata;
    std::string text;
};

// Taking the array by reference lets N be deduced, so a table can grow without a count to
// maintain. EXPECT, not ASSERT, lets the rows after a failed one still run.
template <std::size_t N>
void ExpectShown(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(Shown(c.type, c.rdata), c.text) << c.what;
}

const Bytes kFoo = Name("foo.example.com");
const Bytes kFooOrg = Name("foo.example.org");

TEST(RdataText, ClassicTypes) {
    // Names stand whole or compressed: in the NS row, 03 6e7331 is the label "ns1" and Ptr(12)
    // adds example.com from the question. The URI target and the CAA value use Raw because they
    // carry no length byte and run to the end of RDLENGTH, so an empty CAA value still has to show
    // as "". In the CERT rows type 1 and algorithm 8 have mnemonics, while type 9 and algorithm
    // 200 (0xc8) fall back to their numbers.
    const Case cases[] = {
        {"A", 1, Hex("c0000201"), "192.0.2.1"},
        {"NS, compressed", 2, Cat({Hex("036e7331"), Ptr(12)}), "ns1.example.com."},
        {"CNAME", 5, Name("www.example.net"), "www.example.net."},
        {"SOA", 6,
         Cat({Hex("036e7331"), Ptr(12), Str("hostmaster"), Ptr(12), U32(2024010101), U32(7200), U32(3600), U32(1209600),
              U32(3600)}),
         "ns1.example.com. hostmaster.example.com. 2024010101 7200 3600 1209600 3600"},
        {"PTR", 12, Name("host.example.com"), "host.example.com."},
        {"HINFO (RFC 1035)", 13, Cat({Str("DEC-2060"), Str("TOPS20")}), R"("DEC-2060" "TOPS20")"},
        {"MX", 15, Cat({U16(10), Name("mail.example.com")}), "10 mail.example.com."},
        {"RP (RFC 1183)", 17, Cat({Name("louie.trantor.umd.edu"), Name("lam1.people.umd.edu")}),
         "louie.trantor.umd.edu. lam1.people.umd.edu."},
        {"AFSDB (RFC 1183)", 18, Cat({U16(1), Name("bigbird.toaster.com")}), "1 bigbird.toaster.com."},
        {"AAAA", 28, Hex("20010db8000000000000000000000001"), "2001:db8::1"},
        {"SRV (RFC 2782)", 33, Cat({U16(0), U16(5), U16(5060), Name("sipserver.example.com")}),
         "0 5 5060 sipserver.example.com."},
        {"NAPTR (RFC 3403)", 35,
         Cat({U16(100), U16(10), Str("u"), Str("E2U+sip"), Str("!^.*$!sip:information@foo.se!i"), Name("")}),
         R"(100 10 "u" "E2U+sip" "!^.*$!sip:information@foo.se!i" .)"},
        {"KX", 36, Cat({U16(10), Name("kx.example.com")}), "10 kx.example.com."},
        {"CERT", 37, Cat({U16(1), U16(12345), Hex("08 000102")}), "PKIX 12345 RSASHA256 AAEC"},
        {"CERT, numbers without a mnemonic", 37, Cat({U16(9), U16(1), Hex("c8 0001")}), "9 1 200 AAE="},
        {"DNAME", 39, Name("example.net"), "example.net."},
        {"SPF", 99, Str("v=spf1 -all"), R"("v=spf1 -all")"},
        {"URI (RFC 7553)", 256, Cat({U16(10), U16(1), Raw("ftp://ftp1.example.com/public")}),
         R"(10 1 "ftp://ftp1.example.com/public")"},
        {"CAA (RFC 8659)", 257, Cat({Hex("00"), Str("issue"), Raw("ca.example.net")}), R"(0 issue "ca.example.net")"},
        {"CAA, critical", 257, Cat({Hex("80"), Str("tbs"), Raw("Unknown")}), R"(128 tbs "Unknown")"},
        {"CAA, empty value", 257, Cat({Hex("00"), Str("issuewild")}), R"(0 issuewild "")"},
        {"EUI48 (RFC 7043)", 108, Hex("00005e00532a"), "00-00-5e-00-53-2a"},
        {"EUI64 (RFC 7043)", 109, Hex("00005eef1000002a"), "00-00-5e-ef-10-00-00-2a"},
    };
    ExpectShown(cases);
}

TEST(RdataText, CharacterStrings) {
    // Inside quotes a blank stays as it is, while a quote and a backslash each get a backslash in
    // front. Bytes outside printable ASCII become a backslash and three decimal digits, not hex:
    // 0x09 gives \009 and 0x7f gives \127. Each string keeps its own quotes, so the borders
    // between strings survive.
    const Case cases[] = {
        {"each string kept", 16, Cat({Str("a"), Str("b c")}), R"("a" "b c")"},
        {"an empty string", 16, Str(""), R"("")"},
        {"escapes", 16, Cat({Str("say \"hi\" \\"), Hex("03 09ff7f")}), R"("say \"hi\" \\" "\009\255\127")"},
        {"a string of 255", 16, Str(std::string(255, 'x')), "\"" + std::string(255, 'x') + "\""},
    };
    ExpectShown(cases);
}

TEST(RdataText, LocationsAndTimes) {
    // LOC counts angles in thousandths of an arc second from 0x80000000: 0x89172dd0 is 152,514,000
    // above it, or 42 degrees 21 minutes 54 seconds north. Altitude is in centimetres above
    // -100,000 m, so 9,997,600 gives -24.00m. A size byte is a digit and a power of ten in
    // centimetres: 0x33 is 3,000 cm, or 30m. The second row sits one thousandth south of the
    // equator and at exactly 180 degrees east. The RRSIG row pairs second 0 with 951782400, a 29
    // February in a century year that is a leap year.
    const Case cases[] = {
        // RFC 1876 4: 42 21 54 N 71 06 18 W -24m 30m, the precisions by default.
        {"LOC (RFC 1876)", 29, Hex("00 33 16 13 89172dd0 70be15f0 00988d20"),
         "42 21 54.000 N 71 6 18.000 W -24.00m 30m 10000m 10m"},
        {"LOC south, east, sizes under a metre", 29,
         Cat({Hex("00 00 10 11"), U32(0x80000000u - 1), U32(0x80000000u + 648000000u), U32(10000000u + 12345)}),
         "0 0 0.001 S 180 0 0.000 E 123.45m 0.00m 0.01m 0.10m"},
        {"RRSIG at the epoch", 46,
         Cat({U16(1), Hex("0802"), U32(0), U32(0), U32(951782400), U16(1), Name(""), Hex("00")}),
         "A 8 2 0 19700101000000 20000229000000 1 . AA=="},
    };
    ExpectShown(cases);
}

TEST(RdataText, DnssecTypes) {
    // The DNSKEY row expects these bytes as one unbroken run of base64, with no blanks or line
    // breaks in it; the RRSIG row does the same with its signature.
    const Bytes key = Hex(
        "0103D22A6CA77F35B893206FD35E4C506D8378843709B97E041647E1BFF43D8D64C649AF1E371973C9E891FCE3DF519A8C840A63EE42A6D2"
        "EBDDBB97035D215AA4E417B1FA45FA11A9741EA2098C1DFA5FB5FEB332FD4BC8152089AEF36BA644CCE2413B3B72BE18CBEF8DA253F4E9"
        "3D2103866D9234A2E28DF529A67D5468DBEFE3");
    const Bytes signature = Hex(
        "A090755BA58D1AFFA576F4375831B4310920E481218D18A9F164EB3D81AFD3B875D3C75428631E0CF2A28D50875F70C329D7DBFAFEA807"
        "DC1FBA1DC34C95D401F23F334CE63BFCF3F1B5B44739E5F0EDED18D6B33F040A911376D173D757A9F0C1FA1798941BB0B36B2DF9062790"
        "FA7F0166F2737EEA907378341FB12DC0A77A");
    // Shared by the TLSA and SMIMEA rows, which differ just in their three leading numbers.
    // Digests are written as upper-case hex, unlike keys and signatures.
    const Bytes tlsaDigest = Hex("d2abde240d7cd3ee6b4b28c54df034b97983a1d16e8a410e4561cb106618e971");
    // A type bitmap is a window number, a length and that many bytes, with the highest bit first.
    // In the NSEC row, window 4 has 27 bytes and the last is 0x20, bit 2 of byte 26: 4 * 256 + 26
    // * 8 + 2 = 1234, a type without a name. NSEC3 hashes are base32hex without padding: the
    // single byte f8 splits into 11111 and 000, filled up to 00000, hence "V0". An empty salt
    // shows as "-". Times are unsigned, so 0xffffffff falls in 2106, not before 1970.
    const Case cases[] = {
        // RFC 4034 2.3, 3.3, 4.3 and 5.4.
        {"DNSKEY", 48, Cat({U16(256), Hex("0305"), key}),
         "256 3 5 AQPSKmynfzW4kyBv015MUG2DeIQ3Cbl+BBZH4b/0PY1kxkmvHjcZc8nokfzj31GajIQKY+5CptLr3buXA10hWqTkF7H6RfoRqXQeogmMH"
         "fpftf6zMv1LyBUgia7za6ZEzOJBOztyvhjL742iU/TpPSEDhm2SNKLijfUppn1UaNvv4w=="},
        {"RRSIG", 46,
         Cat({U16(1), Hex("05 03"), U32(86400), U32(0x3e7c9dd7), U32(0x3e5510d7), U16(2642), Name("example.com"),
              signature}),
         "A 5 3 86400 20030322173103 20030220173103 2642 example.com. oJB1W6WNGv+ldvQ3WDG0MQkg5IEhjRip8WTrPYGv07h108dUKGMe"
         "DPKijVCHX3DDKdfb+v6oB9wfuh3DTJXUAfI/M0zmO/zz8bW0Rznl8O3tGNazPwQKkRN20XPXV6nwwfoXmJQbsLNrLfkGJ5D6fwFm8nN+6pBzeDQf"
         "sS3Ap3o="},
        {"NSEC", 47,
         Hex("04686f7374076578616d706c6503636f6d00 0006 40010000 0003 041b 0000000000000000000000000000000000000000000000000000"
             "20"),
         "host.example.com. A MX RRSIG NSEC TYPE1234"},
        {"NSEC, no types", 47, Name(""), "."},
        {"DS", 43, Hex("ec45 05 01 2bb183af5f22588179a53b0a98631fad1a292118"),
         "60485 5 1 2BB183AF5F22588179A53B0A98631FAD1A292118"},
        // RFC 5155 appendix A: the apex's NSEC3 and the zone's NSEC3PARAM.
        {"NSEC3", 50, Hex("01 01 000c 04aabbccdd 14174eb2409fe28bcb4887a1836f957f0a8425e27b 0007 22010000000290"),
         "1 1 12 AABBCCDD 2T7B4G4VSA5SMI47K61MV5BV1A22BOJR NS SOA MX RRSIG DNSKEY NSEC3PARAM"},
        {"NSEC3, no salt, no types", 50, Hex("01 00 0000 00 01f8"), "1 0 0 - V0"},
        {"NSEC3PARAM", 51, Hex("01 00 000c 04aabbccdd"), "1 0 12 AABBCCDD"},
        {"NSEC3PARAM, no salt", 51, Hex("01 00 0000 00"), "1 0 0 -"},
        // RFC 4255 3.3, RFC 6698 2.3, RFC 8078 4, RFC 7477 2.3, RFC 8976 A.1.
        {"SSHFP", 44, Hex("02 01 123456789abcdef67890123456789abcdef67890"),
         "2 1 123456789ABCDEF67890123456789ABCDEF67890"},
        {"TLSA", 52, Cat({Hex("000001"), tlsaDigest}),
         "0 0 1 D2ABDE240D7CD3EE6B4B28C54DF034B97983A1D16E8A410E4561CB106618E971"},
        {"SMIMEA", 53, Cat({Hex("030001"), tlsaDigest}),
         "3 0 1 D2ABDE240D7CD3EE6B4B28C54DF034B97983A1D16E8A410E4561CB106618E971"},
        {"CDS, delete", 59, Hex("0000 00 00 00"), "0 0 0 00"},
        {"CDNSKEY, delete", 60, Hex("0000 03 00 00"), "0 3 0 AA=="},
        {"OPENPGPKEY", 61, Hex("000102ff"), "AAEC/w=="},
        {"CSYNC", 62, Hex("00000042 0003 0004 60000008"), "66 3 A NS AAAA"},
        {"ZONEMD", 63,
         Hex("7848b91c 01 01 c68090d90a7aed716bc459f9340e3d7c1370d4d24b7e2fc3a1ddc0b9a87153b9a9713b3c9ae5cc27777f98b8e730"
             "044c"),
         "2018031900 1 1 C68090D90A7AED716BC459F9340E3D7C1370D4D24B7E2FC3A1DDC0B9A87153B9A9713B3C9AE5CC27777F98B8E730044C"},
        {"RRSIG, the latest time", 46,
         Cat({U16(65), Hex("0d00"), U32(300), U32(0xffffffff), U32(0), U16(7), Name(""), Hex("00")}),
         "HTTPS 13 0 300 21060207062815 19700101000000 7 . AA=="},
    };
    ExpectShown(cases);
}

TEST(RdataText, ServiceBindings) {
    // Parameters are a key, a length and a value, with keys ascending; 0x029b is key667. An alpn
    // value is a list of ids, each behind its length byte, and is escaped twice: the id f\oo,bar
    // first becomes f\\oo\,bar for the list, then each backslash doubles again for the quoted
    // string. A key with an empty value, such as no-default-alpn or key65535, is written without
    // "=".
    const Case cases[] = {
        // RFC 9460 appendix D.
        {"D.1 alias form", 64, Cat({U16(0), kFoo}), "0 foo.example.com."},
        {"D.2 the owner's name", 64, Hex("0001 00"), "1 ."},
        {"D.2 port", 64, Cat({U16(16), kFoo, Hex("0003 0002 0035")}), "16 foo.example.com. port=53"},
        {"D.2 unregistered key", 64, Cat({U16(1), kFoo, Hex("029b 0005 68656c6c6f")}),
         R"(1 foo.example.com. key667="hello")"},
        {"D.2 unregistered key, escaped", 64, Cat({U16(1), kFoo, Hex("029b 0009 68656c6c6fd2716f6f")}),
         R"(1 foo.example.com. key667="hello\210qoo")"},
        {"D.2 two IPv6 hints", 64,
         Cat({U16(1), kFoo, Hex("0006 0020 20010db8000000000000000000000001 20010db8000000000000000000530001")}),
         "1 foo.example.com. ipv6hint=2001:db8::1,2001:db8::53:1"},
        {"D.2 an IPv6 hint", 64, Cat({U16(1), Name("example.com"), Hex("0006 0010 20010db8ffffffffffffffffc6336464")}),
         "1 example.com. ipv6hint=2001:db8:ffff:ffff:ffff:ffff:c633:6464"},
        {"D.2 mandatory", 64,
         Cat({U16(16), kFooOrg, Hex("0000 0004 0001 0004  0001 0009 026832 0568332d3139  0004 0004 c0000201")}),
         R"(16 foo.example.org. mandatory=alpn,ipv4hint alpn="h2,h3-19" ipv4hint=192.0.2.1)"},
        {"D.2 alpn with a comma and a backslash", 64,
         Cat({U16(16), kFooOrg, Hex("0001 000c 08665c6f6f2c626172 026832")}),
         R"(16 foo.example.org. alpn="f\\\\oo\\,bar,h2")"},
        {"HTTPS", 65, Hex("0001 00 0001 0006 026832026833 0004 0004 c0000201"),
         R"(1 . alpn="h2,h3" ipv4hint=192.0.2.1)"},
        {"every other key", 65,
         Hex("0001 00 0001 0003 026832 0002 0000 0004 0008 c0000201c0000202 0005 0003 000102 0007 0010 2f646e732d7175657279"
             "7b3f646e737d ffff 0000"),
         R"(1 . alpn="h2" no-default-alpn ipv4hint=192.0.2.1,192.0.2.2 ech=AAEC dohpath="/dns-query{?dns}" key65535)"},
    };
    ExpectShown(cases);
}

// RDATA that does not read by its type's rules, and types without a form of
// their own: "\# LENGTH HEX", with the text before left as it was.
std::string Generic(const Bytes& rdata) {
    std::string text = "\\# " + std::to_string(rdata.size());
    // Empty RDATA ends at its length, "\# 0", without a trailing blank.
    if (!rdata.empty()) text += ' ';
    // Appends two characters for each byte, high half first and in upper case: 0xC0 gives "C0".
    for (std::uint8_t b : rdata) text += {"0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 15]};
    return text;
}

TEST(RdataText, GenericForm) {
    // These two texts are spelled out by hand, so the form itself is checked against literals and
    // not just against the Generic helper that serves the table below.
    EXPECT_EQ(Shown(1, Hex("c00002")), R"(\# 3 C00002)");
    EXPECT_EQ(Shown(16, Bytes{}), R"(\# 0)");
    // Each malformed row breaks one rule, often where the bait would hide it. The A row of 3 bytes
    // would find a fourth there, and the MX name "mail" without its end would read on as if it had
    // more labels. The SOA has 16 bytes of numbers where five numbers need 20. A bitmap window
    // covers 256 types, so 32 bytes is its most and 33 is refused. The last three rows are types
    // without fields, for which the generic form is the normal one.
    const struct {
        const char* what;
        std::uint16_t type;
        Bytes rdata;
    } cases[] = {
        {"A of 3 bytes", 1, Hex("c00002")},
        {"A of 5 bytes", 1, Hex("c000020101")},
        {"AAAA of 15 bytes", 28, Hex("20010db80000000000000000000000")},
        {"empty TXT", 16, Bytes{}},
        {"string past RDLENGTH", 16, Hex("056162")},
        {"second string past RDLENGTH", 16, Hex("0161 03")},
        {"name past RDLENGTH", 15, Hex("000a 046d61696c")},
        {"pointer cut by RDLENGTH", 2, Hex("c0")},
        {"pointer forward", 2, Hex("c0ff")},
        {"bytes left over", 15, Hex("000a 00 ff")},
        {"SOA one number short", 6, Cat({Name(""), Name(""), Bytes(16, 0)})},
        {"HINFO of one string", 13, Str("x")},
        {"SVCB keys out of order", 64, Hex("0001 00 0003 0002 0035 0001 0003 026832")},
        {"SVCB key repeated", 64, Hex("0001 00 0003 0002 0035 0003 0002 0035")},
        {"SVCB port of 3 bytes", 64, Hex("0001 00 0003 0003 003500")},
        {"SVCB no-default-alpn with a value", 64, Hex("0001 00 0002 0001 00")},
        {"SVCB empty alpn id", 64, Hex("0001 00 0001 0001 00")},
        {"SVCB alpn id past its value", 64, Hex("0001 00 0001 0002 0568")},
        {"SVCB empty ipv4hint", 64, Hex("0001 00 0004 0000")},
        {"SVCB ipv6hint of 4 bytes", 64, Hex("0001 00 0006 0004 c0000201")},
        {"SVCB mandatory out of order", 64, Hex("0001 00 0000 0004 0004 0001")},
        {"SVCB value past RDLENGTH", 64, Hex("0001 00 0003 0004 0035")},
        {"bitmap windows out of order", 47, Hex("00 0101 40 0001 40")},
        {"bitmap window repeated", 47, Hex("00 0001 40 0001 20")},
        {"bitmap window of 0 bytes", 47, Hex("00 0000")},
        {"bitmap window of 33 bytes", 47, Cat({Hex("00 0021"), Bytes(33, 0xff)})},
        {"bitmap window cut", 62, Hex("00000001 0000 00 04 60")},
        {"NSEC3 hash of 0 bytes", 50, Hex("01 00 0000 00 00")},
        {"LOC version 1", 29, Hex("01 33 16 13 89172dd0 70be15f0 00988d20")},
        {"LOC size mantissa 10", 29, Hex("00 a2 16 13 89172dd0 70be15f0 00988d20")},
        {"LOC past 90 degrees", 29, Hex("00 33 16 13 935a1201 70be15f0 00988d20")},
        {"CAA empty tag", 257, Hex("00 00 61")},
        {"CAA tag with a blank", 257, Cat({Hex("00"), Str("is sue"), Raw("x")})},
        {"DS without a digest", 43, Hex("ec45 05 01")},
        {"DNSKEY without a key", 48, Hex("0100 03 05")},
        {"EUI48 of 7 bytes", 108, Hex("00005e00532a00")},
        {"a type without a form", 10, Hex("00ff")},
        {"an unnamed type", 65280, Hex("0a")},
        {"an unnamed type, empty", 65280, Bytes{}},
    };
    // Shown compares from the first character, so nothing of the fields that did read may remain
    // ahead of the generic form. The SOA row, for one, fails after two good names and four good
    // numbers.
    for (const auto& c : cases) EXPECT_EQ(Shown(c.type, c.rdata), Generic(c.rdata)) << c.what;
}

// The least RDATA that a field of each kind reads.
Bytes LeastField(char kind) {
    // The letters are those that the record types' Fields strings are made of. The bytes must be
    // valid and not merely long enough, since a value that breaks a rule would bring out the
    // generic form and fail EveryLayoutReads.
    switch (kind) {
    case 'N': return Name("");
    case '1':
    case 'g':
    case 'B':
    case 'X': return Hex("01");
    case '2':
    case 'y':
    case 'C': return Hex("0001");
    case '4':
    case 't': return Hex("00000001");
    case 'S':
    case 'T':
    case 's': return Hex("00");
    case 'H': return Hex("01 00");
    case 'c': return Str("a");
    case 'a': return Bytes(4, 0);
    case 'A': return Bytes(16, 0);
    case 'E': return Bytes(6, 0);
    case 'e': return Bytes(8, 0);
    // All zeros would not do here: a latitude of 0 lies far past 90 degrees. 0x80000000 is the
    // equator and the prime meridian, and 0x00989680 is 10,000,000 cm, an altitude of 0 m.
    case 'L': return Hex("00 12 16 13 80000000 80000000 00989680");
    // Fields of these kinds are satisfied by no bytes at all.
    case 'Q':
    case 'M':
    case 'P': return Bytes{};
    // A letter that is new to the record types fails the test here until it gets a case of its
    // own, instead of passing as empty RDATA.
    default: ADD_FAILURE() << "no field of kind " << kind; return Bytes{};
    }
}

// Every row of the record types that gives fields is written in them, not
// in the generic form, for RDATA made of each field's least.
TEST(RdataText, EveryLayoutReads) {
    for (const RecordType& row : kRecordTypes) {
        Bytes rdata;
        // Walks the Fields string one letter at a time, in order, and joins the least bytes of
        // each. A type without fields ends up with empty RDATA.
        for (const char* kind = row.Fields; *kind != '\0'; ++kind) rdata = Cat({rdata, LeastField(*kind)});
        const std::string text = Shown(row.Number, rdata);
        // rfind with position 0 asks whether the text starts with "\# ". The comparison works both
        // ways: a row with fields must not fall back to the generic form, and a row without any
        // must use it.
        EXPECT_EQ(text.rfind("\\# ", 0) == 0, *row.Fields == '\0') << row.Mnemonic << ": " << text;
    }
}

TEST(RdataText, Names) {
    test::Message m = test::ExampleReply();
    // A CNAME whose target has every kind of escape (a zone file's special
    // bytes in its second label), then a PTR whose target points into that
    // RDATA, behind its first label.
    const std::size_t first =
        m.Rr(test::kQnamePtr, 5, Cat({Hex("06 612e625c20ff"), Hex("06 2228293b4024"), test::kQnamePtr}));
    // The first label of the CNAME's target takes 7 bytes, its length and 6 characters, so first +
    // 7 is the length byte of the second. Reading this target follows two pointers, one into that
    // RDATA and from there one to offset 12.
    const std::size_t second = m.Rr(test::kQnamePtr, 12, Cat({Hex("03 777777"), Ptr(first + 7)}));
    const std::size_t root = m.Rr(test::kQnamePtr, 39, Name(""));
    // Ahead of the RDATA come 12 bytes: the owner's pointer (2), type (2), class (2), TTL (4) and
    // RDLENGTH (2). The present size plus 12 is therefore where this RDATA will start, which makes
    // the pointer aim at itself.
    const std::size_t loop = m.Rr(test::kQnamePtr, 2, Ptr(m.bytes.size() + 12));
    // Steps back from the RDATA over the 10 fixed bytes and the 2 of the owner's pointer.
    const std::size_t ownerOfSecond = second - 10 - 2;

    // Outside quotes more bytes need escapes than in a character-string: a dot inside a label,
    // parentheses, semicolon, at sign and dollar get a backslash, and a blank becomes \032. The
    // dots between labels stay bare.
    const struct {
        std::size_t at;
        std::uint16_t type;
        const char* text;
    } rows[] = {
        {first, 5, R"(a\.b\\\032\255.\"\(\)\;\@\$.example.com.)"},
        {second, 12, R"(www.\"\(\)\;\@\$.example.com.)"},
        {root, 39, "."},
    };
    for (const auto& row : rows) {
        std::string out;
        // RDLENGTH stands in the 2 bytes right before the RDATA, high byte first.
        const auto length = static_cast<std::uint16_t>(m.bytes[row.at - 2] << 8 | m.bytes[row.at - 1]);
        ASSERT_TRUE(AppendRdataText(m.bytes, row.at, length, row.type, out));
        EXPECT_EQ(out, row.text);
    }
    // A pointer to itself.
    std::string out;
    // Reading must come to an end on the loop and still succeed, with the pointer's two bytes in
    // the generic form, since the RDATA itself lies inside the message.
    ASSERT_TRUE(AppendRdataText(m.bytes, loop, 2, 2, out));
    EXPECT_EQ(out, Generic(Ptr(loop)));

    std::string owner = "x ";
    // Offset 12 holds the name spelled out and ownerOfSecond a pointer to it; both must give the
    // same text. The calls add no separator, so the two names run together behind "x ".
    EXPECT_TRUE(AppendOwnerName(m.bytes, 12, owner));
    EXPECT_TRUE(AppendOwnerName(m.bytes, ownerOfSecond, owner));
    EXPECT_EQ(owner, "x example.com.example.com.");
    // A broken owner, one past the message and RDATA past the message: nothing.
    EXPECT_FALSE(AppendOwnerName(m.bytes, loop, owner));
    // The size is the first offset past the message, so there is not even a length byte to read.
    EXPECT_FALSE(AppendOwnerName(m.bytes, m.bytes.size(), owner));
    // The RDATA starts at the last byte and claims two, so it ends one byte outside.
    EXPECT_FALSE(AppendRdataText(m.bytes, m.bytes.size() - 1, 2, 1, owner));
    // A length of 0 does not excuse a start beyond the end.
    EXPECT_FALSE(AppendRdataText(m.bytes, m.bytes.size() + 1, 0, 1, owner));
    // Each failed call must leave the caller's text as it was, with no partial name or blank
    // added.
    EXPECT_EQ(owner, "x example.com.example.com.");
}

}  // namespace
}  // namespace querka
