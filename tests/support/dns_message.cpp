#include "support/dns_message.h"

#include <algorithm>

namespace querka::test {

Bytes U16(std::uint32_t value) { return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}; }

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

Bytes Question(std::string_view name, std::uint16_t type) { return Cat({Name(name), U16(type), U16(1)}); }

Bytes Soa(const Bytes& mname, const Bytes& rname) { return Cat({mname, rname, Bytes(20, 0)}); }

Bytes Mx(std::uint16_t preference, const Bytes& exchange) { return Cat({U16(preference), exchange}); }

namespace {

Bytes RecordWithLength(const Bytes& owner, std::uint16_t type, std::size_t rdlength, const Bytes& rdata,
                       std::uint32_t ttl) {
    return Cat({owner, U16(type), U16(1), U32(ttl), U16(static_cast<std::uint32_t>(rdlength)), rdata});
}

}  // namespace

Bytes Record(const Bytes& owner, std::uint16_t type, const Bytes& rdata, std::uint32_t ttl) {
    return RecordWithLength(owner, type, rdata.size(), rdata, ttl);
}

void Message::Raw(const Bytes& part) { bytes.insert(bytes.end(), part.begin(), part.end()); }

std::size_t Message::Rr(const Bytes& owner, std::uint16_t type, const Bytes& rdata, std::uint32_t ttl) {
    return Rr(owner, type, rdata.size(), rdata, ttl);
}

std::size_t Message::Rr(const Bytes& owner, std::uint16_t type, std::size_t rdlength, const Bytes& rdata,
                        std::uint32_t ttl) {
    Raw(RecordWithLength(owner, type, rdlength, rdata, ttl));
    if (bytes.size() >= 12) {
        const auto count = static_cast<std::uint16_t>((bytes[6] << 8 | bytes[7]) + 1);
        bytes[6] = static_cast<std::uint8_t>(count >> 8);
        bytes[7] = static_cast<std::uint8_t>(count);
    }
    return bytes.size() - rdata.size();
}

Message ExampleReply() { return {Cat({Header(0x1234, 0x8180), Question("example.com", rr::A)})}; }

namespace {

// Where the first question of a message ends, its name written out (as in a
// query); at most the message's size.
std::size_t QuestionEnd(const Bytes& message) {
    std::size_t at = 12;
    while (at < message.size() && message[at] != 0) at += 1 + std::size_t{message[at]};
    return std::min(at + 1 + 4, message.size());
}

}  // namespace

Bytes Reply(const Bytes& query, const std::vector<Bytes>& records, std::uint8_t rcode) {
    Bytes out(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(QuestionEnd(query)));
    out[2] = static_cast<std::uint8_t>(0x84 | (query[2] & 0x01));
    out[3] = rcode;
    out[6] = static_cast<std::uint8_t>(records.size() >> 8);
    out[7] = static_cast<std::uint8_t>(records.size());
    out[10] = 0;  // ARCOUNT: the query's OPT record stays behind
    out[11] = 0;
    for (const Bytes& record : records) out.insert(out.end(), record.begin(), record.end());
    return out;
}

std::uint16_t QueryType(const Bytes& query) {
    const std::size_t end = QuestionEnd(query);
    if (end < 16) return 0;
    return static_cast<std::uint16_t>(query[end - 4] << 8 | query[end - 3]);
}

Bytes Opt(const Bytes& options, std::uint8_t extendedRcode, std::uint16_t payloadSize) {
    return Cat({{0},
                U16(41),
                U16(payloadSize),
                {extendedRcode, 0, 0, 0},
                U16(static_cast<std::uint32_t>(options.size())),
                options});
}

Bytes CookieOption(const Bytes& cookie) {
    return Cat({U16(10), U16(static_cast<std::uint32_t>(cookie.size())), cookie});
}

Bytes WithAdditional(Bytes message, const Bytes& record) {
    const auto count = static_cast<std::uint16_t>((message[10] << 8 | message[11]) + 1);
    message[10] = static_cast<std::uint8_t>(count >> 8);
    message[11] = static_cast<std::uint8_t>(count);
    message.insert(message.end(), record.begin(), record.end());
    return message;
}

QueryOpt ReadQueryOpt(const Bytes& query) {
    QueryOpt opt;
    const std::size_t at = QuestionEnd(query);
    if (query.size() < at + 11 || query[at] != 0 || query[at + 1] != 0 || query[at + 2] != 41) return opt;
    opt.present = true;
    opt.payloadSize = static_cast<std::uint16_t>(query[at + 3] << 8 | query[at + 4]);
    opt.dnssec = (query[at + 7] & 0x80) != 0;
    for (std::size_t o = at + 11; o + 4 <= query.size();) {
        const auto code = static_cast<std::uint16_t>(query[o] << 8 | query[o + 1]);
        const std::size_t length = std::size_t{query[o + 2]} << 8 | query[o + 3];
        if (o + 4 + length > query.size()) break;
        const Bytes data(query.begin() + static_cast<std::ptrdiff_t>(o + 4),
                         query.begin() + static_cast<std::ptrdiff_t>(o + 4 + length));
        if (code == 10) opt.cookie = data;
        opt.options.emplace_back(code, data);
        o += 4 + length;
    }
    return opt;
}

}  // namespace querka::test
