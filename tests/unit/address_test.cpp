// Addresses as the user types them and as the program shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "net/address.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using test::Ip;

TEST(ParseDottedAddress, AcceptsOnlyAStrictDottedQuad) {
    struct Row {
        const char* text;
        bool ok;
        std::uint32_t address;
    };
    const Row rows[] = {
        {"192.168.1.1", true, Ip(192, 168, 1, 1)},
        {"127.000.000.001", true, Ip(127, 0, 0, 1)},
        {"0192.0168.0001.0001", true, Ip(192, 168, 1, 1)},  // leading zeros are decimal
        {"010.0.0.8", true, Ip(10, 0, 0, 8)},
        {"1.2.3.4.", true, Ip(1, 2, 3, 4)},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"0.0.0.0", true, 0},
        {"192.168.000.00000001", true, Ip(192, 168, 0, 1)},
        {"300.1.2.3", false, 0},
        {"1.2.3.256", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.4..", false, 0},
        {"1..2.3", false, 0},
        {"10.0.1", false, 0},
        {"10", false, 0},
        {"8.8.8.8:53", false, 0},
        {"2001:db8::1", false, 0},
        {"8x", false, 0},
        {".1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"99999999999999999999.1.1.1", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::uint32_t address = 0x5A5A5A5A;
        EXPECT_EQ(net::ParseDottedAddress(row.text, &address), row.ok);
        EXPECT_EQ(address, row.ok ? row.address : 0x5A5A5A5A);
    }
}

// Each text as the user may type it, and the address read from it as the
// program shows it: the system's short form, zone included.
TEST(ParseAddress, TakesADottedQuadOrAnIPv6FormAndNothingElse) {
    using net::AddressFamily;
    const std::string longZone = "fe80::1%" + std::string(60, '0') + "1";
    struct Row {
        std::string text;
        AddressFamily family;  // None: refused
        const char* shown;
        std::uint32_t scope;
    };
    const Row rows[] = {
        {"192.0.2.53", AddressFamily::IPv4, "192.0.2.53", 0},
        {"0192.0.2.053.", AddressFamily::IPv4, "192.0.2.53", 0},
        {"::1", AddressFamily::IPv6, "::1", 0},
        {"0:0:0:0:0:0:0:1", AddressFamily::IPv6, "::1", 0},
        {"2001:DB8:0000:0000:0000:0000:0000:0053", AddressFamily::IPv6, "2001:db8::53", 0},
        {"2001:db8:0:0:1:0:0:1", AddressFamily::IPv6, "2001:db8::1:0:0:1", 0},  // the first run of zeros
        {"::", AddressFamily::IPv6, "::", 0},
        {"::ffff:192.0.2.53", AddressFamily::IPv6, "::ffff:192.0.2.53", 0},
        // A link-local address with its zone, by number or by name: the
        // loopback is interface 1.
        {"fe80::1%1", AddressFamily::IPv6, "fe80::1%lo", 1},
        {"fe80::1%lo", AddressFamily::IPv6, "fe80::1%lo", 1},
        // Other IPv4 forms, which the system would take, are no address.
        {"10.1", AddressFamily::None, "", 0},
        {"2130706433", AddressFamily::None, "", 0},
        {"0x7f.0.0.1", AddressFamily::None, "", 0},
        {"300.1.2.3", AddressFamily::None, "", 0},
        {"2001:db8::1::2", AddressFamily::None, "", 0},
        {"1:2:3:4:5:6:7:8:9", AddressFamily::None, "", 0},
        {"2001:db8::g", AddressFamily::None, "", 0},
        {"12345::1", AddressFamily::None, "", 0},
        {"[::1]", AddressFamily::None, "", 0},
        {"[::1]:53", AddressFamily::None, "", 0},
        {"::1 ", AddressFamily::None, "", 0},
        {" ::1", AddressFamily::None, "", 0},
        {std::string("::1\0x", 5), AddressFamily::None, "", 0},
        {"fe80::1%", AddressFamily::None, "", 0},
        {"fe80::1%nosuch0", AddressFamily::None, "", 0},
        {longZone, AddressFamily::None, "", 0},  // longer than any address's text
        {"dns.example", AddressFamily::None, "", 0},
        {"", AddressFamily::None, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        net::Address address;
        address.ScopeId = 77;
        EXPECT_EQ(net::ParseAddress(row.text, &address), row.family != AddressFamily::None);
        EXPECT_EQ(address.Family, row.family);
        if (row.family == AddressFamily::None) continue;
        EXPECT_EQ(address.ScopeId, row.scope);
        char shown[net::kAddressTextSize];
        EXPECT_EQ(net::FormatAddress(address, shown, sizeof shown), std::strlen(row.shown));
        EXPECT_STREQ(shown, row.shown);
    }
}

TEST(FormatAddress, NoAddressOrNoRoomIsTheEmptyText) {
    char shown[net::kAddressTextSize] = "x";
    EXPECT_EQ(net::FormatAddress(net::Address{}, shown, sizeof shown), 0u);
    EXPECT_STREQ(shown, "");
    net::Address address;
    ASSERT_TRUE(net::ParseAddress("2001:db8::53", &address));
    char small[8] = "x";
    EXPECT_EQ(net::FormatAddress(address, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(net::FormatAddress(net::IPv4Address(Ip(192, 0, 2, 53)), shown, sizeof shown), 10u);
    EXPECT_STREQ(shown, "192.0.2.53");
}

}  // namespace
}  // namespace querka
