// The reply reader's texts: numbers at the edges of their width, and the
// Expires text when TTLs come back and when the time zone changes between
// readings.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "lookup/lookup_state.h"
#include "dns/reply_reader.h"
#include "lookup/show_reply.h"
#include "lookup/text_panel.h"
#include "support/dns_message.h"
#include "support/local_time.h"

namespace querka {
namespace {

using namespace test;

// "x" then the pointer to example.com: the RDATA of an NS record, or of an
// MX record behind its preference.
const Bytes kXName = Cat({Label(1, 'x'), kQnamePtr});

void Read(TextPanel& panel, const Message& m, const net::Address& server = net::IPv4Address(0xC0000235)) {
    ShowReply(panel, server, m.bytes, kTypeA);
}

TEST(ReplyReaderText, NumbersAtTheEdgesOfTheirWidth) {
    Message m = ExampleReply();
    m.Rr(kQnamePtr, rr::A, {0, 9, 10, 99});
    m.Rr(kQnamePtr, rr::A, {100, 199, 200, 255});
    // What Rr returns here goes to Ptr below, which makes x.example.com, the name in this record's
    // RDATA, the owner of the glue address.
    const std::size_t ns = m.Rr(kQnamePtr, rr::NS, kXName);
    m.Rr(Ptr(ns), rr::A, {255, 10, 9, 0});  // the glue
    // The values sit on both sides of a change in the number of digits (9 and 10, 99 and 100, 9999
    // and 10000) and of the low byte's end (255 and 256), up to the 16-bit maximum. With its two
    // bytes swapped, 256 would read as 1.
    for (unsigned preference : {0u, 9u, 10u, 99u, 100u, 255u, 256u, 9999u, 10000u, 65535u}) {
        m.Rr(kQnamePtr, rr::MX, Mx(static_cast<std::uint16_t>(preference), kXName));
    }
    TextPanel panel;
    Read(panel, m);
    // The glue address belongs to x.example.com, so it must show behind the name server and not
    // among these.
    EXPECT_EQ(panel.Entries(IpAddressesList), (std::vector<std::string>{"0.9.10.99", "100.199.200.255"}));
    EXPECT_EQ(panel.Entries(NameServersList), (std::vector<std::string>{"x.example.com (255.10.9.0)"}));
    std::vector<std::string> exchangers;
    for (const char* p : {"0", "9", "10", "99", "100", "255", "256", "9999", "10000", "65535"}) {
        exchangers.push_back(std::string("x.example.com (Preference ") + p + ")");
    }
    // One entry per record, in message order, even though all ten name the same host. Its glue
    // address is not added here as it is for the name server.
    EXPECT_EQ(panel.Entries(MxServersList), exchangers);

    // An IPv6 server in the system's short form, whatever form it was typed in.
    const struct {
        const char* server;
        const char* status;
    } servers[] = {
        {"0.0.0.0", "Results From 0.0.0.0"},
        {"0.9.10.99", "Results From 0.9.10.99"},
        {"100.199.200.255", "Results From 100.199.200.255"},
        {"255.255.255.255", "Results From 255.255.255.255"},
        {"2001:0DB8:0000:0000:0000:0000:0000:0053", "Results From 2001:db8::53"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "Results From ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"::ffff:192.0.2.53", "Results From ::ffff:192.0.2.53"},
    };
    // The panel still holds the earlier readings, so each row also checks that the new status
    // replaces the old one.
    for (const auto& row : servers) {
        SCOPED_TRACE(row.server);
        net::Address server;
        ASSERT_TRUE(net::ParseAddress(row.server, &server));
        Read(panel, ExampleReply(), server);
        EXPECT_EQ(panel.Status, row.status);
    }
}

using ExpiresTextTest = TimeZoneTest;

TEST_F(ExpiresTextTest, LastAddressWinsWhenTtlsComeBack) {
    Message m = ExampleReply();
    m.Rr(kQnamePtr, rr::A, {192, 0, 2, 1}, 60);
    m.Rr(kQnamePtr, rr::A, {192, 0, 2, 2}, 7200);
    // The TTL of 60 returns after 7200. If this record were passed over because its TTL had been
    // seen before, the text would stay at two hours.
    m.Rr(kQnamePtr, rr::A, {192, 0, 2, 3}, 60);
    TextPanel panel;
    // The reading takes its own time somewhere between these two calls, so the check is given both
    // ends in case the second changes meanwhile.
    const std::time_t before = std::time(nullptr);
    Read(panel, m);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 60));
}

TEST_F(ExpiresTextTest, EachReadingFollowsTheZoneOfItsTime) {
    Message m = ExampleReply();
    m.Rr(kQnamePtr, rr::A, {192, 0, 2, 1}, 86400);
    TextPanel panel;
    // A POSIX TZ string counts hours west of Greenwich as positive, so "<-03>3" goes with an
    // offset of -3 * 3600 = -10800 seconds.
    const Zone zones[] = {kPlus0530, {"<-03>3", -3 * 3600}, {"UTC0", 0}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        // The zone changes within one process and before each reading. A zone kept from the first
        // reading would put the later texts hours off.
        UseZone(zone);
        const std::time_t before = std::time(nullptr);
        Read(panel, m);
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 86400));
    }
}

}  // namespace
}  // namespace querka
