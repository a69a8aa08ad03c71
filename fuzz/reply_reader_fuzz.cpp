// Any bytes as a reply. Input: a reply seed's form (tests/support/reply_seed.h):
// one byte that picks the query type (SeedQueryType: A, MX, AAAA, PTR...),
// the query length as two bytes high first (not used), then the reply (at most 65,535
// bytes, a message over TCP; more is ignored). The reader must stay inside the received
// bytes: the same reply read with a zero tail and with a hostile tail behind
// it in the buffer must show exactly the same. And it must stay fast: a
// reading that takes more than kMaxReadingSeconds of CPU time is a fault.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lookup/lookup_state.h"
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

void Read(querka::PacketBuffer& packet, std::uint16_t queryType, querka::TextPanel& panel,
          const std::uint8_t* reply, std::size_t length, bool baitTail) {
    if (baitTail) {
        packet = BaitBuffer();
    } else {
        packet.fill(0);
    }
    std::memcpy(packet.data(), reply, length);
    const double start = ThreadCpuSeconds();
    querka::ShowReply(panel, querka::net::IPv4Address(0x7F000035), std::span(packet.data(), length), queryType);
    const double seconds = ThreadCpuSeconds() - start;
    if (seconds > kMaxReadingSeconds) {
        std::fprintf(stderr, "a reading of %zu bytes took %.3f s of CPU time\n", length, seconds);
        std::abort();
    }
}

bool SameShown(const querka::TextPanel& a, const querka::TextPanel& b) {
    // Expires holds the clock's reading; only whether it was set must agree.
    return a.IpAddresses == b.IpAddresses && a.MxServers == b.MxServers &&
           a.AliasNames == b.AliasNames && a.NameServers == b.NameServers &&
           a.NsAdmin == b.NsAdmin && a.Status == b.Status &&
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
    Read(packet, queryType, zeroTail, reply, length, false);
    Read(packet, queryType, baitTail, reply, length, true);
    if (!SameShown(zeroTail, baitTail)) {
        std::abort();  // something behind the received bytes was read
    }
    if (zeroTail.Status != "Results From 127.0.0.53") {
        std::abort();
    }
    return 0;
}
