// Any bytes as a reply, every record of it written as a zone file writes it.
// Input: a reply seed's form (tests/support/reply_seed.h): the query type
// and length (3 bytes, not used here), then the reply. Each record the
// header counts is handed to AppendRdataText by its type, so every decoder
// is reached whatever the query. What must hold: a record's text is the same
// when the message ends right behind its RDATA (nothing past RDLENGTH is
// read), and it is printable ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "dns/rdata_text.h"
#include "dns/wire.h"

namespace {

constexpr std::size_t kPrefixSize = 3;

void WriteRecord(std::span<const std::uint8_t> message, std::size_t owner, std::size_t rdata,
                 std::uint16_t rdlength, std::uint16_t type, std::string& line) {
    line.clear();
    querka::AppendOwnerName(message, owner, line);
    const std::size_t start = line.size();
    if (!querka::AppendRdataText(message, rdata, rdlength, type, line)) std::abort();  // the RDATA is inside
    std::string cut;
    querka::AppendRdataText(message.first(rdata + rdlength), rdata, rdlength, type, cut);
    if (line.compare(start, std::string::npos, cut) != 0) std::abort();  // read past RDLENGTH
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefixSize) return -1;
    const std::span<const std::uint8_t> message(data + kPrefixSize, size - kPrefixSize);
    querka::MessageCursor at(message);
    querka::MessageHeader header;
    if (!at.ReadHeader(header)) return 0;
    for (std::uint16_t i = 0; i < header.QuestionCount; ++i) {
        if (!at.SkipName() || !at.Skip(4)) return 0;
    }
    static std::string line;
    const std::uint32_t records = std::uint32_t{header.AnswerCount} + header.AuthorityCount + header.AdditionalCount;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::size_t owner = at.Offset();
        std::uint16_t type = 0;
        std::uint16_t rdlength = 0;
        if (!at.SkipName() || !at.ReadU16(type) || !at.Skip(6) || !at.ReadU16(rdlength)) break;
        const std::size_t rdata = at.Offset();
        if (!at.Skip(rdlength)) break;
        WriteRecord(message, owner, rdata, rdlength, type, line);
    }
    return 0;
}
