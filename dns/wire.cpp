#include "dns/wire.h"

#include <algorithm>

#include "text/text.h"

namespace querka {

namespace {

thread_local std::uint64_t t_nameSteps = 0;

// Adds the steps of one walk over a name to the thread's count as it ends.
struct StepCount {
    std::uint64_t steps = 0;
    ~StepCount() { t_nameSteps += steps; }
};

bool IsPointerByte(std::uint8_t b) { return (b & 0xC0) == 0xC0; }

// The bytes a zone file gives a meaning of their own besides "." and "\":
// quotes, grouping, comments, the origin and directives.
bool IsZoneSpecial(std::uint8_t c) { return c == '"' || c == '(' || c == ')' || c == ';' || c == '@' || c == '$'; }

// Appends one label byte in its shown form; in a zone file's form its
// special bytes are escaped too.
void AppendLabelByte(NameText& text, std::size_t& out, std::uint8_t c, bool plainDot, bool zoneFile) {
    if (c >= 0x21 && c <= 0x7E && c != '\\' && (c != '.' || plainDot) && !(zoneFile && IsZoneSpecial(c))) {
        text[out++] = static_cast<char>(c);
    } else if (c >= 0x21 && c <= 0x7E) {
        text[out++] = '\\';
        text[out++] = static_cast<char>(c);
    } else {
        const auto escape = DecimalEscape(c);
        std::copy(escape.begin(), escape.end(), text.begin() + static_cast<std::ptrdiff_t>(out));
        out += escape.size();
    }
}

// Each byte of a name gives at most an escape's characters: any name fits
// the text.
static_assert(kNameTextSize >= kDecimalEscapeSize * (kMaxNameOctets - 1) + 1);

// The one walk over a name: the pointer, length and size rules, and where
// the name ends in place. In place it reads up to `limit`; behind a pointer,
// up to the end of the message. At most 255 octets and kMaxNamePointers jumps.
NameResult WalkName(std::span<const std::uint8_t> message, std::size_t offset, std::size_t limit, WireName& name,
                    std::size_t& next) {
    name.Size = 0;
    std::size_t p = offset;
    std::size_t lowest = offset;  // every pointer must lead before this
    std::size_t pointers = 0;
    bool inPlace = true;
    std::size_t end = 0;
    StepCount count;

    for (;;) {
        ++count.steps;
        if (p >= limit) return NameResult::PastEnd;
        const std::uint8_t b = message[p];
        if (b == 0) break;
        if (IsPointerByte(b)) {
            if (limit - p < 2) return NameResult::PastEnd;
            const std::size_t target = (std::size_t{b & 0x3Fu} << 8) | message[p + 1];
            if (inPlace) {
                end = p + 2;
                inPlace = false;
                limit = message.size();
            }
            if (target >= limit) return NameResult::PastEnd;
            if (target >= lowest || ++pointers > kMaxNamePointers) {
                return NameResult::Broken;  // forward, to itself, into a loop, or too long a chain
            }
            lowest = target;
            p = target;
            continue;
        }
        if (b > kMaxLabelLength) return NameResult::Broken;
        if (limit - p - 1 < b) return NameResult::PastEnd;
        // The label, and the closing zero still to come.
        if (name.Size + 1 + b + 1 > kMaxNameOctets) return NameResult::Broken;
        for (std::size_t i = p; i <= p + b; ++i, ++name.Size) {
            const std::uint8_t c = message[i];
            name.Octets[name.Size] = c;
            name.Folded[name.Size] = static_cast<std::uint8_t>(FoldAsciiCase(static_cast<char>(c)));
        }
        p += 1 + std::size_t{b};
    }
    next = inPlace ? p + 1 : end;
    return NameResult::Ok;
}

}  // namespace

std::array<char, kDecimalEscapeSize> DecimalEscape(std::uint8_t c) {
    return {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
            static_cast<char>('0' + c % 10)};
}

bool SameName(const WireName& a, const WireName& b) {
    ++t_nameSteps;
    const auto* const end = a.Folded.begin() + static_cast<std::ptrdiff_t>(a.Size);
    return a.Size == b.Size && std::equal(a.Folded.begin(), end, b.Folded.begin());
}

std::uint64_t NameSteps() { return t_nameSteps; }

namespace {

std::size_t WriteLabels(const WireName& name, bool mailbox, bool zoneFile, NameText& text) {
    std::size_t out = 0;
    std::size_t index = 0;
    for (std::size_t at = 0; at < name.Size; at += 1 + std::size_t{name.Octets[at]}, ++index) {
        if (index > 0) {
            text[out++] = (mailbox && index == 1) ? '@' : '.';
        }
        const bool plainDot = mailbox && index == 0;
        for (std::size_t i = at + 1; i <= at + name.Octets[at]; ++i) {
            AppendLabelByte(text, out, name.Octets[i], plainDot, zoneFile);
        }
    }
    text[out] = '\0';
    return out;
}

}  // namespace

std::size_t WriteNameText(const WireName& name, bool mailbox, NameText& text) {
    return WriteLabels(name, mailbox, false, text);
}

std::size_t WriteZoneNameText(const WireName& name, NameText& text) { return WriteLabels(name, false, true, text); }

bool MessageCursor::ReadHeader(MessageHeader& header) {
    MessageCursor at = *this;
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    MessageHeader read;
    if (!at.ReadU16(id) || !at.ReadU16(flags) || !at.ReadU16(read.QuestionCount) || !at.ReadU16(read.AnswerCount) ||
        !at.ReadU16(read.AuthorityCount) || !at.ReadU16(read.AdditionalCount)) {
        return false;
    }
    read.Id = id;
    read.Response = (flags & 0x8000) != 0;
    read.Truncated = (flags & 0x0200) != 0;
    read.AuthenticData = (flags & 0x0020) != 0;
    read.ResponseCode = static_cast<std::uint8_t>(flags & 0x000F);
    header = read;
    *this = at;
    return true;
}

bool MessageCursor::Skip(std::size_t count) {
    if (count > Remaining()) return false;
    offset_ += count;
    return true;
}

bool MessageCursor::ReadU16(std::uint16_t& value) {
    if (Remaining() < 2) return false;
    value = static_cast<std::uint16_t>(message_[offset_] << 8 | message_[offset_ + 1]);
    offset_ += 2;
    return true;
}

bool MessageCursor::ReadU32(std::uint32_t& value) {
    if (Remaining() < 4) return false;
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | message_[offset_ + i];
    offset_ += 4;
    return true;
}

bool MessageCursor::ReadBytes(std::size_t count, std::span<const std::uint8_t>& bytes) {
    if (count > Remaining()) return false;
    bytes = message_.subspan(offset_, count);
    offset_ += count;
    return true;
}

bool MessageCursor::SkipName() {
    std::size_t p = offset_;
    StepCount count;
    while (p < end_) {
        ++count.steps;
        const std::uint8_t b = message_[p];
        if (b == 0) {
            offset_ = p + 1;
            return true;
        }
        if (IsPointerByte(b)) {
            if (end_ - p < 2) return false;
            offset_ = p + 2;
            return true;
        }
        if (b > kMaxLabelLength) return false;  // label types 01 and 10: the end is unknown
        p += 1 + std::size_t{b};
    }
    return false;
}

NameResult MessageCursor::ReadName(WireName& name) {
    std::size_t next = 0;
    const NameResult result = WalkName(message_, offset_, end_, name, next);
    if (result == NameResult::Ok) offset_ = next;
    return result;
}

bool MessageCursor::Within(std::size_t length, MessageCursor& part) const {
    if (length > Remaining()) return false;
    part = *this;
    part.end_ = offset_ + length;
    return true;
}

std::uint16_t HeaderFlags(std::span<const std::uint8_t> message) {
    if (message.size() < 4) return 0;
    return static_cast<std::uint16_t>(message[2] << 8 | message[3]);
}

bool AnswersQuestion(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply) {
    MessageCursor sentQuestion(query);
    MessageCursor replyQuestion(reply);
    MessageHeader sent;
    MessageHeader received;
    if (!sentQuestion.ReadHeader(sent) || !replyQuestion.ReadHeader(received)) return false;
    if (received.Id != sent.Id || !received.Response || received.QuestionCount != 1) return false;
    WireName sentName;
    WireName replyName;
    std::span<const std::uint8_t> sentTail;
    std::span<const std::uint8_t> replyTail;
    return sentQuestion.ReadName(sentName) == NameResult::Ok && replyQuestion.ReadName(replyName) == NameResult::Ok &&
           SameName(sentName, replyName) && sentQuestion.ReadBytes(4, sentTail) &&
           replyQuestion.ReadBytes(4, replyTail) && std::equal(sentTail.begin(), sentTail.end(), replyTail.begin());
}

}  // namespace querka
