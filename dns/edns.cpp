#include "dns/edns.h"

#include <algorithm>

namespace querka {

namespace {

std::uint8_t* PutU16(std::uint8_t* at, std::size_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
    return at + 2;
}

// The options of an OPT record's RDATA: the first COOKIE counts, the others
// are passed over. Each option takes at least four bytes of the RDATA.
void ReadOptions(MessageCursor rdata, EdnsReading& reading) {
    std::uint16_t code = 0;
    std::uint16_t length = 0;
    std::span<const std::uint8_t> data;
    while (rdata.ReadU16(code) && rdata.ReadU16(length) && rdata.ReadBytes(length, data)) {
        if (code != kOptionCookie || reading.Cookie) continue;
        reading.Cookie = true;
        if (data.size() >= kClientCookieSize) std::copy_n(data.begin(), kClientCookieSize, reading.Client.begin());
        if (data.size() < kClientCookieSize + kMinServerCookieSize ||
            data.size() > kClientCookieSize + kMaxServerCookieSize) {
            continue;
        }
        reading.CookieSound = true;
        const auto server = data.subspan(kClientCookieSize);
        std::copy(server.begin(), server.end(), reading.Server.Bytes.begin());
        reading.Server.Size = static_cast<std::uint8_t>(server.size());
    }
}

}  // namespace

std::size_t WriteOptRecord(const QueryEdns& edns, std::uint8_t* out) {
    if (edns.Rung == EdnsRung::Plain) return 0;
    const bool cookie = edns.Rung == EdnsRung::Cookie;
    const std::size_t serverSize = std::min<std::size_t>(edns.Server.Size, kMaxServerCookieSize);
    const std::size_t optionSize = cookie ? kClientCookieSize + serverSize : 0;
    std::uint8_t* at = out;
    *at++ = 0;  // the root name
    at = PutU16(at, kTypeOPT);
    at = PutU16(at, kEdnsPayloadSize);
    at = std::fill_n(at, 4, std::uint8_t{0});  // extended RCODE, version 0, DO and Z clear
    at = PutU16(at, cookie ? 4 + optionSize : 0);
    if (cookie) {
        at = PutU16(at, kOptionCookie);
        at = PutU16(at, optionSize);
        at = std::copy(edns.Client.begin(), edns.Client.end(), at);
        at = std::copy_n(edns.Server.Bytes.begin(), serverSize, at);
    }
    return static_cast<std::size_t>(at - out);
}

bool ReadEdns(std::span<const std::uint8_t> message, EdnsReading& reading) {
    reading = {};
    MessageCursor at(message);
    MessageHeader header;
    if (!at.ReadHeader(header)) return false;
    for (std::uint16_t i = 0; i < header.QuestionCount; ++i) {
        if (!at.SkipName() || !at.Skip(4)) return true;
    }
    const std::uint32_t beforeAdditional = std::uint32_t{header.AnswerCount} + header.AuthorityCount;
    const std::uint32_t records = beforeAdditional + header.AdditionalCount;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::size_t owner = at.Offset();
        std::uint16_t type = 0;
        std::uint16_t payloadSize = 0;
        std::uint32_t ttl = 0;
        std::uint16_t rdlength = 0;
        if (!at.SkipName() || !at.ReadU16(type) || !at.ReadU16(payloadSize) || !at.ReadU32(ttl) ||
            !at.ReadU16(rdlength)) {
            break;
        }
        MessageCursor rdata = at;
        if (!at.Within(rdlength, rdata) || !at.Skip(rdlength)) break;
        if (type != kTypeOPT) continue;
        if (reading.Opt || i < beforeAdditional || message[owner] != 0) {
            reading.Opt = true;
            reading.Malformed = true;
            break;
        }
        reading.Opt = true;
        reading.ExtendedResponseCode = static_cast<std::uint8_t>(ttl >> 24);
        reading.Version = static_cast<std::uint8_t>(ttl >> 16);
        ReadOptions(rdata, reading);
    }
    return true;
}

unsigned ResponseCodeOf(const MessageHeader& header, const EdnsReading& reading) {
    return unsigned{reading.ExtendedResponseCode} << 4 | header.ResponseCode;
}

bool CookieFits(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply) {
    EdnsReading sent;
    EdnsReading received;
    ReadEdns(query, sent);
    if (!sent.Cookie) return true;
    ReadEdns(reply, received);
    if (!received.Cookie) return true;
    // The query's own option may hold the client cookie alone; a reply's
    // holds both.
    return received.CookieSound && received.Client == sent.Client;
}

}  // namespace querka
