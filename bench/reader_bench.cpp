// Timings of the query builder and the reply reader, and a count of the heap
// allocations that reading a reply makes (it must make none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "dns/query.h"
#include "dns/reply_reader.h"
#include "lookup/lookup_state.h"
#include "lookup/show_reply.h"
#include "lookup/text_panel.h"
#include "support/reply_seed.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// Every C++ heap allocation of the program passes through here and is counted.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A panel that drops everything: what remains is the reader's own work.
class NullPanel : public querka::ResultPanel {
public:
    void AppendEntry(querka::ListId, const char*) override { ++calls; }
    void AppendText(querka::ListId, const char*) override { ++calls; }
    void SetField(querka::FieldId, const char*) override { ++calls; }
    void SetStatus(const char*) override { ++calls; }
    void ClearResults() override {}
    std::size_t ReadDomainText(char*, std::size_t) override { return 0; }
    std::size_t ReadServerText(char*, std::size_t) override { return 0; }
    void ShowMessage(const char*, const char*) override {}
    std::size_t calls = 0;
};

using querka::test::ReplySeed;

// A stored reply (tests/support/reply_seed.h); the program ends when it
// cannot be read.
ReplySeed LoadSeed(const char* name) {
    ReplySeed seed = querka::test::LoadReplySeed(name);
    if (seed.reply.empty() || seed.reply.size() > querka::kMaxMessageSize) {
        std::fprintf(stderr, "cannot read %s\n", name);
        std::exit(2);
    }
    return seed;
}

// A query's reply buffer as the worker leaves it when the reply has arrived.
struct Received {
    querka::PacketBuffer packet;
    std::size_t length = 0;
    std::uint16_t queryType = 0;
};

void Receive(Received& received, const ReplySeed& seed) {
    std::memset(received.packet.data(), 0, querka::kMaxMessageSize);
    std::memcpy(received.packet.data(), seed.reply.data(), seed.reply.size());
    received.length = seed.reply.size();
    received.queryType = seed.queryType;
}

void Show(const Received& received, querka::ResultPanel& panel) {
    querka::ShowReply(panel, querka::net::IPv4Address(0x7F000035), std::span(received.packet.data(), received.length),
                      received.queryType);
}

// Reads the same reply each round: the reader leaves the buffer as it is.
template <typename Panel>
void ReadReply(benchmark::State& run, const char* seedName) {
    const ReplySeed seed = LoadSeed(seedName);
    static Received received;
    Receive(received, seed);
    Panel panel;
    for (auto _ : run) {
        Show(received, panel);
        benchmark::DoNotOptimize(received.packet.data());
        if constexpr (std::is_same_v<Panel, querka::TextPanel>) panel.ClearResults();
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * seed.reply.size()));
}

void BM_ShowReply_Full512(benchmark::State& run) { ReadReply<NullPanel>(run, "full_512"); }
void BM_ShowReply_AWithGlue(benchmark::State& run) { ReadReply<NullPanel>(run, "a_glue"); }
void BM_ShowReply_Mx(benchmark::State& run) { ReadReply<NullPanel>(run, "mx"); }
// With the in-memory panel of querka-cli, which copies every text it is given.
void BM_ShowReply_Full512_TextPanel(benchmark::State& run) { ReadReply<querka::TextPanel>(run, "full_512"); }
// The hostile family: 65,535 bytes whose names all lead into a chain of
// some 8,150 pointers, behind each kind of name the reader reads (aaaa: the
// owners of AAAA records in the reply to the AAAA query); whose
// exchangers are all the longest sound name (labels); whose address owners
// must each be compared in full with every name the reader remembers
// (compare).
void BM_ShowReply_Hostile(benchmark::State& run, const char* seedName) { ReadReply<NullPanel>(run, seedName); }

void BM_BuildQuery(benchmark::State& run, const char* domain, std::uint16_t type) {
    querka::QueryName name{};
    if (!querka::EncodeQueryName(domain, name)) {
        run.SkipWithError("name refused");
        return;
    }
    querka::QueryFrame frame;
    for (auto _ : run) {
        // With its ID, as the worker builds each query.
        querka::BuildQuery(name, type, querka::RandomQueryId(), frame);
        benchmark::DoNotOptimize(frame.Bytes.data());
    }
}

void BM_EncodeQueryName(benchmark::State& run) {
    querka::QueryName name{};
    for (auto _ : run) {
        benchmark::DoNotOptimize(querka::EncodeQueryName("www.example.com", name));
    }
}

BENCHMARK(BM_ShowReply_Full512);
BENCHMARK(BM_ShowReply_AWithGlue);
BENCHMARK(BM_ShowReply_Mx);
BENCHMARK(BM_ShowReply_Full512_TextPanel);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, ns, "hostile_ns")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, cname, "hostile_cname")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, mx, "hostile_mx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, soa, "hostile_soa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, a, "hostile_a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, aaaa, "hostile_aaaa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, labels, "hostile_labels")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowReply_Hostile, compare, "hostile_compare")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildQuery, A_example_com, "example.com", querka::kTypeA);
BENCHMARK_CAPTURE(BM_BuildQuery, MX_example_com, "example.com", querka::kTypeMX);
BENCHMARK_CAPTURE(BM_BuildQuery, A_253_octets,
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa."
                  "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb."
                  "ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc."
                  "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
                  querka::kTypeA);
BENCHMARK(BM_EncodeQueryName);

// Reads each seed reply once with the allocation counter watching. Fails when
// the reader took anything from the heap or showed nothing.
bool ReaderAllocatesNothing() {
    bool ok = true;
    for (const char* name : {"full_512", "a_glue", "mx", "soa", "aaaa", "hostile_ns", "hostile_a"}) {
        const ReplySeed seed = LoadSeed(name);
        static Received received;
        NullPanel panel;
        Receive(received, seed);
        Show(received, panel);  // first call: the time zone is loaded
        Receive(received, seed);
        const std::size_t before = g_allocations.load();
        Show(received, panel);
        const std::size_t taken = g_allocations.load() - before;
        std::printf("heap allocations reading %s (%zu bytes): %zu\n", name, seed.reply.size(), taken);
        ok = ok && taken == 0 && panel.calls >= 2;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReaderAllocatesNothing()) {
        std::fprintf(stderr, "the reply reader allocated from the heap\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
