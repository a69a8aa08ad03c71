#include "support/reply_seed.h"

#include <fstream>
#include <iterator>
#include <string>

namespace querka::test {

ReplySeed LoadReplySeed(std::string_view name) {
    std::ifstream file(std::string(QUERKA_REPLY_CORPUS) + "/" + std::string(name), std::ios::binary);
    if (!file) file.open(std::string(QUERKA_BENCH_REPLIES) + "/" + std::string(name), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ReplySeed seed;
    if (bytes.size() < 3) return seed;
    // One byte for the query type, the query length high byte first.
    seed.queryType = SeedQueryType(bytes[0]);
    seed.queryLength = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    seed.reply.assign(bytes.begin() + 3, bytes.end());
    return seed;
}

}  // namespace querka::test
