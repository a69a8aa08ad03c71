// The query message: a name in label form and the question built from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dns/edns.h"
#include "dns/wire.h"

namespace querka {

// A name in label form, as it goes into a question: length bytes and labels,
// closed by a zero byte; only [0, Size) of Octets is set.
struct QueryName {
    std::size_t Size = 0;  // 1 (the root) to 255
    std::array<std::uint8_t, kMaxNameOctets> Octets{};

    std::span<const std::uint8_t> Bytes() const { return {Octets.data(), Size}; }
    bool operator==(const QueryName&) const = default;
};

// The longest query: the header, a name of 255 octets, QTYPE and QCLASS, and
// the OPT record with both cookies at their longest.
inline constexpr std::size_t kMaxQuerySize = kHeaderSize + kMaxNameOctets + 4 + kMaxOptRecordSize;
// The same padded (QueryEdns::Padded): a Padding option behind the cookie,
// up to the next multiple of the block.
inline constexpr std::size_t kMaxPaddedQuerySize =
    (kMaxQuerySize + kOptionHeaderSize + kPaddingBlockSize - 1) / kPaddingBlockSize * kPaddingBlockSize;

// One query as it is sent: the message behind its length field, so that
// one buffer serves both transports.
struct QueryFrame {
    std::array<std::uint8_t, kLengthFieldSize + kMaxPaddedQuerySize> Bytes{};
    std::uint16_t Length = 0;  // of the message alone

    // The message, as a datagram carries it.
    std::span<const std::uint8_t> Message() const { return {Bytes.data() + kLengthFieldSize, Length}; }
    // The length field and the message, as a TCP stream carries them.
    std::span<const std::uint8_t> Framed() const { return {Bytes.data(), kLengthFieldSize + Length}; }
};

// `text` (at most 255 bytes are read) in label form into `encoded`, bytes
// copied as typed. A lone "." is the root name and one dot at the end
// changes nothing. False for a text that DNS cannot carry: empty, an empty
// label (a dot in front, two dots in a row), a label over 63 bytes, or an
// encoded name over 255 bytes; `encoded` is then left as it was and no query
// may be built from it.
bool EncodeQueryName(std::string_view text, QueryName& encoded);

// Room for the longest reverse name: 32 nibbles and their dots, "ip6.arpa"
// and the zero.
inline constexpr std::size_t kReverseNameSize = 2 * 32 + 8 + 1;

// Whether `text` (blanks trimmed) asks for a reverse lookup, and if so the
// name it asks for into `out` (at most capacity-1 characters and a zero).
// It does when it is an IPv4 address in dotted-decimal form or an IPv6
// address in any of its text forms (RFC 4291 2.2, one that ends in an IPv4
// address included), with no zone and no brackets; everything else is a
// name (a trailing dot, a zone, three parts). The name: the four octets
// reversed under in-addr.arpa ("1.2.0.192.in-addr.arpa"), or the 32 nibbles
// reversed under ip6.arpa in lower case (RFC 3596 2.5). False, with `out`
// untouched, for a name or when the reverse name does not fit.
bool ReverseLookupName(std::string_view text, char* out, std::size_t capacity);

// What a query asks besides its name and type: the header's RD and CD bits
// and the question's class. The defaults are the window's queries; querka-cli
// may change them.
struct QueryShape {
    bool RecursionDesired = true;   // RD: the server may ask others (RFC 1035 4.1.1)
    bool CheckingDisabled = false;  // CD: a validating server answers without validating (RFC 4035 3.2.2)
    std::uint16_t Class = kClassIN;
    bool operator==(const QueryShape&) const = default;
};

// The query for `name` and `type` (class IN, RD set) with the ID `id`: a
// plain one, nothing behind the question.
void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, QueryFrame& frame);
// The same with `edns` behind the question: unless Plain, AD set in the
// header (RFC 6840 5.7) and the OPT record counted in ARCOUNT.
void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, const QueryEdns& edns, QueryFrame& frame);
// The same with the header bits and the class of `shape`.
void BuildQuery(const QueryName& name, std::uint16_t type, std::uint16_t id, const QueryShape& shape,
                const QueryEdns& edns, QueryFrame& frame);

// Puts `id` in the query's ID field; QueryId reads it.
void SetQueryId(QueryFrame& frame, std::uint16_t id);
std::uint16_t QueryId(const QueryFrame& frame);

// A 16-bit value from the operating system's secure generator, for a query's
// ID: never a counter or the clock, so that with a port that is also the
// system's choice an off-path sender cannot guess both and slip a forged
// reply in ahead of the real one.
std::uint16_t RandomQueryId();

// A client cookie (RFC 7873 4.1) from the same generator: one for each lookup.
ClientCookie RandomClientCookie();

}  // namespace querka
