// The replies written by fuzz/make_corpus.py: the seeds of the reply reader's
// fuzz corpus (fuzz/corpus/reply_reader) and the replies in bench/replies.
// The tests and the benchmarks read the large hostile replies from there
// rather than build them a second time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dns/wire.h"

namespace querka::test {

// The query a reply answers, and the reply.
struct ReplySeed {
    std::uint16_t queryType = 0;  // one of SeedQueryType's
    std::uint16_t queryLength = 0;
    std::vector<std::uint8_t> reply;  // empty when the seed cannot be read
};

// The query type that a seed's first byte stands for: bits 0-2 give A (0),
// MX (1), AAAA (2), PTR (3), or one of the types whose replies carry the
// other records (ANY, TXT, DNSKEY, HTTPS: 4-7), as fuzz/make_corpus.py
// writes them. Defined here, in the header, so that the reply reader's fuzz
// target, which links nothing of the tests, reads its inputs by the same
// table.
constexpr std::uint16_t SeedQueryType(std::uint8_t first) {
    constexpr std::uint16_t kTypes[] = {kTypeA,        kTypeMX,  kTypeAAAA,       kTypePTR,
                                        255 /* ANY */, kTypeTXT, 48 /* DNSKEY */, 65 /* HTTPS */};
    return kTypes[first & 7];
}

// The seed `name`, from the fuzz corpus or else from bench/replies.
ReplySeed LoadReplySeed(std::string_view name);

}  // namespace querka::test
