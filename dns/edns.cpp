#include "dns/edns.h"

#include <algorithm>

#include "dns/record_walk.h"
#include "net/address.h"

namespace querka {

namespace {

std::uint8_t* PutU16(std::uint8_t* at, std::size_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
    return at + 2;
}

// The address bits of a family, or 0 for one the option does not know.
unsigned FamilyBits(std::uint16_t family) {
    if (family == kSubnetFamilyIPv4) return 32;
    if (family == kSubnetFamilyIPv6) return 128;
    return 0;
}

// The address bytes that a prefix of `bits` needs.
std::size_t PrefixBytes(unsigned bits) { return (bits + 7) / 8; }

// A Client Subnet option's data, when it is sound.
void ReadClientSubnet(std::span<const std::uint8_t> data, ClientSubnet& subnet) {
    if (data.size() < kClientSubnetFixedSize) return;
    const auto family = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const unsigned bits = FamilyBits(family);
    const unsigned source = data[2];
    const unsigned scope = data[3];
    const auto address = data.subspan(kClientSubnetFixedSize);
    if (bits == 0 || source > bits || scope > bits || address.size() != PrefixBytes(source)) return;
    subnet.Family = family;
    subnet.SourcePrefix = static_cast<std::uint8_t>(source);
    subnet.ScopePrefix = static_cast<std::uint8_t>(scope);
    std::copy(address.begin(), address.end(), subnet.Address.begin());
}

// The options of an OPT record's RDATA: the first COOKIE, NSID and Client
// Subnet count, the others are passed over. Each option takes at least four
// bytes of the RDATA.
void ReadOptions(MessageCursor rdata, EdnsReading& reading) {
    std::uint16_t code = 0;
    std::uint16_t length = 0;
    std::span<const std::uint8_t> data;
    bool subnet = false;
    while (rdata.ReadU16(code) && rdata.ReadU16(length) && rdata.ReadBytes(length, data)) {
        if (code == kOptionNsid && !reading.Nsid) {
            reading.Nsid = true;
            reading.NsidSize = length;
            std::copy_n(data.begin(), std::min(data.size(), kMaxNsidSize), reading.NsidBytes.begin());
            continue;
        }
        if (code == kOptionClientSubnet && !subnet) {
            subnet = true;
            ReadClientSubnet(data, reading.Subnet);
            continue;
        }
        if (code != kOptionCookie || reading.Cookie) continue;
        reading.Cookie = true;
        if (data.size() >= kClientCookieSize) std::copy_n(data.begin(), kClientCookieSize, reading.Client.begin());
        reading.ClientOnly = data.size() == kClientCookieSize;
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

bool MakeClientSubnet(std::uint16_t family, const std::uint8_t* address, unsigned prefix, ClientSubnet& subnet) {
    const unsigned bits = FamilyBits(family);
    if (bits == 0 || prefix > bits) return false;
    ClientSubnet made;
    made.Family = family;
    made.SourcePrefix = static_cast<std::uint8_t>(prefix);
    const std::size_t whole = prefix / 8;
    std::copy_n(address, whole, made.Address.begin());
    // The bits behind the prefix go out as zero (RFC 7871 6).
    if (prefix % 8 != 0) made.Address[whole] = static_cast<std::uint8_t>(address[whole] & (0xFF00u >> (prefix % 8)));
    subnet = made;
    return true;
}

std::size_t WriteOptRecord(const QueryEdns& edns, std::uint8_t* out) {
    if (edns.Rung == EdnsRung::Plain) return 0;
    const EdnsRequest& request = edns.Request;
    const bool cookie = edns.Rung == EdnsRung::Cookie;
    const std::size_t serverSize = std::min<std::size_t>(edns.Server.Size, kMaxServerCookieSize);
    const std::size_t cookieSize = kClientCookieSize + serverSize;
    const bool subnet = FamilyBits(request.Subnet.Family) != 0;
    const std::size_t subnetSize =
        kClientSubnetFixedSize + std::min(PrefixBytes(request.Subnet.SourcePrefix), kMaxClientSubnetAddress);
    const std::size_t rdlength = (cookie ? kOptionHeaderSize + cookieSize : 0) +
                                 (request.Nsid ? kOptionHeaderSize : 0) + (subnet ? kOptionHeaderSize + subnetSize : 0);
    std::uint8_t* at = out;
    *at++ = 0;  // the root name
    at = PutU16(at, kTypeOPT);
    at = PutU16(at, request.PayloadSize);
    at = std::fill_n(at, 2, std::uint8_t{0});  // extended RCODE, version 0
    *at++ = request.Dnssec ? 0x80 : 0x00;      // DO; Z clear
    *at++ = 0;
    at = PutU16(at, rdlength);
    if (cookie) {
        at = PutU16(at, kOptionCookie);
        at = PutU16(at, cookieSize);
        at = std::copy(edns.Client.begin(), edns.Client.end(), at);
        at = std::copy_n(edns.Server.Bytes.begin(), serverSize, at);
    }
    if (request.Nsid) {
        at = PutU16(at, kOptionNsid);
        at = PutU16(at, 0);  // asked with no data (RFC 5001 2.3)
    }
    if (subnet) {
        at = PutU16(at, kOptionClientSubnet);
        at = PutU16(at, subnetSize);
        at = PutU16(at, request.Subnet.Family);
        *at++ = request.Subnet.SourcePrefix;
        *at++ = 0;  // SCOPE PREFIX-LENGTH: 0 in a query
        at = std::copy_n(request.Subnet.Address.begin(), subnetSize - kClientSubnetFixedSize, at);
    }
    return static_cast<std::size_t>(at - out);
}

net::Address ClientSubnetAddress(const ClientSubnet& subnet) {
    net::Address address;
    if (FamilyBits(subnet.Family) == 0) return address;
    address.Family = subnet.Family == kSubnetFamilyIPv4 ? net::AddressFamily::IPv4 : net::AddressFamily::IPv6;
    address.Bytes = subnet.Address;
    return address;
}

std::string ClientSubnetText(const ClientSubnet& subnet) {
    if (FamilyBits(subnet.Family) == 0) return {};
    char text[net::kAddressTextSize];
    net::FormatAddress(ClientSubnetAddress(subnet), text, sizeof text);
    return std::string(text) + "/" + std::to_string(subnet.SourcePrefix) + "/" + std::to_string(subnet.ScopePrefix);
}

namespace {

std::span<const std::uint8_t> KeptNsid(const EdnsReading& reading) {
    return std::span(reading.NsidBytes).first(std::min<std::size_t>(reading.NsidSize, kMaxNsidSize));
}

}  // namespace

std::string NsidHex(const EdnsReading& reading, bool spaced) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : KeptNsid(reading)) {
        if (spaced && !out.empty()) out += ' ';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::string NsidText(const EdnsReading& reading) {
    std::string out;
    for (const std::uint8_t byte : KeptNsid(reading))
        out += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    return out;
}

std::size_t AppendPadding(std::uint8_t* opt, std::size_t messageLength) {
    const std::size_t padded = messageLength + kOptionHeaderSize;
    const std::size_t zeros = (kPaddingBlockSize - padded % kPaddingBlockSize) % kPaddingBlockSize;
    std::uint8_t* rdlength = opt + kOptRecordSize - 2;
    const std::size_t optionsLength = static_cast<std::size_t>(rdlength[0] << 8 | rdlength[1]);
    PutU16(rdlength, optionsLength + kOptionHeaderSize + zeros);
    std::uint8_t* at = opt + kOptRecordSize + optionsLength;
    at = PutU16(at, kOptionPadding);
    at = PutU16(at, zeros);
    std::fill_n(at, zeros, std::uint8_t{0});
    return kOptionHeaderSize + zeros;
}

bool ReadEdns(std::span<const std::uint8_t> message, EdnsReading& reading) {
    reading = {};
    RecordWalk walk(message);
    if (!walk.HasHeader()) return false;
    RecordView record;
    while (walk.Next(record)) {
        if (record.Type != kTypeOPT) continue;
        if (reading.Opt || record.Section != RecordSection::Additional || message[record.OwnerOffset] != 0) {
            reading.Opt = true;
            reading.Malformed = true;
            break;
        }
        reading.Opt = true;
        reading.ExtendedResponseCode = static_cast<std::uint8_t>(record.Ttl >> 24);
        reading.Version = static_cast<std::uint8_t>(record.Ttl >> 16);
        reading.Dnssec = (record.Ttl & 0x8000) != 0;
        reading.PayloadSize = record.Class;
        ReadOptions(RdataOf(record), reading);
    }
    return true;
}

unsigned ResponseCodeOf(const MessageHeader& header, const EdnsReading& reading) {
    return unsigned{reading.ExtendedResponseCode} << 4 | header.ResponseCode;
}

bool CookieFits(const ClientCookie* sent, const MessageHeader& header, const EdnsReading& reply) {
    if (sent == nullptr || !reply.Cookie) return true;
    if (reply.Client != *sent) return false;
    // A reply's option holds both cookies; the client cookie alone comes
    // back only in the FORMERR of a server that does not know the option
    // and echoes it, which the query's climb-down answers.
    return reply.CookieSound || (reply.ClientOnly && ResponseCodeOf(header, reply) == kResponseFormatError);
}

bool CookieFits(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply) {
    EdnsReading sent;
    EdnsReading received;
    ReadEdns(query, sent);
    MessageHeader header;
    MessageCursor(reply).ReadHeader(header);
    ReadEdns(reply, received);
    return CookieFits(sent.Cookie ? &sent.Client : nullptr, header, received);
}

}  // namespace querka
