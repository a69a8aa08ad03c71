// The reply reader: what a reply shows, and how every walk over a broken or
// cut-off reply ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/lookup_state.h"
#include "dns/reply_reader.h"
#include "lookup/show_reply.h"
#include "dns/wire.h"
#include "lookup/text_panel.h"
#include "support/dns_message.h"
#include "support/local_time.h"
#include "support/reply_seed.h"

namespace querka {
namespace {

using namespace test;

// What a reply showed, besides the status line.
struct Shown {
    std::vector<std::string> ip, ns, alias, mx;
    std::string admin;
    bool expires = false;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    auto list = [os](const char* name, const std::vector<std::string>& v) {
        *os << name << "{";
        for (const auto& e : v) *os << "\"" << e << "\" ";
        *os << "} ";
    };
    list("ip", s.ip);
    list("ns", s.ns);
    list("alias", s.alias);
    list("mx", s.mx);
    *os << "admin \"" << s.admin << "\" expires " << s.expires;
}

// A record that the reader would list as 10.10.10.10 if it read past the
// received bytes; fills the buffer behind every reply.
const Bytes kBait = Record(kQnamePtr, rr::A, {10, 10, 10, 10}, 60);

// The in-memory panel, counting the replies that the reader ended.
struct CountingPanel : TextPanel {
    int repliesRead = 0;
    void ReplyRead() override { ++repliesRead; }
};

// A reader with its own receive buffer and panel.
struct Reading {
    PacketBuffer packet{};
    CountingPanel panel;

    // Reads the first `length` bytes of `reply` as received (all when npos);
    // the rest of `reply`, then bait, stands behind them in the buffer.
    void Read(const Bytes& reply, std::uint16_t queryType = kTypeA, std::size_t length = std::string::npos) {
        ASSERT_LE(reply.size(), kMaxMessageSize);
        for (std::size_t i = 0; i < kMaxMessageSize; ++i) packet[i] = kBait[i % kBait.size()];
        std::copy(reply.begin(), reply.end(), packet.begin());
        const int before = panel.repliesRead;
        ShowReply(panel, net::IPv4Address(0xC0000235),  // 192.0.2.53
                  std::span(packet.data(), std::min(length, reply.size())), queryType);
        EXPECT_EQ(panel.Status, "Results From 192.0.2.53");
        // Every reply is ended, also one whose walk stopped early.
        EXPECT_EQ(panel.repliesRead, before + 1) << "the reply was not ended with ReplyRead";
    }

    Shown Result() const {
        return {panel.Entries(IpAddressesList),
                panel.Entries(NameServersList),
                panel.Entries(AliasNamesList),
                panel.Entries(MxServersList),
                panel.NsAdmin,
                !panel.Expires.empty()};
    }
};

// Every reader test runs in a fixed time zone.
class ReaderTest : public TimeZoneTest, public Reading {};
using ExpiresTest = ReaderTest;

// The reply to the A query for example.com: an address, a name server and
// the name server's address, which the owner pointer C0 39 ties to it.
const Bytes kAReply = {
    0x12, 0x34, 0x81, 0x80, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,  // 0: header
    0x07, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x03, 0x63, 0x6F, 0x6D,
    0x00, 0x00, 0x01, 0x00, 0x01,  // 12: question
    0xC0, 0x0C, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x0E, 0x10, 0x00, 0x04,
    0xC0, 0x00, 0x02, 0x0A,  // 29: A 192.0.2.10
    0xC0, 0x0C, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x51, 0x80, 0x00, 0x06,
    0x03, 0x6E, 0x73, 0x31, 0xC0, 0x0C,  // 45: NS, RDATA at 57 (0x39)
    0xC0, 0x39, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x51, 0x80, 0x00, 0x04,
    0xC6, 0x33, 0x64, 0x05,  // 63: glue, TYPE at 65
};

TEST_F(ReaderTest, AReplyWithGlue) {
    const std::time_t before = std::time(nullptr);
    Read(kAReply);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(Result(), (Shown{{"192.0.2.10"}, {"ns1.example.com (198.51.100.5)"}, {}, {}, "", true}));
    EXPECT_TRUE(std::equal(kAReply.begin(), kAReply.end(), packet.begin())) << "the reply is left as it came";
    // Expires is the listed address's hour, not the claimed glue's day.
    EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 3600));
}

TEST_F(ReaderTest, MxReplyShowsOnlyTheExchanger) {
    Message r = ExampleReply();
    // RDATA at 41: the preference, then the exchange's name at 43.
    r.Rr(kQnamePtr, rr::MX, {0x00, 0x0A, 0x04, 'm', 'a', 'i', 'l', 0xC0, 0x0C});
    r.Rr(Ptr(43), rr::A, {192, 0, 2, 25});  // the exchanger's address: not listed
    ASSERT_EQ(r.bytes.size(), 66u);
    Read(r.bytes, kTypeMX);
    EXPECT_EQ(Result(), (Shown{{}, {}, {}, {"mail.example.com (Preference 10)"}, "", false}));
}

TEST_F(ReaderTest, SoaReplyShowsTheMailbox) {
    Message r = ExampleReply();
    const Bytes mname = {0x03, 0x6E, 0x73, 0x31, 0xC0, 0x0C};
    const Bytes rname = {0x0A, 0x68, 0x6F, 0x73, 0x74, 0x6D, 0x61, 0x73, 0x74, 0x65, 0x72, 0xC0, 0x0C};
    const std::size_t rdata = r.Rr(kQnamePtr, rr::SOA, Soa(mname, rname));
    ASSERT_EQ(rdata, 41u);
    ASSERT_EQ(r.bytes.size() - rdata, 39u);
    Read(r.bytes, kTypeMX);
    EXPECT_EQ(panel.NsAdmin, "hostmaster@example.com");
}

TEST_F(ReaderTest, BothRepliesOfOneLookupShareTheLists) {
    Message first = ExampleReply();
    first.Rr(kQnamePtr, rr::MX, Mx(20, Name("backup.example.net")));
    first.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
    Read(first.bytes, kTypeA);
    Message second = ExampleReply();
    second.Rr(kQnamePtr, rr::MX, Mx(10, Name("mail.example.net")));
    Read(second.bytes, kTypeMX);
    EXPECT_EQ(panel.MxServers, "backup.example.net (Preference 20)\r\nmail.example.net (Preference 10)");
    EXPECT_EQ(panel.IpAddresses, "192.0.2.1");
}

struct Row {
    const char* what;
    Bytes reply;
    std::uint16_t queryType;
    Shown shown;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reading bench;
        bench.Read(row.reply, row.queryType);
        EXPECT_EQ(bench.Result(), row.shown);
    }
}

TEST(ReplyReader, RecordsAsTheyCome) {
    std::vector<Row> rows;
    rows.push_back({"nothing behind the question", ExampleReply().bytes, kTypeA, {}});
    {
        Message r = ExampleReply();
        r.Rr(Name("example.com"), rr::A, {192, 0, 2, 1});
        r.Rr(Name("example.com"), rr::A, {192, 0, 2, 2});
        rows.push_back({"owners written out", r.bytes, kTypeA, {{"192.0.2.1", "192.0.2.2"}, {}, {}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        r.Rr(Name(""), rr::A, {192, 0, 2, 2});
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 3});
        rows.push_back({"a root owner is stepped over like any other",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.1", "192.0.2.3"}, {}, {}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::AAAA, Bytes(16, 0x20));
        r.Rr(kQnamePtr, rr::TXT, {5, 'h', 'e', 'l', 'l', 'o'});
        r.Rr(kQnamePtr, 0, {192, 0, 2, 9});
        r.Rr(kQnamePtr, rr::TXT, Bytes(300, 0));  // RDLENGTH over 255, all zero
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        rows.push_back(
            {"other types passed over, long RDATA honoured", r.bytes, kTypeA, {{"192.0.2.1"}, {}, {}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::TXT, Bytes(240, 'p'));
        const std::size_t ns = r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'n'), kQnamePtr}));
        EXPECT_GE(ns, 256u);
        r.Rr(Ptr(ns), rr::CNAME, Ptr(ns));
        r.Rr(Ptr(ns), rr::A, {198, 51, 100, 5});
        rows.push_back({"pointers to 256 and beyond",
                        r.bytes,
                        kTypeA,
                        {{}, {"nnn.example.com (198.51.100.5)"}, {"nnn.example.com"}, {}, "", false}});
    }
    {
        // A reply over TCP: a hundred addresses, then names and a glue
        // record whose pointers lead past the first 512 bytes.
        Message r = ExampleReply();
        std::vector<std::string> addresses;
        for (std::uint8_t i = 0; i < 100; ++i) {
            r.Rr(kQnamePtr, rr::A, {10, 0, 0, i});
            addresses.push_back("10.0.0." + std::to_string(i));
        }
        const std::size_t ns = r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'n'), kQnamePtr}));
        EXPECT_GE(ns, 1024u);
        r.Rr(kQnamePtr, rr::MX, Mx(5, Ptr(ns)));
        r.Rr(Ptr(ns), rr::A, {198, 51, 100, 5});
        rows.push_back(
            {"a message longer than 512 bytes",
             r.bytes,
             kTypeA,
             {addresses, {"nnn.example.com (198.51.100.5)"}, {}, {"nnn.example.com (Preference 5)"}, "", true}});
    }
    {
        Message r = ExampleReply();
        const std::size_t ns1 = r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'a'), kQnamePtr}));
        const std::size_t ns2 = r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'b'), kQnamePtr}));
        r.Rr(Ptr(ns1), rr::AAAA, Bytes(16, 1));       // its IPv6 address
        r.Rr(Ptr(ns1), rr::TXT, {3, 'a', 'b', 'c'});  // not an address, though four bytes long
        r.Rr(Ptr(ns2), rr::A, {198, 51, 100, 2});
        r.Rr(Ptr(ns1), rr::A, {198, 51, 100, 1});
        r.Rr(Ptr(ns1), rr::A, {198, 51, 100, 9});              // a second one: not the asked name
        r.Rr(Name("aaa.example.com"), rr::A, {192, 0, 2, 7});  // nor this, written out
        rows.push_back(
            {"name servers' addresses in any order",
             r.bytes,
             kTypeA,
             {{},
              {"aaa.example.com (198.51.100.1, 101:101:101:101:101:101:101:101)", "bbb.example.com (198.51.100.2)"},
              {},
              {},
              "",
              false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'a'), kQnamePtr}));
        rows.push_back(
            {"a name server without an address", r.bytes, kTypeA, {{}, {"aaa.example.com"}, {}, {}, "", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Name("www.example.net"));
        r.Rr(Name("www.example.net"), rr::A, {192, 0, 2, 80});
        rows.push_back(
            {"an alias shows its target", r.bytes, kTypeA, {{"192.0.2.80"}, {}, {"www.example.net"}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        const std::size_t ns = r.Rr(kQnamePtr, rr::NS, Cat({Label(3, 'a'), kQnamePtr}));
        r.Rr(Ptr(ns), rr::A, {198, 51, 100, 1});
        r.Rr(kQnamePtr, rr::CNAME, Name("www.example.net"));
        r.Rr(kQnamePtr, rr::MX, Mx(65535, Name("mx.example.com")));
        r.Rr(kQnamePtr, rr::MX, Mx(0, Name("")));
        r.Rr(kQnamePtr, rr::SOA, Soa(Name("ns.example.com"), Name("admin.example.com")));
        rows.push_back(
            {"the MX reply shows only exchangers and the mailbox",
             r.bytes,
             kTypeMX,
             {{}, {}, {}, {"mx.example.com (Preference 65535)", " (Preference 0)"}, "admin@example.com", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::SOA, Soa(Name("ns.example.com"), Name("first.example.com")));
        r.Rr(kQnamePtr, rr::SOA, 0, {});
        rows.push_back(
            {"SOA with RDLENGTH 0 leaves the mailbox", r.bytes, kTypeA, {{}, {}, {}, {}, "first@example.com", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::SOA, Soa(Name("ns.example.com"), Name("first.example.com")));
        r.Rr(kQnamePtr, rr::SOA, Soa(Name(""), Name("")));
        rows.push_back({"a root mailbox empties the field", r.bytes, kTypeA, {}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::SOA, Soa(kQnamePtr, Name("root")));
        rows.push_back({"a one-label mailbox", r.bytes, kTypeA, {{}, {}, {}, {}, "root", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::SOA,
             Soa(kQnamePtr, Cat({{8}, {'j', 'o', 'h', 'n', '.', 'd', 'o', 'e'}, {4, 'e', '.', 'x', '\\'}, kQnamePtr})));
        rows.push_back({"a dot in the mailbox's local part stays plain",
                        r.bytes,
                        kTypeA,
                        {{}, {}, {}, {}, "john.doe@e\\.x\\\\.example.com", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME,
             Cat({{4, 'a', '.', 'b', '\\'}, {3, ' ', 0x00, 0xFF}, {4, '!', '~', 0x7F, 0x20}, {2, '\r', '\n'}, {0}}));
        rows.push_back({"label bytes in their escaped form",
                        r.bytes,
                        kTypeA,
                        {{}, {}, {"a\\.b\\\\.\\032\\000\\255.!~\\127\\032.\\013\\010"}, {}, "", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Cat({{2, 0x00, 0xC0}, kQnamePtr}));
        r.Rr(Cat({{2, 0x00, 0xC0}, kQnamePtr}), rr::A, {192, 0, 2, 1});
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 2});
        rows.push_back({"owner label bytes 00 and C0 are label bytes",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.1", "192.0.2.2"}, {}, {"\\000\\192.example.com"}, {}, "", true}});
    }
    RunRows(rows);
}

// An address is listed only under the asked name or an alias met before it,
// and is a name server's address only when its owner is that server's name,
// however either name is written.
TEST(ReplyReader, AddressesUnderTheNameTheyBelongTo) {
    const Bytes ns1 = Cat({Label(3, 'n'), kQnamePtr});  // nnn.example.com
    std::vector<Row> rows;
    {
        Message r = ExampleReply();
        r.Rr(Name("EXAMPLE.Com"), rr::A, {192, 0, 2, 1});
        r.Rr(kQnamePtr, rr::NS, ns1);
        r.Rr(Name("NnN.eXample.COM"), rr::A, {198, 51, 100, 1});
        rows.push_back({"owners in another letter case",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.1"}, {"nnn.example.com (198.51.100.1)"}, {}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::NS, ns1);
        r.Rr(Name("nnn.example.com"), rr::A, {198, 51, 100, 1}, 0x7FFFFFFF);
        rows.push_back({"a name server's owner written out in full",
                        r.bytes,
                        kTypeA,
                        {{}, {"nnn.example.com (198.51.100.1)"}, {}, {}, "", false}});
    }
    {
        // The exchanger's name comes first; the name server and its address
        // record both point at that copy, not at each other.
        Message r = ExampleReply();
        const std::size_t exchange = r.Rr(kQnamePtr, rr::MX, Mx(10, ns1)) + 2;
        r.Rr(kQnamePtr, rr::NS, Ptr(exchange));
        r.Rr(Ptr(exchange), rr::A, {198, 51, 100, 1});
        r.Rr(Cat({Label(3, 'n'), Ptr(exchange + 4)}), rr::A, {198, 51, 100, 2});
        rows.push_back({"owners pointing at an earlier copy of the name",
                        r.bytes,
                        kTypeA,
                        {{}, {"nnn.example.com (198.51.100.1)"}, {}, {"nnn.example.com (Preference 10)"}, "", false}});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        r.Rr(Name("example.net"), rr::A, {203, 0, 113, 1});
        r.Rr(Name("www.example.com"), rr::A, {203, 0, 113, 2});
        r.Rr(Name("com"), rr::A, {203, 0, 113, 3});
        r.Rr(Name("example.com.example.com"), rr::A, {203, 0, 113, 4});
        rows.push_back(
            {"addresses of unrelated names are passed over", r.bytes, kTypeA, {{"192.0.2.1"}, {}, {}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(Name("web.example.net"), rr::A, {203, 0, 113, 1});  // before its alias: not yet
        const std::size_t www = r.Rr(kQnamePtr, rr::CNAME, Cat({Label(3, 'w'), kQnamePtr}));
        r.Rr(Ptr(www), rr::CNAME, Name("web.example.net"));
        r.Rr(Name("WEB.example.net"), rr::A, {192, 0, 2, 80});
        r.Rr(Ptr(www), rr::A, {192, 0, 2, 81});
        r.Rr(Name("example.net"), rr::A, {203, 0, 113, 2});
        rows.push_back({"a CNAME chain",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.80", "192.0.2.81"}, {}, {"www.example.com", "web.example.net"}, {}, "", true}});
    }
    {
        Message r = ExampleReply();
        r.Rr(Name("nnn.example.com"), rr::A, {203, 0, 113, 1});  // before its name server
        r.Rr(kQnamePtr, rr::NS, ns1);
        r.Rr(kQnamePtr, rr::NS, Name("nnn.EXAMPLE.com"));  // the same server twice
        r.Rr(kQnamePtr, rr::NS, Name("other.example.net"));
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        r.Rr(Name("nnn.example.com"), rr::A, {198, 51, 100, 1});
        r.Rr(Name("nnn.example.com"), rr::A, {198, 51, 100, 2});
        r.Rr(Name("nnn.example.com"), rr::A, {198, 51, 100, 3});  // no server waits for it
        rows.push_back({"each server takes the first address not taken before",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.1"},
                         {"nnn.example.com (198.51.100.1)", "nnn.EXAMPLE.com (198.51.100.2)", "other.example.net"},
                         {},
                         {},
                         "",
                         true}});
    }
    {
        // A server named like the asked name takes the later address as its own.
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        r.Rr(kQnamePtr, rr::NS, kQnamePtr);
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        rows.push_back({"the asked name as its own name server",
                        r.bytes,
                        kTypeA,
                        {{"192.0.2.1"}, {"example.com (192.0.2.1)"}, {}, {}, "", true}});
    }
    RunRows(rows);
}

// The walk's two tables are bounded: a name server beyond kMaxWaitingServers
// shows the oldest waiting one at once, and only the last kMaxAliases aliases
// are remembered. Entries keep the order of their records.
TEST(ReplyReader, TablesOfTheWalkAreBounded) {
    constexpr int kServers = kMaxWaitingServers + 8;
    constexpr int kAliases = kMaxAliases + 4;
    const auto letter = [](int i) { return static_cast<char>('a' + i); };
    // Name servers aa.a.example.com, bb.a.example.com and on, then their
    // addresses in the same order: the first eight have gone without one.
    Message r = ExampleReply();
    std::vector<std::size_t> servers;
    std::vector<std::string> shown;
    for (int i = 0; i < kServers; ++i) {
        const char first = letter(i % 26), second = letter(i / 26);
        servers.push_back(r.Rr(kQnamePtr, rr::NS, Cat({Label(2, first), Label(1, second), kQnamePtr})));
        const std::string name = std::string(2, first) + "." + second + ".example.com";
        const bool withoutAddress = i < kServers - static_cast<int>(kMaxWaitingServers);
        shown.push_back(withoutAddress ? name : name + " (198.51.100." + std::to_string(i) + ")");
    }
    for (int i = 0; i < kServers; ++i) {
        r.Rr(Ptr(servers[i]), rr::A, {198, 51, 100, static_cast<std::uint8_t>(i)});
    }
    // Aliases a.example.com, b.a.example.com and on, each one letter in front
    // of the one before, then an address for each: the first four are forgotten.
    std::size_t alias = 12;
    Bytes owner;
    std::vector<std::string> listed;
    for (int i = 0; i < kAliases; ++i) {
        alias = r.Rr(Ptr(alias), rr::CNAME, Cat({Label(1, letter(i)), Ptr(alias)}));
    }
    for (int i = 0; i < kAliases; ++i) {
        owner = Cat({Label(1, letter(i)), owner});
        r.Rr(Cat({owner, kQnamePtr}), rr::A, {192, 0, 2, static_cast<std::uint8_t>(i)});
        if (i >= kAliases - static_cast<int>(kMaxAliases)) listed.push_back("192.0.2." + std::to_string(i));
    }
    Reading bench;
    bench.Read(r.bytes);
    EXPECT_EQ(bench.Result().ns, shown);
    EXPECT_EQ(bench.Result().ip, listed);
    EXPECT_EQ(bench.Result().alias.size(), static_cast<std::size_t>(kAliases));
}

// A name follows at most kMaxNamePointers pointers: a chain one longer is
// broken, whatever it would lead to.
TEST(ReplyReader, PointersPerNameAreBounded) {
    Message m = ExampleReply();
    std::vector<std::size_t> links = {12};  // links[k]: where k pointers lead to example.com
    for (std::size_t k = 1; k <= kMaxNamePointers + 1; ++k) {
        links.push_back(m.bytes.size());
        m.Raw(Ptr(links[k - 1]));
    }
    for (std::size_t k : {std::size_t{1}, kMaxNamePointers, kMaxNamePointers + 1}) {
        SCOPED_TRACE(k);
        MessageCursor at(m.bytes, links[k]);
        WireName name;
        const NameResult result = at.ReadName(name);
        EXPECT_EQ(result, k <= kMaxNamePointers ? NameResult::Ok : NameResult::Broken);
        if (result == NameResult::Ok) {
            NameText text{};
            WriteNameText(name, false, text);
            EXPECT_STREQ(text.data(), "example.com");
            EXPECT_EQ(at.Offset(), links[k] + 2);
        } else {
            EXPECT_EQ(at.Offset(), links[k]) << "a failed read leaves the cursor in place";
        }
    }
}

// The most steps of name work (NameSteps) that reading a reply may take for
// each of its bytes, whatever the reply. A name costs at most 256 steps
// (kMaxNamePointers pointers, 127 labels and the zero), and the reader walks
// at most two names of a record (a PTR record's owner and target) and
// compares its owner with at most 1 + kMaxAliases + kMaxWaitingServers
// names. Such a record takes at least 14 bytes (an owner pointer, 10 bytes
// of type, class, TTL and length, a pointer as RDATA): (2 * 256 + 25 + 1) /
// 14, some 38 steps a byte. A reader that followed a chain of some 8,150
// pointers to its end, or compared each address owner with every alias or
// name server met, would take 80 and more on the replies below.
constexpr std::uint64_t kStepsPerByte = 40;

// A reply of (up to) 65,535 bytes: `before` records of one kind, then as
// many address records with the root as owner (compared with every name the
// reader remembers, and equal to none) as fit behind them.
Bytes TablesThenAddresses(std::uint16_t type, std::size_t before) {
    Message r = ExampleReply();
    for (std::size_t i = 0; i < before; ++i) r.Rr(Name(""), type, kQnamePtr);
    const Bytes address = Record(Name(""), rr::A, {198, 51, 100, 1});
    while (r.bytes.size() + address.size() <= kMaxMessageSize) r.Rr(Name(""), rr::A, {198, 51, 100, 1});
    return r.bytes;
}

// The hostile family, 65,535 bytes each: the six whose every name leads
// into a chain of some 8,150 pointers show their sound address and exchanger
// and nothing of the chain; in `labels` every exchanger is the longest sound
// name, behind 126 pointers; in `compare` every address owner differs from
// each name the reader remembers only in its last byte. Two more fill the
// reader's tables, aliases or name servers, with thousands of records before
// thousands of address records. Each reading stays within kStepsPerByte
// (bench/README.md has their times).
TEST_F(ReaderTest, HostileRepliesReadInLinearWork) {
    struct Hostile {
        std::string kind;
        Bytes reply;
        std::uint16_t queryType;
    };
    std::vector<Hostile> replies;
    for (const char* kind : {"ns", "cname", "mx", "soa", "a", "aaaa", "labels", "compare"}) {
        const ReplySeed seed = LoadReplySeed(std::string("hostile_") + kind);
        ASSERT_EQ(seed.reply.size(), kMaxMessageSize) << kind;
        replies.push_back({kind, seed.reply, seed.queryType});
    }
    constexpr std::size_t kTableRecords = 2500;
    replies.push_back({"aliases", TablesThenAddresses(rr::CNAME, kTableRecords), kTypeA});
    replies.push_back({"servers", TablesThenAddresses(rr::NS, kTableRecords), kTypeA});

    const Shown soundOnly = {{"192.0.2.1"}, {}, {}, {"mail.example.com (Preference 10)"}, "", true};
    for (const Hostile& hostile : replies) {
        SCOPED_TRACE(hostile.kind);
        panel.ClearResults();
        const std::uint64_t before = NameSteps();
        Read(hostile.reply, hostile.queryType);
        const std::uint64_t steps = NameSteps() - before;
        EXPECT_LE(steps, kStepsPerByte * hostile.reply.size())
            << steps << " steps for " << hostile.reply.size() << " bytes";
        const Shown shown = Result();
        if (hostile.kind == "labels") {
            ASSERT_GT(shown.mx.size(), 3000u);
            std::string longest = "x";
            for (int i = 1; i < 127; ++i) longest += ".x";
            EXPECT_EQ(shown.mx.back(), longest + " (Preference 1)");
            EXPECT_EQ(shown.ip, soundOnly.ip);
        } else if (hostile.kind == "compare") {
            EXPECT_EQ(shown.ip, soundOnly.ip);
            EXPECT_EQ(shown.ns.size(), kMaxWaitingServers);
            EXPECT_EQ(shown.alias.size(), kMaxAliases);
        } else if (hostile.kind == "aliases") {
            EXPECT_EQ(shown.alias.size(), kTableRecords);
            EXPECT_EQ(shown.ip, std::vector<std::string>{});
        } else if (hostile.kind == "servers") {
            EXPECT_EQ(shown.ns.size(), kTableRecords);
            EXPECT_EQ(shown.ip, std::vector<std::string>{});
        } else if (hostile.kind == "aaaa") {
            // The reply to the AAAA query: its one sound record is the address.
            EXPECT_EQ(shown, (Shown{{"2001:db8::1"}, {}, {}, {}, "", true}));
        } else {
            EXPECT_EQ(shown, soundOnly);
        }
    }
}

// After RFC 9267: each malformed reply ends cleanly. A broken name, or one
// that leads outside the message or its RDATA, passes its record over; a
// record that reaches past the received bytes ends the walk. The MX record
// at the end shows which of the two happened.
TEST(ReplyReader, MalformedRepliesEndCleanly) {
    const Shown goesOn = {{}, {}, {}, {"example.com (Preference 1)"}, "", false};
    const Shown ends = {};
    std::vector<Row> rows;
    auto add = [&](const char* what, Message r, const Shown& shown, bool tail = true) {
        if (tail) r.Rr(kQnamePtr, rr::MX, Mx(1, kQnamePtr), 60);
        rows.push_back({what, r.bytes, kTypeA, shown});
    };
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Ptr(r.bytes.size() + 12));
        add("a pointer to itself", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Ptr(r.bytes.size() + 14));  // the tail's owner pointer
        add("a forward pointer", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Cat({Label(3), Ptr(r.bytes.size() + 12)}));
        add("labels leading back to their own pointer", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(Ptr(r.bytes.size() + 2), rr::A, {192, 0, 2, 1});
        add("an owner that points forward", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Ptr(0x1FF));
        add("a pointer past the end", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, {0x41, 'x', 0});
        add("label type 0x40 in RDATA", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr({0x80, 0}, rr::A, {192, 0, 2, 1});
        add("label type 0x80 in an owner", r, ends);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Cat({Label(64), {0}}));
        add("a 64-byte label", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::CNAME, Cat({Label(63), Label(63), Label(63), Label(62), {0}}));
        add("a 256-octet name", r, goesOn);
    }
    {
        Message r = ExampleReply();
        const std::size_t long193 = r.Rr(kQnamePtr, rr::CNAME, Cat({Label(63), Label(63), Label(63), {0}}));
        r.Rr(kQnamePtr, rr::CNAME, Cat({Label(62, 'y'), Ptr(long193)}));  // 256 octets
        r.Rr(kQnamePtr, rr::CNAME, Cat({Label(61, 'z'), Ptr(long193)}));  // 255 octets
        const std::string x63(63, 'x');
        const std::string name193 = x63 + "." + x63 + "." + x63;
        add("a 256-octet name through a pointer", r,
            {{}, {}, {name193, std::string(61, 'z') + "." + name193}, {"example.com (Preference 1)"}, "", false});
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::NS, 4, Label(3, 'n'));  // the name runs on into the tail
        add("a name running past its RDATA", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::SOA, 6, Label(5, 'n'));
        add("an SOA whose MNAME does not end in its RDATA", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, 3, {192, 0, 2});
        add("A with RDLENGTH 3", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, 5, {192, 0, 2, 1, 0});
        add("A with RDLENGTH 5", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::MX, {0, 10});
        add("MX shorter than 3 bytes", r, goesOn);
    }
    {
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
        r.Rr(kQnamePtr, rr::A, 4, {192, 0});
        add("RDATA running past the end", r, {{"192.0.2.1"}, {}, {}, {}, "", true}, false);
    }
    {
        Message r = ExampleReply();
        r.Raw(Cat({kQnamePtr, U16(rr::A), U16(1), U32(60)}));
        add("a fixed part running past the end", r, ends, false);
    }
    {
        Message r = ExampleReply();
        r.bytes.resize(20);
        add("a reply shorter than its question", r, ends, false);
    }
    RunRows(rows);
}

// Every prefix of a reply, as if only that much had arrived: the reader
// shows exactly the records that arrived whole, and the rest of the reply,
// still in the buffer behind them, is never read.
TEST_F(ReaderTest, EveryTruncatedPrefixEndsCleanly) {
    Message r = ExampleReply();
    r.bytes = kAReply;
    r.Rr(kQnamePtr, rr::CNAME, Name("www.example.net"));
    const std::size_t cnameEnd = r.bytes.size();
    r.Rr(kQnamePtr, rr::MX, Mx(10, Cat({Label(4, 'm'), kQnamePtr})));
    const std::size_t mxEnd = r.bytes.size();
    r.Rr(kQnamePtr, rr::SOA, Soa(kQnamePtr, Cat({Label(5, 'h'), kQnamePtr})));
    const std::size_t soaEnd = r.bytes.size();

    for (std::size_t length = 0; length <= r.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        packet.fill(0);
        panel.ClearResults();
        Read(r.bytes, kTypeA, length);

        Shown expected;
        if (length >= 45) expected.ip = {"192.0.2.10"};
        if (length >= 45) expected.expires = true;
        if (length >= 63) expected.ns = {length >= 79 ? "ns1.example.com (198.51.100.5)" : "ns1.example.com"};
        if (length >= cnameEnd) expected.alias = {"www.example.net"};
        if (length >= mxEnd) expected.mx = {"mmmm.example.com (Preference 10)"};
        if (length >= soaEnd) expected.admin = "hhhhh@example.com";
        EXPECT_EQ(Result(), expected);
        EXPECT_TRUE(std::equal(r.bytes.begin() + static_cast<std::ptrdiff_t>(length), r.bytes.end(),
                               packet.begin() + static_cast<std::ptrdiff_t>(length)))
            << "nothing written behind the received bytes";
    }
}

TEST_F(ReaderTest, ReplyFillingTheWholeBuffer) {
    Message r = ExampleReply();
    r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1});
    // TXT: owner and fixed part (12), then RDATA up to the last A record (16).
    r.Rr(kQnamePtr, rr::TXT, Bytes(kMaxMessageSize - r.bytes.size() - 12 - 16, 't'));
    r.Rr(kQnamePtr, rr::A, {192, 0, 2, 2});  // its last byte is the buffer's last
    ASSERT_EQ(r.bytes.size(), kMaxMessageSize);
    Read(r.bytes);
    EXPECT_EQ(panel.Entries(IpAddressesList), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

// Expires: local time, now plus TTL, in the 24-character form.
TEST_F(ExpiresTest, NowPlusTtlInLocalTime) {
    // A TTL that lands at 12:00:00 UTC on the 5th of next month, or so.
    std::time_t now = std::time(nullptr);
    std::tm target{};
    gmtime_r(&now, &target);
    target.tm_mon += 1;
    target.tm_mday = 5;
    target.tm_hour = 12;
    target.tm_min = target.tm_sec = 0;
    const auto toFifth = static_cast<std::uint32_t>(timegm(&target) - now);

    const struct {
        std::uint32_t ttl;
        std::int64_t effective;
    } rows[] = {
        {3600, 3600}, {0, 0}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000, 0}, {0xFFFFFFFF, 0}, {toFifth, toFifth},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ttl);
        Message r = ExampleReply();
        r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1}, row.ttl);
        panel.ClearResults();
        const std::time_t before = std::time(nullptr);
        Read(r.bytes);
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(panel.Expires.size(), 24u) << panel.Expires;
        EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, row.effective));
    }
    // The day of the month keeps its leading zero.
    EXPECT_NE(panel.Expires.find(" 05 1"), std::string::npos) << panel.Expires;
}

TEST_F(ExpiresTest, BelongsToTheLastAddressListed) {
    Message r = ExampleReply();
    r.Rr(kQnamePtr, rr::A, {192, 0, 2, 1}, 7200);
    r.Rr(kQnamePtr, rr::A, {192, 0, 2, 2}, 60);
    r.Rr(kQnamePtr, rr::A, 3, {192, 0, 2}, 86400);  // passed over: leaves Expires alone
    const std::time_t before = std::time(nullptr);
    Read(r.bytes);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 60));
}

}  // namespace
}  // namespace querka
