#include "support/dns_message.h"

#include <algorithm>

namespace querka::test {

Bytes U16(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes U32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Name(std::string_view dotted) {
    Bytes out;
    while (!dotted.empty()) {
        const std::size_t dot = std::min(dotted.find('.'), dotted.size());
        out.push_back(static_cast<std::uint8_t>(dot));
        out.insert(out.end(), dotted.begin(), dotted.begin() + static_cast<std::ptrdiff_t>(dot));
        dotted.remove_prefix(std::min(dot + 1, dotted.size()));
    }
    out.push_back(0);
    return out;
}

Bytes Label(std::size_t length, char fill) {
    Bytes label(length + 1, static_cast<std::uint8_t>(fill));
    label[0] = static_cast<std::uint8_t>(length);
    return label;
}

Bytes Ptr(std::size_t offset) { return U16(0xC000 | static_cast<std::uint32_t>(offset)); }

Bytes Header(std::uint16_t id, std::uint16_t flags, std::uint16_t qdcount, std::uint16_t ancount) {
    return Cat({U16(id), U16(flags), U16(qdcount), U16(ancount), U16(0), U16(0)});
}

Bytes Question(std::string_view name, std::uint16_t type) {
    return Cat({Name(name), U16(type), U16(1)});
}

Bytes Soa(const Bytes& mname, const Bytes& rname) { return Cat({mname, rname, Bytes(20, 0)}); }

Bytes Mx(std::uint16_t preference, const Bytes& exchange) { return Cat({U16(preference), exchange}); }

namespace {

Bytes RecordWithLength(const Bytes& owner, std::uint16_t type, std::size_t rdlength,
                       const Bytes& rdata, std::uint32_t ttl) {
    return Cat({owner, U16(type), U16(1), U32(ttl), U16(static_cast<std::uint32_t>(rdlength)), rdata});
}

}  // namespace

Bytes Record(const Bytes& owner, std::uint16_t type, const Bytes& rdata, std::uint32_t ttl) {
    return RecordWithLength(owner, type, rdata.size(), rdata, ttl);
}

void Message::Raw(const Bytes& part) { bytes.insert(bytes.end(), part.begin(), part.end()); }

std::size_t Message::Rr(const Bytes& owner, std::uint16_t type, const Bytes& rdata,
                        std::uint32_t ttl) {
    return Rr(owner, type, rdata.size(), rdata, ttl);
}

std::size_t Message::Rr(const Bytes& owner, std::uint16_t type, std::size_t rdlength,
                        const Bytes& rdata, std::uint32_t ttl) {
    Raw(RecordWithLength(owner, type, rdlength, rdata, ttl));
    if (bytes.size() >= 12) {
        const auto count = static_cast<std::uint16_t>((bytes[6] << 8 | bytes[7]) + 1);
        bytes[6] = static_cast<std::uint8_t>(count >> 8);
        bytes[7] = static_cast<std::uint8_t>(count);
    }
    return bytes.size() - rdata.size();
}

Message ExampleReply() {
    return {Cat({Header(0x1234, 0x8180), Question("example.com", rr::A)})};
}

Bytes Reply(const Bytes& query, const std::vector<Bytes>& records, std::uint8_t rcode) {
    Bytes out = query;
    out[2] = static_cast<std::uint8_t>(0x84 | (query[2] & 0x01));
    out[3] = rcode;
    out[6] = static_cast<std::uint8_t>(records.size() >> 8);
    out[7] = static_cast<std::uint8_t>(records.size());
    for (const Bytes& record : records) out.insert(out.end(), record.begin(), record.end());
    return out;
}

std::uint16_t QueryType(const Bytes& query) {
    if (query.size() < 4) return 0;
    return static_cast<std::uint16_t>(query[query.size() - 4] << 8 | query[query.size() - 3]);
}

}  // namespace querka::test
