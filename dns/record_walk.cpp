/*
 * The constructor moves one cursor past the header and questions, and each Next call moves it over
 * one more record. RdataOf works on cursors of its own, so reading RDATA never shifts the walk.
 */
#include "dns/record_walk.h"

namespace querka {

RecordWalk::RecordWalk(std::span<const std::uint8_t> message) : message_(message), at_(message) {
    hasHeader_ = at_.ReadHeader(header_);
    if (!hasHeader_) return;
    for (std::uint16_t i = 0; i < header_.QuestionCount; ++i) {
        if (!at_.SkipName() || !at_.Skip(4)) return;  // QTYPE, QCLASS
    }
    // Set only once every question is passed; an earlier return leaves 0, so Next yields nothing.
    // The sum needs 32 bits, as three full counts make 196,605.
    records_ = std::uint32_t{header_.AnswerCount} + header_.AuthorityCount + header_.AdditionalCount;
}

bool RecordWalk::Next(RecordView& record) {
    if (next_ >= records_) return false;
    const std::uint32_t i = next_;
    std::uint16_t rdlength = 0;
    record.Message = message_;
    record.OwnerOffset = at_.Offset();
    if (!at_.SkipName() || !at_.ReadU16(record.Type) || !at_.ReadU16(record.Class) || !at_.ReadU32(record.Ttl) ||
        !at_.ReadU16(rdlength)) {
        // The cursor may now stand inside a broken record, so zero makes every later call return
        // false.
        records_ = 0;
        return false;
    }
    record.RdataOffset = at_.Offset();
    record.RdataLength = rdlength;
    if (!at_.Skip(rdlength)) {
        records_ = 0;
        return false;
    }
    // With counts 2, 1 and 1, records 0 and 1 are Answer, 2 is Authority and 3 is Additional.
    if (i < header_.AnswerCount) {
        record.Section = RecordSection::Answer;
    } else if (i < std::uint32_t{header_.AnswerCount} + header_.AuthorityCount) {
        record.Section = RecordSection::Authority;
    } else {
        record.Section = RecordSection::Additional;
    }
    ++next_;
    return true;
}

MessageCursor RdataOf(const RecordView& record) {
    MessageCursor rdata(record.Message, record.RdataOffset);
    MessageCursor part = rdata;
    rdata.Within(record.RdataLength, part);
    return part;
}

}  // namespace querka
