// The query message: the Domain field's text in label form and the question
// built from it.
#include "dns/query.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "net/address.h"
#include "system/random.h"

namespace querka {

bool EncodeQueryName(std::string_view text, QueryName& encoded) {
    // The Domain field holds at most 255 characters; never read past them.
    const std::size_t n = std::min(text.size(), kMaxNameOctets);
    if (n == 0) {
        return false;
    }

    QueryName name{};
    if (n == 1 && text[0] == '.') {
        name.Size = 1;  // the root name: the single byte 00
        encoded = name;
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
            name.Octets[pos] = static_cast<std::uint8_t>(len);
            pos += len + 1;
            len = 0;
        } else {
            // The label's bytes, then its zero: both must stay inside 255 octets.
            if (pos + 1 + len + 1 >= kMaxNameOctets) {
                return false;
            }
            name.Octets[pos + 1 + len] = static_cast<std::uint8_t>(text[i]);
            ++len;
        }
    }
    name.Octets[pos] = 0;
    name.Size = pos + 1;
    encoded = name;
    return true;
}

namespace {

void PutU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, QueryFrame& frame) {
    BuildQuery(name, type, id, QueryEdns{}, frame);
}

void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, const QueryEdns& edns, QueryFrame& frame) {
    BuildQuery(name, type, id, QueryShape{}, edns, frame);
}

void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, const QueryShape& shape,
                const QueryEdns& edns, QueryFrame& frame) {
    // The bound only keeps a name not made by EncodeQueryName from
    // overrunning the frame.
    const std::size_t nameLength = std::min(name.Size, kMaxNameOctets);
    const bool opt = edns.Rung != EdnsRung::Plain;

    frame.Bytes.fill(0);
    std::uint8_t* message = frame.Bytes.data() + kLengthFieldSize;
    message[2] = shape.RecursionDesired ? 0x01 : 0x00;  // RD
    // AD: the answer's AD bit is wanted; CD: no validation.
    message[3] = static_cast<std::uint8_t>((opt ? 0x20 : 0x00) | (shape.CheckingDisabled ? 0x10 : 0x00));
    PutU16(message + 4, 1);             // QDCOUNT; ANCOUNT and NSCOUNT stay 0
    PutU16(message + 10, opt ? 1 : 0);  // ARCOUNT: the OPT record

    std::uint8_t* question = message + kHeaderSize;
    std::memcpy(question, name.Octets.data(), nameLength);
    PutU16(question + nameLength, type);
    PutU16(question + nameLength + 2, shape.Class);
    std::uint8_t* optRecord = question + nameLength + 4;
    std::size_t length = kHeaderSize + nameLength + 4 + WriteOptRecord(edns, optRecord);
    if (opt && edns.Padded) length += AppendPadding(optRecord, length);

    frame.Length = static_cast<std::uint16_t>(length);
    PutU16(frame.Bytes.data(), frame.Length);
    SetQueryId(frame, id);
}

bool ReverseLookupName(std::string_view text, char* out, std::size_t capacity) {
    // A trailing dot makes a name; a zone or brackets make no plain address.
    if (text.empty() || text.back() == '.' || text.find_first_of("%[]") != std::string_view::npos) return false;
    net::Address address;
    if (!net::ParseAddress(text, &address)) return false;
    char name[kReverseNameSize];
    char* at = name;
    if (address.Family == net::AddressFamily::IPv4) {
        for (int i = 3; i >= 0; --i) {
            at = std::to_chars(at, std::end(name), address.Bytes[static_cast<std::size_t>(i)]).ptr;
            *at++ = '.';
        }
        at = std::copy_n("in-addr.arpa", 12, at);
    } else {
        static constexpr char kHex[] = "0123456789abcdef";
        for (int i = 15; i >= 0; --i) {
            const std::uint8_t byte = address.Bytes[static_cast<std::size_t>(i)];
            *at++ = kHex[byte & 0x0F];
            *at++ = '.';
            *at++ = kHex[byte >> 4];
            *at++ = '.';
        }
        at = std::copy_n("ip6.arpa", 8, at);
    }
    const auto length = static_cast<std::size_t>(at - name);
    if (length >= capacity) return false;
    *std::copy_n(name, length, out) = '\0';
    return true;
}

void SetQueryId(QueryFrame& frame, std::uint16_t id) { PutU16(frame.Bytes.data() + kLengthFieldSize, id); }

std::uint16_t QueryId(const QueryFrame& frame) {
    return static_cast<std::uint16_t>(frame.Bytes[kLengthFieldSize] << 8 | frame.Bytes[kLengthFieldSize + 1]);
}

std::uint16_t RandomQueryId() {
    std::uint8_t bytes[2] = {};
    // A guessable ID would let anyone on the path forge replies: no
    // fallback to a weaker source, ever.
    if (!SystemRandomBytes(bytes, sizeof bytes)) std::abort();
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

ClientCookie RandomClientCookie() {
    ClientCookie cookie{};
    // A guessable cookie would bind nothing: the same rule as for the IDs.
    if (!SystemRandomBytes(cookie.data(), cookie.size())) std::abort();
    return cookie;
}

}  // namespace querka
