// The query message: the Domain field's text in label form and the question
// laid into the packet buffer.
#include "dns/query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "system/random.h"

namespace querka {

bool EncodeQueryName(LookupStateRecord& state) {
    // The Domain field holds at most 255 characters; never read past them.
    const char* text = state.DomainText.data();
    const std::size_t n = ::strnlen(text, kDomainTextSize - 1);
    if (n == 0) {
        return false;
    }

    std::array<std::uint8_t, kEncodedNameSize> name{};
    if (n == 1 && text[0] == '.') {
        state.EncodedName = name;  // the root name: the single byte 00
        return true;
    }

    // One dot at the end names the same domain as none.
    const std::size_t end = text[n - 1] == '.' ? n - 1 : n;
    std::size_t pos = 0;  // place of the current label's length byte
    std::size_t len = 0;  // bytes of the current label so far
    for (std::size_t i = 0; i <= end; ++i) {
        if (i == end || text[i] == '.') {
            if (len == 0 || len > kMaxLabelLength) {
                return false;
            }
            name[pos] = static_cast<std::uint8_t>(len);
            pos += len + 1;
            len = 0;
        } else {
            // The label's bytes, then its zero: both must stay inside 255 octets.
            if (pos + 1 + len + 1 >= kMaxNameOctets) {
                return false;
            }
            name[pos + 1 + len] = static_cast<std::uint8_t>(text[i]);
            ++len;
        }
    }
    name[pos] = 0;
    state.EncodedName = name;
    return true;
}

namespace {

constexpr std::size_t kLengthFieldSize = 2;  // in front of the message, not sent

void PutU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

void BuildQuery(LookupStateRecord& state, std::uint16_t type) {
    // A name from EncodeQueryName ends at its first zero byte, at most 255
    // bytes in; the bound only keeps a stray buffer from being overrun.
    const std::size_t nameLength =
        std::min<std::size_t>(::strnlen(reinterpret_cast<const char*>(state.EncodedName.data()),
                                        kEncodedNameSize),
                              kEncodedNameSize - 1);
    const auto length = static_cast<std::uint16_t>(nameLength + 17);
    // A fresh random ID for every query, never a counter or the clock: with
    // a port that is also the system's choice, an off-path sender cannot
    // guess both and slip a forged reply in ahead of the real one.
    const std::uint16_t id = RandomQueryId();

    state.QueryType = type;
    state.QueryLength = length;
    state.QueryId = id;

    std::uint8_t* frame = state.Packet.data();
    std::memset(frame, 0, 256);
    std::memcpy(frame, &length, sizeof length);  // the machine's own byte order

    std::uint8_t* message = frame + kLengthFieldSize;
    PutU16(message, id);
    message[2] = 0x01;  // RD
    message[3] = 0x00;
    PutU16(message + 4, 1);  // QDCOUNT; ANCOUNT, NSCOUNT and ARCOUNT stay 0

    std::uint8_t* question = message + kHeaderSize;
    std::memcpy(question, state.EncodedName.data(), nameLength);
    question[nameLength] = 0;
    PutU16(question + nameLength + 1, type);
    PutU16(question + nameLength + 3, 1);  // QCLASS IN
}

std::uint16_t RandomQueryId() {
    std::uint8_t bytes[2] = {};
    // A guessable ID would let anyone on the path forge replies: no
    // fallback to a weaker source, ever.
    if (!SystemRandomBytes(bytes, sizeof bytes)) std::abort();
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace querka
