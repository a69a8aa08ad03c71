// Addresses as the user types them.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace querka
