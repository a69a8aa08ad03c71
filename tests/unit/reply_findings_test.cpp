// What the reply reader finds in a reply, as typed findings, and how the
// formatter turns findings into the window's texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "dns/reply_reader.h"
#include "lookup/result_format.h"
#include "lookup/text_panel.h"
#include "dns/wire.h"
#include "support/dns_message.h"
#include "support/local_time.h"

namespace querka {
namespace {

using namespace test;

std::string AddressText(const net::Address& address) {
    char text[net::kAddressTextSize];
    net::FormatAddress(address, text, sizeof text);
    return text;
}

// Each finding as one line: "A 2001:db8::1 ttl 60", "NS ns1.example.com
// [192.0.2.1 fd00::1]", "MX mail.example.com 10", "CNAME www.example.net",
// "MBOX admin@example.com", "PTR host.example.com ttl 60".
struct Recorder : FindingSink {
    std::vector<std::string> lines;
    void Found(const Finding& f) override {
        switch (f.Kind) {
        case FindingKind::Address:
            lines.push_back("A " + AddressText(f.Address) + " ttl " + std::to_string(f.Ttl));
            break;
        case FindingKind::NameServer: {
            std::string line = "NS " + std::string(f.Name) + " [";
            for (std::size_t i = 0; i < f.Glue.size(); ++i) {
                line += (i ? " " : "") + AddressText(f.Glue[i]);
            }
            lines.push_back(line + "]");
            break;
        }
        case FindingKind::MailExchanger:
            lines.push_back("MX " + std::string(f.Name) + " " + std::to_string(f.Preference));
            break;
        case FindingKind::Alias: lines.push_back("CNAME " + std::string(f.Name)); break;
        case FindingKind::Mailbox: lines.push_back("MBOX " + std::string(f.Name)); break;
        case FindingKind::HostName:
            lines.push_back("PTR " + std::string(f.Name) + " ttl " + std::to_string(f.Ttl));
            break;
        }
    }
};

std::vector<std::string> Findings(const Bytes& reply, std::uint16_t queryType) {
    Recorder recorder;
    ReadReply(reply, queryType, recorder);
    return recorder.lines;
}

Bytes V6(std::initializer_list<std::uint8_t> head, std::uint8_t last) {
    Bytes bytes(head);
    bytes.resize(15, 0);
    bytes.push_back(last);
    return bytes;
}

const Bytes kDb8_1 = V6({0x20, 0x01, 0x0d, 0xb8}, 1);  // 2001:db8::1
const Bytes kFd53 = V6({0xfd, 0x00, 0, 0x53}, 0x11);   // fd00:53::11

// The reply to the query of `type` for example.com, up to its question.
Message ReplyTo(std::uint16_t type) { return {Cat({Header(0x1234, 0x8180), Question("example.com", type)})}; }

struct Case {
    const char* what;
    Bytes reply;
    std::uint16_t queryType;
    std::vector<std::string> found;
};

TEST(ReplyFindings, Table) {
    std::vector<Case> cases;
    {
        Message r = ReplyTo(kTypeAAAA);
        r.Rr(kQnamePtr, kTypeAAAA, kDb8_1, 300);
        r.Rr(Name("EXAMPLE.com"), kTypeAAAA, kFd53, 60);  // the asked name in other letters
        cases.push_back({"AAAA of the asked name, in the server's order",
                         r.bytes,
                         kTypeAAAA,
                         {"A 2001:db8::1 ttl 300", "A fd00:53::11 ttl 60"}});
    }
    {
        Message r = ReplyTo(kTypeAAAA);
        r.Rr(kQnamePtr, kTypeCNAME, Name("www.example.net"));
        r.Rr(Name("www.example.net"), kTypeAAAA, kDb8_1);
        r.Rr(Name("other.example.net"), kTypeAAAA, kFd53);  // another name: passed over
        r.Rr(kQnamePtr, kTypeA, {192, 0, 2, 1});            // not asked for here
        cases.push_back(
            {"AAAA of an alias; the alias itself is not found again", r.bytes, kTypeAAAA, {"A 2001:db8::1 ttl 3600"}});
    }
    {
        Message r = ReplyTo(kTypeAAAA);
        r.Rr(kQnamePtr, kTypeAAAA, Bytes(kDb8_1.begin(), kDb8_1.end() - 1));  // 15 bytes
        r.Rr(kQnamePtr, kTypeAAAA, Cat({kDb8_1, {0}}));                       // 17 bytes
        r.Rr(kQnamePtr, kTypeAAAA, kFd53);
        cases.push_back({"AAAA with RDLENGTH 15 or 17 is passed over", r.bytes, kTypeAAAA, {"A fd00:53::11 ttl 3600"}});
    }
    {
        Message r = ReplyTo(kTypeAAAA);
        r.Rr(kQnamePtr, kTypeNS, Name("ns1.example.com"));
        r.Rr(kQnamePtr, kTypeMX, Mx(10, Name("mail.example.com")));
        r.Rr(kQnamePtr, kTypeSOA, Soa(Name("ns1.example.com"), Name("admin.example.com")));
        r.Rr(kQnamePtr, kTypeAAAA, kDb8_1, 0x80000000u);  // top bit set: counts as 0
        cases.push_back({"the AAAA reply: NS, MX and SOA passed over", r.bytes, kTypeAAAA, {"A 2001:db8::1 ttl 0"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        r.Rr(kQnamePtr, kTypeAAAA, kDb8_1);  // not a server's: not listed from this reply
        r.Rr(kQnamePtr, kTypeNS, Name("ns1.example.com"));
        r.Rr(kQnamePtr, kTypeNS, Name("ns2.example.com"));
        r.Rr(kQnamePtr, kTypeNS, Name("ns3.example.com"));
        r.Rr(Name("ns1.example.com"), kTypeAAAA, kFd53);          // IPv6 before IPv4:
        r.Rr(Name("ns1.example.com"), kTypeA, {127, 53, 0, 11});  // still shown IPv4 first
        r.Rr(Name("ns1.example.com"), kTypeAAAA, kDb8_1);         // a second: passed over
        r.Rr(Name("ns2.example.com"), kTypeAAAA, kDb8_1);
        cases.push_back({"glue of both families, of one, of none",
                         r.bytes,
                         kTypeA,
                         {"NS ns1.example.com [127.53.0.11 fd00:53::11]", "NS ns2.example.com [2001:db8::1]",
                          "NS ns3.example.com []"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        r.Rr(Name("ns1.example.com"), kTypeAAAA, kFd53);  // before its NS record
        r.Rr(Name("ns1.example.com"), kTypeA, {127, 53, 0, 11});
        r.Rr(kQnamePtr, kTypeNS, Name("ns1.example.com"));
        cases.push_back({"glue before its NS record is not the server's", r.bytes, kTypeA, {"NS ns1.example.com []"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        std::vector<std::string> found;
        for (int i = 0; i < 18; ++i) {
            const std::string server = "ns" + std::to_string(i) + ".example.com";
            r.Rr(kQnamePtr, kTypeNS, Name(server));
        }
        for (int i = 0; i < 18; ++i) {
            const std::string server = "ns" + std::to_string(i) + ".example.com";
            r.Rr(Name(server), kTypeAAAA, V6({0xfd}, static_cast<std::uint8_t>(i)));
            // The first two were found, without glue, when the 17th and 18th came.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%x", i);
            found.push_back("NS " + server + (i < 2 ? " []" : std::string(" [fd00::") + hex + "]"));
        }
        cases.push_back({"more than 16 servers", r.bytes, kTypeA, found});
    }
    {
        // The root's SOA, owned by the root name, behind an OPT record of the
        // root (TYPE 41): both are read, as the header counts them.
        Message r = {Cat({Header(0x1234, 0x8180), Question("", kTypeMX)})};
        r.Rr(Name(""), 41, {});
        r.Rr(Name(""), kTypeSOA, Soa(Name("a.root-servers.example"), Name("nstld.example")));
        cases.push_back({"root-owned records read by the counts", r.bytes, kTypeMX, {"MBOX nstld@example"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        r.Rr(kQnamePtr, kTypeA, {192, 0, 2, 1});
        r.Raw(Record(kQnamePtr, kTypeA, {192, 0, 2, 2}));  // behind the counted records
        cases.push_back({"bytes behind the counted records are not read", r.bytes, kTypeA, {"A 192.0.2.1 ttl 3600"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        r.Rr(kQnamePtr, kTypeA, {192, 0, 2, 1});
        r.bytes[7] = 3;  // three counted, one there
        cases.push_back({"counts beyond the received bytes end the walk", r.bytes, kTypeA, {"A 192.0.2.1 ttl 3600"}});
    }
    {
        // Two questions counted: the records stand behind both.
        Message r = {
            Cat({Header(0x1234, 0x8180, 2), Question("example.com", kTypeA), Question("other.example", kTypeA)})};
        r.Rr(kQnamePtr, kTypeA, {192, 0, 2, 1});
        cases.push_back({"every counted question stepped over", r.bytes, kTypeA, {"A 192.0.2.1 ttl 3600"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Findings(c.reply, c.queryType), c.found);
    }
}

// The reply to a reverse lookup's PTR query: the host names of the asked
// reverse name or of an alias of it (a CNAME into a sub-block, RFC 2317),
// the zone's servers with their glue, its mailbox; addresses of the asked
// name and mail exchangers are not what a reverse lookup shows.
TEST(ReplyFindings, ReverseLookupTable) {
    const auto replyTo = [] {
        return Message{Cat({Header(0x1234, 0x8180), Question("1.2.0.192.in-addr.arpa", kTypePTR)})};
    };
    std::vector<Case> cases;
    {
        Message r = replyTo();
        r.Rr(kQnamePtr, kTypePTR, Name("one.example.com"), 60);
        r.Rr(Name("1.2.0.192.IN-ADDR.arpa"), kTypePTR, Name("two.example.com"), 0x80000000u);
        r.Rr(Name("2.2.0.192.in-addr.arpa"), kTypePTR, Name("other.example.com"));  // another address
        cases.push_back({"two host names, in the server's order; another address's passed over",
                         r.bytes,
                         kTypePTR,
                         {"PTR one.example.com ttl 60", "PTR two.example.com ttl 0"}});
    }
    {
        Message r = replyTo();
        r.Rr(kQnamePtr, kTypeCNAME, Name("1.0-63.2.0.192.in-addr.arpa"));
        r.Rr(Name("1.0-63.2.0.192.in-addr.arpa"), kTypePTR, Name("host.example.com"), 300);
        r.Rr(Name("0-63.2.0.192.in-addr.arpa"), kTypeNS, Name("ns1.example.com"));
        r.Rr(Name("ns1.example.com"), kTypeA, {127, 53, 0, 11});
        r.Rr(Name("ns1.example.com"), kTypeAAAA, kFd53);
        r.Rr(Name("0-63.2.0.192.in-addr.arpa"), kTypeSOA, Soa(Name("ns1.example.com"), Name("admin.example.com")));
        cases.push_back({"classless delegation: the alias's host name, its servers and mailbox",
                         r.bytes,
                         kTypePTR,
                         // A server waits for its addresses until the walk ends.
                         {"CNAME 1.0-63.2.0.192.in-addr.arpa", "PTR host.example.com ttl 300", "MBOX admin@example.com",
                          "NS ns1.example.com [127.53.0.11 fd00:53::11]"}});
    }
    {
        Message r = replyTo();
        r.Rr(kQnamePtr, kTypeA, {192, 0, 2, 1});
        r.Rr(kQnamePtr, kTypeAAAA, kDb8_1);
        r.Rr(kQnamePtr, kTypeMX, Mx(10, Name("mail.example.com")));
        r.Rr(kQnamePtr, kTypePTR, Cat({Label(3, 'h'), {0xC0}}));  // a pointer cut short
        r.Rr(kQnamePtr, kTypePTR, Name("host.example.com"));
        cases.push_back({"addresses, exchangers and an unsound target passed over",
                         r.bytes,
                         kTypePTR,
                         {"PTR host.example.com ttl 3600"}});
    }
    {
        Message r = ReplyTo(kTypeA);
        r.Rr(kQnamePtr, kTypePTR, Name("host.example.com"));
        cases.push_back({"PTR records in a forward reply are passed over", r.bytes, kTypeA, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Findings(c.reply, c.queryType), c.found);
    }
}

// The formatter: each kind of finding as the window shows it.
TEST(ShowFinding, Texts) {
    net::Address v4 = net::IPv4Address(0x7F35000B);  // 127.53.0.11
    net::Address v6;
    ASSERT_TRUE(net::ParseAddress("fd00:53::11", &v6));
    const net::Address both[] = {v4, v6};

    TextPanel panel;
    Finding f;
    f.Kind = FindingKind::Address;
    f.Address = v4;
    panel.Found(f);
    f.Address = v6;
    panel.Found(f);
    f = {};
    f.Kind = FindingKind::MailExchanger;
    f.Name = "";
    f.Preference = 65535;
    panel.Found(f);
    f.Kind = FindingKind::NameServer;
    f.Name = "ns1.querka.test";
    f.Glue = both;
    panel.Found(f);
    f.Name = "ns2.querka.test";
    f.Glue = std::span(both + 1, 1);
    panel.Found(f);
    f.Name = "ns3.querka.test";
    f.Glue = {};
    panel.Found(f);
    f.Kind = FindingKind::Alias;
    f.Name = "www.querka.test";
    panel.Found(f);
    f.Kind = FindingKind::Mailbox;
    f.Name = "hostmaster@querka.test";
    panel.Found(f);

    EXPECT_EQ(panel.IpAddresses, "127.53.0.11\r\nfd00:53::11");
    EXPECT_EQ(panel.MxServers, " (Preference 65535)");
    EXPECT_EQ(panel.NameServers,
              "ns1.querka.test (127.53.0.11, fd00:53::11)\r\nns2.querka.test (fd00:53::11)\r\n"
              "ns3.querka.test");
    EXPECT_EQ(panel.AliasNames, "www.querka.test");
    EXPECT_EQ(panel.NsAdmin, "hostmaster@querka.test");
}

// Expires follows the last address shown, of either family: here the IPv6
// one, whose TTL is the shorter; a clock that cannot be read empties it.
class ExpiresOfEitherFamily : public TimeZoneTest {};

TEST_F(ExpiresOfEitherFamily, FollowsTheLastAddress) {
    TextPanel panel;
    Finding f;
    f.Kind = FindingKind::Address;
    f.Address = net::IPv4Address(0xC0000201);
    f.Ttl = 86400;
    panel.Found(f);
    ASSERT_TRUE(net::ParseAddress("2001:db8::1", &f.Address));
    f.Ttl = 60;
    const std::time_t before = std::time(nullptr);
    panel.Found(f);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 60));
    ShowFinding(f, -1, panel);
    EXPECT_EQ(panel.Expires, "");
    EXPECT_EQ(panel.Entries(IpAddressesList).size(), 3u);

    // A host name is listed where the addresses are, and Expires follows it.
    TextPanel reverse;
    Finding host;
    host.Kind = FindingKind::HostName;
    host.Name = "host.querka.test";
    host.Ttl = 600;
    reverse.Found(host);
    host.Name = "other.querka.test";
    host.Ttl = 120;
    const std::time_t first = std::time(nullptr);
    reverse.Found(host);
    EXPECT_EQ(reverse.IpAddresses, "host.querka.test\r\nother.querka.test");
    EXPECT_TRUE(ExpiresWithin(reverse.Expires, first, std::time(nullptr), 120));
}

}  // namespace
}  // namespace querka
