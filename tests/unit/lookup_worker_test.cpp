// The worker's steps: the server text, the reply match, the header it
// judges a reply by, the resend times and a failing socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dns/query.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/text_panel.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using test::Bytes;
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
