// Any bytes as a reply, read as the worker reads it: its records shown, its
// OPT record and cookie read. Input: a reply seed's form (tests/support/reply_seed.h):
// one byte that picks the query type (SeedQueryType: A, MX, AAAA, PTR...),
// the query length as two bytes high first (not used), then the reply (at most 65,535
// bytes, a message over TCP; more is ignored). The readers must stay inside the received
// bytes: the same reply read with a zero tail and with a hostile tail behind
// it in the buffer must show and read exactly the same. And it must stay fast: a
// reading that takes more than kMaxReadingSeconds of CPU time is a fault.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lookup/lookup_state.h"
#include "dns/edns.h"
#include "dns/reply_reader.h"
#include "lookup/show_reply.h"
#include "lookup/text_panel.h"
#include "support/reply_seed.h"

namespace {

constexpr std::size_t kPrefixSize = 3;

// The longest a reading may take here, sanitizers, libFuzzer's
// instrumentation and the in-memory panel included, which make a reading 10
// to 30 times slower than in the program: a few times what the slowest
// replies known take here (fuzz/README.md gives their times), and well under
// what a reading that takes 0.1 s in the program takes here. libFuzzer's own
// -timeout counts whole seconds only and stays a backstop for a reading that
// never ends.
constexpr double kMaxReadingSeconds = 0.5;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A tail that would be read as records and names if the reader ran past the
// reply: an address record with a pointer owner, then pointers.
constexpr std::uint8_t kBait[] = {0xC0, 0x0C, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x0E,
                                  0x10, 0x00, 0x04, 0x0A, 0x0A, 0x0A, 0x0A, 0xC0};

// The whole buffer filled with bait, made once.
const querka::PacketBuffer& BaitBuffer() {
    static const querka::PacketBuffer buffer = [] {
        querka::PacketBuffer b;
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = kBait[i % sizeof kBait];
        return b;
    }();
    return buffer;
}

// A query with a client cookie, whose cookie check each reply goes through
// as the worker's does.
const querka::QueryFrame& CookieQuery() {
    static const querka::QueryFrame frame = [] {
        querka::QueryName name;
        querka::EncodeQueryName("example.com", name);
        querka::QueryEdns edns;
        edns.Rung = querka::EdnsRung::Cookie;
        edns.Client = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
        querka::QueryFrame built;
        querka::BuildQuery(name, querka::kTypeA, 0x1234, edns, built);
        return built;
    }();
    return frame;
}

// What is read of a reply's OPT record, and whether its cookie fits.
struct EdnsSeen {
    querka::EdnsReading reading;
    bool cookieFits = false;

    bool operator==(const EdnsSeen& other) const {
        const querka::EdnsReading& a = reading;
        const querka::EdnsReading& b = other.reading;
        return a.Opt == b.Opt && a.Malformed == b.Malformed && a.ExtendedResponseCode == b.ExtendedResponseCode &&
               a.Version == b.Version && a.Cookie == b.Cookie && a.CookieSound == b.CookieSound &&
               a.Client == b.Client && a.Server == b.Server && a.Dnssec == b.Dnssec && a.PayloadSize == b.PayloadSize &&
               a.Nsid == b.Nsid && a.NsidSize == b.NsidSize && a.NsidBytes == b.NsidBytes && a.Subnet == b.Subnet &&
               cookieFits == other.cookieFits;
    }
};

void Read(querka::PacketBuffer& packet, std::uint16_t queryType, querka::TextPanel& panel, EdnsSeen& edns,
          const std::uint8_t* reply, std::size_t length, bool baitTail) {
    if (baitTail) {
        packet = BaitBuffer();
    } else {
        packet.fill(0);
    }
    std::memcpy(packet.data(), reply, length);
    const double start = ThreadCpuSeconds();
    const std::span<const std::uint8_t> received(packet.data(), length);
    querka::ShowReply(panel, querka::net::IPv4Address(0x7F000035), received, queryType);
    querka::ReadEdns(received, edns.reading);
    edns.cookieFits = querka::CookieFits(CookieQuery().Message(), received);
    // A sound server cookie is 8 to 32 bytes, behind the client's 8.
    if (edns.reading.CookieSound && (edns.reading.Server.Size < querka::kMinServerCookieSize ||
                                     edns.reading.Server.Size > querka::kMaxServerCookieSize)) {
        std::abort();
    }
    // A subnet is kept only with a known family and prefixes its address holds.
    const querka::ClientSubnet& subnet = edns.reading.Subnet;
    const unsigned bits = subnet.Family == querka::kSubnetFamilyIPv4 ? 32 : 128;
    if (subnet.Family != 0 &&
        (subnet.Family > querka::kSubnetFamilyIPv6 || subnet.SourcePrefix > bits || subnet.ScopePrefix > bits)) {
        std::abort();
    }
    const double seconds = ThreadCpuSeconds() - start;
    if (seconds > kMaxReadingSeconds) {
        std::fprintf(stderr, "a reading of %zu bytes took %.3f s of CPU time\n", length, seconds);
        std::abort();
    }
}

bool SameShown(const querka::TextPanel& a, const querka::TextPanel& b) {
    // Expires holds the clock's reading; only whether it was set must agree.
    return a.IpAddresses == b.IpAddresses && a.MxServers == b.MxServers && a.AliasNames == b.AliasNames &&
           a.NameServers == b.NameServers && a.NsAdmin == b.NsAdmin && a.Status == b.Status &&
           a.Expires.empty() == b.Expires.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefixSize) {
        return -1;
    }
    static querka::PacketBuffer packet;
    const std::uint16_t queryType = querka::test::SeedQueryType(data[0]);
    const std::uint8_t* reply = data + kPrefixSize;
    const std::size_t length = std::min(size - kPrefixSize, querka::kMaxMessageSize);

    querka::TextPanel zeroTail;
    querka::TextPanel baitTail;
    EdnsSeen zeroEdns;
    EdnsSeen baitEdns;
    Read(packet, queryType, zeroTail, zeroEdns, reply, length, false);
    Read(packet, queryType, baitTail, baitEdns, reply, length, true);
    if (!SameShown(zeroTail, baitTail) || !(zeroEdns == baitEdns)) {
        std::abort();  // something behind the received bytes was read
    }
    if (zeroTail.Status != "Results From 127.0.0.53") {
        std::abort();
    }
    return 0;
}
