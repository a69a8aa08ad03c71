// The reply reader's texts written digit by digit, the Expires text kept for
// address records that end at the same second, and owner names judged once
// per reading while a claim mark may still change them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dns/lookup_state.h"
#include "dns/reply_reader.h"
#include "dns/text_panel.h"

namespace querka {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The reply to the A query for example.com up to its question (29 bytes);
// records are added behind it, the owner "C0 0C" names example.com.
class Message {
public:
    Message() {
        bytes_ = {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 0, 0, 0, 0, 0,
                  7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0, 0, 1, 0, 1};
    }

    // Appends a record; returns the offset of its fixed part (TYPE).
    std::size_t Add(std::uint16_t owner, std::uint16_t type, const Bytes& rdata,
                    std::uint32_t ttl = 3600) {
        Put16(0xC000 | owner);
        const std::size_t fixed = bytes_.size();
        Put16(type);
        Put16(1);
        Put16(ttl >> 16);
        Put16(ttl & 0xFFFF);
        Put16(static_cast<std::uint16_t>(rdata.size()));
        bytes_.insert(bytes_.end(), rdata.begin(), rdata.end());
        return fixed;
    }
    std::size_t Size() const { return bytes_.size(); }
    const Bytes& All() const { return bytes_; }

private:
    void Put16(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    Bytes bytes_;
};

constexpr std::uint16_t kQname = 12;
constexpr std::uint16_t A = 1, NS = 2, MX = 15;

// "x" then the pointer to example.com: the RDATA of an NS or MX record.
Bytes XName() { return {1, 'x', 0xC0, kQname}; }

void Read(LookupStateRecord& state, TextPanel& panel, const Message& m,
          std::uint32_t server = 0xC0000235) {
    state.Packet.fill(0);
    std::copy(m.All().begin(), m.All().end(), state.Packet.begin());
    state.ReplyLength = m.Size();
    state.QueryType = kTypeA;
    state.QueryLength = 29;
    state.ServerAddress = server;
    ResponseReader(state, panel);
}

TEST(ReplyReaderText, NumbersAtTheEdgesOfTheirWidth) {
    Message m;
    m.Add(kQname, A, {0, 9, 10, 99});
    m.Add(kQname, A, {100, 199, 200, 255});
    const std::size_t ns = m.Size() + 12;
    m.Add(kQname, NS, XName());
    m.Add(static_cast<std::uint16_t>(ns), A, {255, 10, 9, 0});  // the glue
    for (unsigned preference : {0u, 9u, 10u, 99u, 100u, 255u, 256u, 9999u, 10000u, 65535u}) {
        Bytes rdata = {static_cast<std::uint8_t>(preference >> 8),
                       static_cast<std::uint8_t>(preference)};
        const Bytes name = XName();
        rdata.insert(rdata.end(), name.begin(), name.end());
        m.Add(kQname, MX, rdata);
    }
    LookupStateRecord state;
    TextPanel panel;
    Read(state, panel, m);
    EXPECT_EQ(panel.Entries(IpAddressesList),
              (std::vector<std::string>{"0.9.10.99", "100.199.200.255"}));
    EXPECT_EQ(panel.Entries(NameServersList),
              (std::vector<std::string>{"x.example.com (255.10.9.0)"}));
    std::vector<std::string> exchangers;
    for (const char* p : {"0", "9", "10", "99", "100", "255", "256", "9999", "10000", "65535"}) {
        exchangers.push_back(std::string("x.example.com (Preference ") + p + ")");
    }
    EXPECT_EQ(panel.Entries(MxServersList), exchangers);

    const struct {
        std::uint32_t server;
        const char* status;
    } servers[] = {
        {0x00000000, "Results From 0.0.0.0"},
        {0x00090A63, "Results From 0.9.10.99"},
        {0x64C7C8FF, "Results From 100.199.200.255"},
        {0xFFFFFFFF, "Results From 255.255.255.255"},
    };
    for (const auto& row : servers) {
        Read(state, panel, Message(), row.server);
        EXPECT_EQ(panel.Status, row.status);
    }
}

// Runs each test in a given time zone and puts the TZ of the process back.
class ExpiresTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
    static void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // The text for UTC time `t` in a zone `east` seconds east of UTC.
    static std::string At(std::time_t t, long east) {
        t += east;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[64];
        std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &tm);
        return text;
    }
    // Whether `shown` is the text for now + ttl at some second of [before, after].
    static bool Within(const std::string& shown, std::time_t before, std::time_t after,
                       std::uint32_t ttl, long east) {
        for (std::time_t t = before; t <= after; ++t) {
            if (shown == At(t + ttl, east)) return true;
        }
        return false;
    }

private:
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(ExpiresTextTest, LastAddressWinsWhenTtlsComeBack) {
    Zone("<+0530>-5:30");
    Message m;
    m.Add(kQname, A, {192, 0, 2, 1}, 60);
    m.Add(kQname, A, {192, 0, 2, 2}, 7200);
    m.Add(kQname, A, {192, 0, 2, 3}, 60);
    LookupStateRecord state;
    TextPanel panel;
    const std::time_t before = std::time(nullptr);
    Read(state, panel, m);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(Within(panel.Expires, before, after, 60, 5 * 3600 + 30 * 60)) << panel.Expires;
}

TEST_F(ExpiresTextTest, EachReadingFollowsTheZoneOfItsTime) {
    Message m;
    m.Add(kQname, A, {192, 0, 2, 1}, 86400);
    LookupStateRecord state;
    TextPanel panel;
    const struct {
        const char* tz;
        long east;
    } zones[] = {{"<+0530>-5:30", 5 * 3600 + 30 * 60}, {"<-03>3", -3 * 3600}, {"UTC0", 0}};
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.tz);
        Zone(zone.tz);
        const std::time_t before = std::time(nullptr);
        Read(state, panel, m);
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(Within(panel.Expires, before, after, 86400, zone.east)) << panel.Expires;
    }
}

// An owner that points at the low TYPE byte of a glue record. Before the
// glue is claimed it reads "01 00 | 01 00 | 40": a label type 0x40, broken;
// after the claim mark it is the root name, sound. The first name server's
// glue search judges it before the claim, the walk after it: the walk must
// judge it anew and list its address.
TEST(ReplyReaderText, OwnerJudgedAgainAfterAClaimChangesIt) {
    Message m;
    m.Add(kQname, NS, {1, 'a', 0xC0, kQname});
    const std::size_t second = m.Size() + 12;
    m.Add(kQname, NS, {1, 'b', 0xC0, kQname});
    const std::size_t glueType = m.Add(static_cast<std::uint16_t>(second), A, {198, 51, 100, 2},
                                       0x00400000);
    m.Add(static_cast<std::uint16_t>(glueType + 1), A, {198, 51, 100, 77});
    LookupStateRecord state;
    TextPanel panel;
    Read(state, panel, m);
    EXPECT_EQ(panel.Entries(NameServersList),
              (std::vector<std::string>{"a.example.com", "b.example.com (198.51.100.2)"}));
    EXPECT_EQ(panel.Entries(IpAddressesList), (std::vector<std::string>{"198.51.100.77"}));
}

}  // namespace
}  // namespace querka
