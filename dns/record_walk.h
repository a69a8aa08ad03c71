// The one walk over a message's records, which every reading of a received
// message takes: the reply reader's and that of its OPT record alike.
#pragma once

#include <cstdint>
#include <span>

#include "dns/finding.h"
#include "dns/wire.h"

namespace querka {

// Walks the records that the header counts (answer, authority and additional
// alike) behind the questions it counts, each stepped over by its owner name
// in place and its RDLENGTH, so that each is met once and no pointer is
// followed. The walk ends where a question or a record reaches past the
// message; bytes behind the counted records are not read. At most 3 x
// 65,535 records, and each takes at least 11 bytes.
class RecordWalk {
public:
    explicit RecordWalk(std::span<const std::uint8_t> message);

    // False when not even the header is there: then no record is walked.
    bool HasHeader() const { return hasHeader_; }
    const MessageHeader& Header() const { return header_; }

    // The next record, in place in the message (all of `record` but its
    // QueryType); false once every counted record was met, or where one
    // reaches past the message.
    bool Next(RecordView& record);

private:
    std::span<const std::uint8_t> message_;
    MessageCursor at_;
    MessageHeader header_;
    bool hasHeader_ = false;
    std::uint32_t next_ = 0;
    std::uint32_t records_ = 0;
};

// The RDATA of a record met by the walk: a cursor that reads in place only
// inside it.
MessageCursor RdataOf(const RecordView& record);

}  // namespace querka
