// Any bytes as a reply, every record of it written as a zone file writes it.
// Input: a reply seed's form (tests/support/reply_seed.h): the query type
// and length (3 bytes, not used here), then the reply. The reply reader
// hands each record it walks to AppendRdataText by its type, so every
// decoder is reached whatever the query. What must hold: a record's text is the same
// when the message ends right behind its RDATA (nothing past RDLENGTH is
// read), and it is printable ASCII.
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
        const std::size_t start = line_.size();
        // The reader hands on only records whose RDATA is inside.
        if (!querka::AppendRdataText(message, record.RdataOffset, record.RdataLength, record.Type, line_)) std::abort();
        std::string cut;
        querka::AppendRdataText(message.first(record.RdataOffset + record.RdataLength), record.RdataOffset,
                                record.RdataLength, record.Type, cut);
        if (line_.compare(start, std::string::npos, cut) != 0) std::abort();  // read past RDLENGTH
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
