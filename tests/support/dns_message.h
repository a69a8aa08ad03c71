// DNS messages for the C++ tests, composed from their parts: names, records,
// headers and whole replies. Fixtures whose bytes matter to a test are
// written out in the test; this is for the messages around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "dns/wire.h"

namespace querka::test {

using Bytes = std::vector<std::uint8_t>;

// Record TYPE values.
namespace rr {
inline constexpr std::uint16_t A = kTypeA, NS = kTypeNS, CNAME = kTypeCNAME, SOA = kTypeSOA, MX = kTypeMX,
                               TXT = kTypeTXT, AAAA = kTypeAAAA;
}  // namespace rr

// An IPv4 address from its four octets, the first in the most significant
// byte, as the program keeps addresses.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// Big-endian fields.
Bytes U16(std::uint32_t value);
Bytes U32(std::uint32_t value);
// The parts one after another.
Bytes Cat(std::initializer_list<Bytes> parts);

// A name with its labels written out and its zero byte; "" is the root name
// and a dot at the end changes nothing.
Bytes Name(std::string_view dotted);
// One label: its length byte and `length` bytes of `fill`.
Bytes Label(std::size_t length, char fill = 'x');
// A compression pointer to `offset`.
Bytes Ptr(std::size_t offset);
// A pointer to the question's name, which stands at offset 12.
inline const Bytes kQnamePtr = {0xC0, 0x0C};

// ID, flags and the four counts (ARCOUNT and NSCOUNT zero).
Bytes Header(std::uint16_t id, std::uint16_t flags, std::uint16_t qdcount = 1, std::uint16_t ancount = 0);
// QNAME, QTYPE and QCLASS IN.
Bytes Question(std::string_view name, std::uint16_t type);

// RDATA of an SOA record: MNAME, RNAME and the five numbers, all zero.
Bytes Soa(const Bytes& mname, const Bytes& rname);
// RDATA of an MX record.
Bytes Mx(std::uint16_t preference, const Bytes& exchange);

// A resource record of class IN whose RDLENGTH is the size of `rdata`.
Bytes Record(const Bytes& owner, std::uint16_t type, const Bytes& rdata, std::uint32_t ttl = 3600);

// A message put together part by part. Each record added by Rr is counted
// in ANCOUNT (the reader reads as many records as the header counts, in
// whichever section); what Raw adds is not counted.
struct Message {
    Bytes bytes;

    void Raw(const Bytes& part);
    // Appends a record; returns the offset of its RDATA.
    std::size_t Rr(const Bytes& owner, std::uint16_t type, const Bytes& rdata, std::uint32_t ttl = 3600);
    // The same with an RDLENGTH that need not be the size of `rdata`.
    std::size_t Rr(const Bytes& owner, std::uint16_t type, std::size_t rdlength, const Bytes& rdata,
                   std::uint32_t ttl = 3600);
};

// The reply to the A query for example.com up to its question: ID 1234,
// flags 8180, one question and no counted records; kExampleQueryLength
// bytes, the length of that query, with QNAME at offset 12.
inline constexpr std::uint16_t kExampleQueryLength = 29;
Message ExampleReply();

// The reply to `query`: its ID and question, QR and AA set, RD as the query
// had it, then `records`, all counted as answers; nothing of the query's OPT
// record, as from a server without EDNS.
Bytes Reply(const Bytes& query, const std::vector<Bytes>& records, std::uint8_t rcode = 0);

// The QTYPE of a message's first question, its name written out.
std::uint16_t QueryType(const Bytes& query);

// An OPT record (RFC 6891): root owner, the payload size, the upper eight
// bits of the response code, version 0, and `options` as its RDATA.
Bytes Opt(const Bytes& options = {}, std::uint8_t extendedRcode = 0, std::uint16_t payloadSize = 1232);
// A COOKIE option (code 10) holding `cookie`: the client's 8 bytes, then the
// server's.
Bytes CookieOption(const Bytes& cookie);
// `message` with `record` behind it, counted in ARCOUNT.
Bytes WithAdditional(Bytes message, const Bytes& record);

// The OPT record of a query as the program writes it, right behind the
// question: whether there is one, its payload size, its DO bit, its COOKIE
// option's bytes (empty without one) and every option's code and data in
// order.
struct QueryOpt {
    bool present = false;
    std::uint16_t payloadSize = 0;
    bool dnssec = false;
    Bytes cookie;
    std::vector<std::pair<std::uint16_t, Bytes>> options;
};
QueryOpt ReadQueryOpt(const Bytes& query);

}  // namespace querka::test
