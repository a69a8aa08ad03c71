// Each record type's RDATA as its row of fields (kRecordTypes), and one
// decoder per kind of field (kFieldLetters). Every decoder reads through the
// RDATA's own cursor, which stops at RDLENGTH; a record whose RDATA does not
// read by its type's rules is written again in the generic form.
#include "dns/rdata_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "dns/mnemonic.h"
#include "net/address.h"
#include "text/civil_date.h"
#include "text/text.h"

namespace querka {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::string& out, std::uint32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    out.append(text, static_cast<std::size_t>(length));
}

void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
}

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[v >> shift & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return;
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += left == 2 ? kDigits[v >> 6 & 63] : '=';
    out += '=';
}

// RFC 4648 7, upper case, without padding (RFC 5155 3.3).
void AppendBase32Hex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint8_t b : bytes) {
        bits = (bits << 8 | b) & 0xFFFF;
        count += 8;
        while (count >= 5) {
            count -= 5;
            out += kDigits[bits >> count & 31];
        }
    }
    if (count > 0) out += kDigits[bits << (5 - count) & 31];
}

// One byte of a quoted string: '"' and '\' escaped, and every byte outside
// the printable ASCII as "\DDD".
void AppendQuotedByte(std::string& out, std::uint8_t c) {
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
    } else {
        const auto escape = DecimalEscape(c);
        out.append(escape.data(), escape.size());
    }
}

void AppendQuoted(std::string& out, std::span<const std::uint8_t> bytes) {
    out += '"';
    for (std::uint8_t c : bytes) AppendQuotedByte(out, c);
    out += '"';
}

void AppendAddress(std::string& out, std::span<const std::uint8_t> bytes) {
    net::Address address;
    address.Family = bytes.size() == 4 ? net::AddressFamily::IPv4 : net::AddressFamily::IPv6;
    std::copy(bytes.begin(), bytes.end(), address.Bytes.begin());
    char text[net::kAddressTextSize];
    out.append(text, net::FormatAddress(address, text, sizeof text));
}

// A number by its name in the mnemonic tables: `textOf` is TypeText,
// SvcKeyText, CertTypeText or AlgorithmText.
template <typename Number>
void AppendMnemonic(std::string& out, std::size_t (*textOf)(Number, char*, std::size_t), Number number) {
    char text[kMnemonicTextSize];
    out.append(text, textOf(number, text, sizeof text));
}

// Seconds since 1970 in UTC as YYYYMMDDHHmmSS (RFC 4034 3.2), by the civil
// calendar's arithmetic rather than the C library's time zone.
void AppendTime(std::string& out, std::uint32_t seconds) {
    const CivilDate date = CivilFromDays(seconds / 86400);  // 1970 to 2106
    const std::uint32_t rest = seconds % 86400;
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", static_cast<unsigned>(date.Year),
                                     date.Month, date.Day, rest / 3600, rest / 60 % 60, rest % 60);
    out.append(text, static_cast<std::size_t>(length));
}

bool ReadU8(MessageCursor& at, std::uint8_t& value) {
    std::span<const std::uint8_t> byte;
    if (!at.ReadBytes(1, byte)) return false;
    value = byte[0];
    return true;
}

bool ReadRest(MessageCursor& at, std::span<const std::uint8_t>& bytes) { return at.ReadBytes(at.Remaining(), bytes); }

// A length byte and that many bytes.
bool ReadCounted(MessageCursor& at, std::span<const std::uint8_t>& bytes) {
    std::uint8_t length = 0;
    return ReadU8(at, length) && at.ReadBytes(length, bytes);
}

bool NameField(MessageCursor& at, std::string& out) {
    WireName name;
    if (at.ReadName(name) != NameResult::Ok) return false;
    AppendNameText(name, out);
    return true;
}

// RFC 4034 4.1.2: windows in ascending order, each of 1 to 32 bytes; each
// type whose bit is set, with a space before it.
bool TypeBitmapField(MessageCursor& at, std::string& out) {
    int lastWindow = -1;
    while (at.Remaining() > 0) {
        std::uint8_t window = 0;
        std::span<const std::uint8_t> bits;
        if (!ReadU8(at, window) || window <= lastWindow || !ReadCounted(at, bits) || bits.empty() || bits.size() > 32) {
            return false;
        }
        lastWindow = window;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                if ((bits[i] & (0x80 >> bit)) == 0) continue;
                out += ' ';
                AppendMnemonic(out, TypeText, static_cast<std::uint16_t>(window << 8 | (i * 8 + bit)));
            }
        }
    }
    return true;
}

// LOC (RFC 1876 3): a size or precision byte, mantissa and power of ten of
// centimetres, in metres (with centimetres below a power of 2).
bool LocSize(std::string& out, std::uint8_t value) {
    const unsigned mantissa = value >> 4;
    const unsigned exponent = value & 15;
    if (mantissa > 9 || exponent > 9) return false;
    std::uint64_t centimetres = mantissa;
    for (unsigned i = 0; i < exponent; ++i) centimetres *= 10;
    char text[32];
    const int length =
        exponent >= 2
            ? std::snprintf(text, sizeof text, "%llum", static_cast<unsigned long long>(centimetres / 100))
            : std::snprintf(text, sizeof text, "%llu.%02llum", static_cast<unsigned long long>(centimetres / 100),
                            static_cast<unsigned long long>(centimetres % 100));
    out.append(text, static_cast<std::size_t>(length));
    return true;
}

// A latitude or longitude: thousandths of a second of arc from 2^31, at most
// `maxDegrees` either way, as degrees, minutes, seconds and a hemisphere.
bool LocAngle(std::string& out, std::uint32_t value, std::uint32_t maxDegrees, char positive, char negative) {
    const bool north = value >= 0x80000000u;
    const std::uint32_t angle = north ? value - 0x80000000u : 0x80000000u - value;
    if (angle > maxDegrees * 3600000u) return false;
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%u %u %u.%03u %c", angle / 3600000, angle / 60000 % 60,
                                     angle / 1000 % 60, angle % 1000, north ? positive : negative);
    out.append(text, static_cast<std::size_t>(length));
    return true;
}

bool LocField(MessageCursor& at, std::string& out) {
    std::span<const std::uint8_t> head;
    std::uint32_t latitude = 0;
    std::uint32_t longitude = 0;
    std::uint32_t altitude = 0;
    if (!at.ReadBytes(4, head) || head[0] != 0 || !at.ReadU32(latitude) || !at.ReadU32(longitude) ||
        !at.ReadU32(altitude)) {
        return false;  // only version 0 is known
    }
    if (!LocAngle(out, latitude, 90, 'N', 'S')) return false;
    out += ' ';
    if (!LocAngle(out, longitude, 180, 'E', 'W')) return false;
    // Centimetres above a base 100,000 m below the reference spheroid.
    const bool below = altitude < 10000000u;
    const std::uint32_t metres = below ? 10000000u - altitude : altitude - 10000000u;
    char text[32];
    const int length = std::snprintf(text, sizeof text, " %s%u.%02um", below ? "-" : "", metres / 100, metres % 100);
    out.append(text, static_cast<std::size_t>(length));
    for (std::size_t i = 1; i < 4; ++i) {  // size, horizontal and vertical precision
        out += ' ';
        if (!LocSize(out, head[i])) return false;
    }
    return true;
}

// A list of fixed-size items (keys, addresses) of at least one, each
// written by `write` and joined by commas.
template <typename Write>
bool SvcList(std::string& out, std::span<const std::uint8_t> value, std::size_t itemSize, Write write) {
    if (value.empty() || value.size() % itemSize != 0) return false;
    for (std::size_t i = 0; i < value.size(); i += itemSize) {
        if (i > 0) out += ',';
        if (!write(value.subspan(i, itemSize))) return false;
    }
    return true;
}

// One parameter's value behind its "key=".
bool SvcValue(std::string& out, std::uint16_t key, std::span<const std::uint8_t> value) {
    switch (key) {
    case 0: {  // mandatory: keys in ascending order
        int last = -1;
        return SvcList(out, value, 2, [&](std::span<const std::uint8_t> item) {
            const std::uint16_t k = static_cast<std::uint16_t>(item[0] << 8 | item[1]);
            if (k <= last) return false;
            last = k;
            AppendMnemonic(out, SvcKeyText, k);
            return true;
        });
    }
    case 1: {  // alpn: one or more counted, non-empty protocol ids, in one quoted list
        out += '"';
        for (std::size_t i = 0; i < value.size();) {
            const std::size_t length = value[i++];
            if (length == 0 || length > value.size() - i) return false;
            if (i > 1) out += ',';
            for (std::uint8_t c : value.subspan(i, length)) {
                // A comma or backslash inside an id is escaped for the list,
                // then that escape for the quoted string.
                if (c == ',' || c == '\\') out += "\\\\";
                AppendQuotedByte(out, c);
            }
            i += length;
        }
        out += '"';
        return !value.empty();
    }
    case 3:  // port
        if (value.size() != 2) return false;
        AppendNumber(out, static_cast<std::uint32_t>(value[0] << 8 | value[1]));
        return true;
    case 4:
    case 6:  // ipv4hint, ipv6hint
        return SvcList(out, value, key == 4 ? 4 : 16, [&](std::span<const std::uint8_t> item) {
            AppendAddress(out, item);
            return true;
        });
    case 5:  // ech: an ECHConfigList
        if (value.empty()) return false;
        AppendBase64(out, value);
        return true;
    default:  // dohpath and keys without a form of their own
        AppendQuoted(out, value);
        return true;
    }
}

// RFC 9460 2.2: keys in strictly ascending order, each with a space before
// it; a key whose value is empty stands alone (no-default-alpn must be).
bool SvcParamsField(MessageCursor& at, std::string& out) {
    int lastKey = -1;
    while (at.Remaining() > 0) {
        std::uint16_t key = 0;
        std::uint16_t length = 0;
        std::span<const std::uint8_t> value;
        if (!at.ReadU16(key) || key <= lastKey || !at.ReadU16(length) || !at.ReadBytes(length, value)) return false;
        lastKey = key;
        out += ' ';
        AppendMnemonic(out, SvcKeyText, key);
        if (key == 2 || (key > 6 && value.empty())) {
            if (!value.empty()) return false;
            continue;
        }
        out += '=';
        if (!SvcValue(out, key, value)) return false;
    }
    return true;
}

// One field of kind `kind` (a letter of kFieldLetters); false when it does
// not read.
bool Field(char kind, MessageCursor& at, std::string& out) {
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::span<const std::uint8_t> bytes;
    switch (kind) {
    case 'N': return NameField(at, out);
    case '1':
    case 'g':
        if (!ReadU8(at, u8)) return false;
        kind == '1' ? AppendNumber(out, u8) : AppendMnemonic(out, AlgorithmText, u8);
        return true;
    case '2':
    case 'y':
    case 'C':
        if (!at.ReadU16(u16)) return false;
        kind == '2' ? AppendNumber(out, u16) : AppendMnemonic(out, kind == 'y' ? TypeText : CertTypeText, u16);
        return true;
    case '4':
    case 't':
        if (!at.ReadU32(u32)) return false;
        kind == '4' ? AppendNumber(out, u32) : AppendTime(out, u32);
        return true;
    case 'S':
        if (!ReadCounted(at, bytes)) return false;
        AppendQuoted(out, bytes);
        return true;
    case 'T':  // every string kept, none joined to the next
        for (bool first = true; first || at.Remaining() > 0; first = false) {
            if (!ReadCounted(at, bytes)) return false;
            if (!first) out += ' ';
            AppendQuoted(out, bytes);
        }
        return true;
    case 'Q':
        ReadRest(at, bytes);
        AppendQuoted(out, bytes);
        return true;
    case 'B':
    case 'X':
        if (!ReadRest(at, bytes) || bytes.empty()) return false;
        kind == 'B' ? AppendBase64(out, bytes) : AppendHex(out, bytes);
        return true;
    case 'a':
    case 'A':
        if (!at.ReadBytes(kind == 'a' ? 4 : 16, bytes)) return false;
        AppendAddress(out, bytes);
        return true;
    case 'H':  // NSEC3's next hashed owner: at least one byte
        if (!ReadCounted(at, bytes) || bytes.empty()) return false;
        AppendBase32Hex(out, bytes);
        return true;
    case 's':
        if (!ReadCounted(at, bytes)) return false;
        bytes.empty() ? void(out += '-') : AppendHex(out, bytes);
        return true;
    case 'E':
    case 'e':  // RFC 7043 3: lower-case hex pairs joined by hyphens
        if (!at.ReadBytes(kind == 'E' ? 6 : 8, bytes)) return false;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) out += '-';
            out += FoldAsciiCase(kHexDigits[bytes[i] >> 4]);
            out += FoldAsciiCase(kHexDigits[bytes[i] & 15]);
        }
        return true;
    case 'c':  // RFC 8659 4.1: a tag of letters and digits, unquoted
        if (!ReadCounted(at, bytes) || bytes.empty() || !std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) {
                return (c >= '0' && c <= '9') ||
                       (FoldAsciiCase(static_cast<char>(c)) >= 'a' && FoldAsciiCase(static_cast<char>(c)) <= 'z');
            })) {
            return false;
        }
        out.append(bytes.begin(), bytes.end());
        return true;
    case 'L': return LocField(at, out);
    case 'M': return TypeBitmapField(at, out);
    case 'P': return SvcParamsField(at, out);
    default: return false;
    }
}

void AppendGeneric(std::string& out, std::span<const std::uint8_t> rdata) {
    out += "\\# ";
    AppendNumber(out, static_cast<std::uint32_t>(rdata.size()));
    if (rdata.empty()) return;
    out += ' ';
    AppendHex(out, rdata);
}

}  // namespace

void AppendNameText(const WireName& name, std::string& out) {
    NameText text;
    out.append(text.data(), WriteZoneNameText(name, text));
    out += '.';  // the root alone, or behind the last label
}

bool AppendOwnerName(std::span<const std::uint8_t> message, std::size_t offset, std::string& out) {
    MessageCursor at(message, offset);
    return NameField(at, out);
}

bool AppendRdataText(std::span<const std::uint8_t> message, std::size_t rdataOffset, std::uint16_t rdataLength,
                     std::uint16_t type, std::string& out) {
    MessageCursor rdata(message);
    if (rdataOffset > message.size() || !MessageCursor(message, rdataOffset).Within(rdataLength, rdata)) {
        return false;
    }
    const std::size_t start = out.size();
    if (const char* fields = TypeFields(type)) {
        MessageCursor at = rdata;
        bool sound = true;
        for (const char* kind = fields; sound && *kind != '\0'; ++kind) {
            // The bitmap and the parameters put a space before each item.
            if (kind != fields && *kind != 'M' && *kind != 'P') out += ' ';
            sound = Field(*kind, at, out);
        }
        if (sound && at.Remaining() == 0) return true;
        out.resize(start);
    }
    std::span<const std::uint8_t> bytes;
    rdata.ReadBytes(rdataLength, bytes);
    AppendGeneric(out, bytes);
    return true;
}

}  // namespace querka
