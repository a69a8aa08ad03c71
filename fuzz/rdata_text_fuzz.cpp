// Any bytes as a reply, every record of it written as a zone file writes it.
// Input: a reply seed's form (tests/support/reply_seed.h): the query type
// and length (3 bytes, not used here), then the reply. The reply reader
// hands each record it walks to AppendRdataText by its type, so every
// decoder is reached whatever the query. What must hold: the RDATA is written
// (it lies inside the message), nothing outside the message is read (the
// input is exactly the message, under AddressSanitizer), and the text is
// printable ASCII. That nothing past RDLENGTH is read in place is the unit
// tests' to show, with bait behind the RDATA: here a name in the RDATA may
// point back to one whose labels run on past it, as decompression allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "dns/rdata_text.h"
#include "dns/reply_reader.h"
#include "dns/wire.h"

namespace {

constexpr std::size_t kPrefixSize = 3;

// Writes each record the reader hands on and checks its text.
class RecordWriter : public querka::FindingSink {
public:
    void Found(const querka::Finding&) override {}
    void Record(const querka::RecordView& record) override {
        const std::span<const std::uint8_t> message = record.Message;
        line_.clear();
        querka::AppendOwnerName(message, record.OwnerOffset, line_);
        // The reader hands on only records whose RDATA is inside.
        if (!querka::AppendRdataText(message, record.RdataOffset, record.RdataLength, record.Type, line_)) std::abort();
        if (!std::all_of(line_.begin(), line_.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) std::abort();
    }

private:
    std::string line_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefixSize) return -1;
    const std::span<const std::uint8_t> message(data + kPrefixSize, size - kPrefixSize);
    static RecordWriter writer;
    querka::ReadReply(message, querka::kTypeA, writer);
    return 0;
}
