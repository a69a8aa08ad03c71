// DNS messages as they stand on the wire: the record types the program asks
// and reads, names in their wire form, and the one cursor through which every
// read of a received message goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dns/mnemonic.h"

namespace querka {

// The record types the program's code names, by their rows of kRecordTypes.
inline constexpr std::uint16_t kTypeA = TypeNumber("A");
inline constexpr std::uint16_t kTypeNS = TypeNumber("NS");
inline constexpr std::uint16_t kTypeCNAME = TypeNumber("CNAME");
inline constexpr std::uint16_t kTypeSOA = TypeNumber("SOA");
inline constexpr std::uint16_t kTypePTR = TypeNumber("PTR");
inline constexpr std::uint16_t kTypeMX = TypeNumber("MX");
inline constexpr std::uint16_t kTypeTXT = TypeNumber("TXT");
inline constexpr std::uint16_t kTypeAAAA = TypeNumber("AAAA");
// RFC 6891: the EDNS pseudo-record. No zone holds it, so it has no row and
// is written "TYPE41".
inline constexpr std::uint16_t kTypeOPT = 41;

// CLASS values (RFC 1035 3.2.4): the Internet, and the two that servers
// answer questions about themselves in.
inline constexpr std::uint16_t kClassIN = 1;
inline constexpr std::uint16_t kClassCH = 3;
inline constexpr std::uint16_t kClassHS = 4;

inline constexpr std::size_t kMaxLabelLength = 63;  // RFC 1035, 2.3.4
inline constexpr std::size_t kMaxNameOctets = 255;  // length bytes and the zero included

// Messages and their transports (RFC 1035 4.1.1, 4.2; RFC 7766).
inline constexpr std::uint16_t kDnsPort = 53;
// DNS over TLS (RFC 7858 3.1).
inline constexpr std::uint16_t kDnsOverTlsPort = 853;
inline constexpr std::size_t kHeaderSize = 12;  // the fixed header of every message
// In front of a message on TCP: its length, two bytes high byte first. A
// datagram carries the message alone.
inline constexpr std::size_t kLengthFieldSize = 2;
// The largest message at all: what the TCP length field can say.
inline constexpr std::size_t kMaxMessageSize = 65535;

// The most pointers a name may follow. A name of 255 octets has at most 127
// labels, and a pointer that leads straight to another pointer adds nothing,
// so a sound name needs at most one pointer per label and one to its closing
// zero: 128. Each name then costs at most 255 octets and 128 jumps to read,
// however its pointers are laid out (RFC 9267 describes the chains that make
// a reader without such a bound slow).
inline constexpr std::size_t kMaxNamePointers = 128;

// A byte as a zone file escapes it by its value (RFC 1035 5.1): "\DDD",
// always three decimal digits, so that the character behind it may be a digit.
inline constexpr std::size_t kDecimalEscapeSize = 4;
std::array<char, kDecimalEscapeSize> DecimalEscape(std::uint8_t c);

// Room for a name in its shown form: at most 255 octets, of which each label
// byte may be written as kDecimalEscapeSize characters.
inline constexpr std::size_t kNameTextSize = 1024;
using NameText = std::array<char, kNameTextSize>;

// What a walk over a name found.
enum class NameResult {
    Ok,       // a sound name
    Broken,   // a pointer that does not lead back, more than kMaxNamePointers
              // pointers, a label type other than a length or pointer, or
              // more than 255 octets
    PastEnd,  // the name reaches past the bytes it may take
};

// A name as its labels stand, without compression: each label's length byte
// and bytes, without the closing zero (so at most 254 bytes), as written and
// with ASCII letters folded to lower case. Only [0, Size) of each is set.
struct WireName {
    std::size_t Size = 0;
    std::array<std::uint8_t, kMaxNameOctets - 1> Octets;
    std::array<std::uint8_t, kMaxNameOctets - 1> Folded;
};

// Names compare as DNS compares them: equal but for the case of ASCII
// letters (RFC 4343), however they were compressed.
bool SameName(const WireName& a, const WireName& b);

// The steps of name work done on the calling thread so far: each label,
// pointer and closing zero that SkipName or ReadName visits, and each
// SameName. A step costs at most one name's 255 octets, so a reading whose
// steps grow with the length of the message alone takes time linear in it;
// the tests bound them so. The count only grows.
std::uint64_t NameSteps();

// The shown form of `name` into `text`; returns the text's length. Labels
// are joined by "."; inside a label "." is "\.", "\" is "\\" and a byte
// outside 0x21-0x7E is "\DDD". With `mailbox` the first label is the local
// part of an address: its dots stay plain and the first join is "@". The
// root name is the empty text.
std::size_t WriteNameText(const WireName& name, bool mailbox, NameText& text);
// The same as a zone file writes it (RFC 1035 5.1): also "\"", "(", ")",
// ";", "@" and "$" behind a "\", so that the text reads back as one name.
std::size_t WriteZoneNameText(const WireName& name, NameText& text);

// The fixed header of a message (RFC 1035 4.1.1), the fields the program
// uses.
struct MessageHeader {
    std::uint16_t Id = 0;
    bool Response = false;          // QR
    bool Truncated = false;         // TC
    bool AuthenticData = false;     // AD (RFC 4035 3.2.3): a validating server authenticated the answer
    std::uint8_t ResponseCode = 0;  // RCODE: the low four bits of the fourth byte
    std::uint16_t QuestionCount = 0;
    std::uint16_t AnswerCount = 0;
    std::uint16_t AuthorityCount = 0;
    std::uint16_t AdditionalCount = 0;
};

// The header's flags as lookup tools name them, in the order of their bits
// (RFC 1035 4.1.1, RFC 4035 3.2): a mask of the flags' two bytes and its name.
struct HeaderFlag {
    std::uint16_t Mask;
    const char* Name;
};
inline constexpr HeaderFlag kHeaderFlags[] = {{0x8000, "qr"}, {0x0400, "aa"}, {0x0200, "tc"}, {0x0100, "rd"},
                                              {0x0080, "ra"}, {0x0020, "ad"}, {0x0010, "cd"}};
// The flags' two bytes of a message (the third and fourth); 0 when the
// message is shorter.
std::uint16_t HeaderFlags(std::span<const std::uint8_t> message);

// Whether `reply` answers `query` (the message as sent): QR set, the same ID
// and the same question (QDCOUNT 1, QNAME equal but for the case of ASCII
// letters, QTYPE and QCLASS). Reads both through the cursor.
bool AnswersQuestion(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply);

// A position in a received message, and every read from it. Each read is
// checked against the end of the bytes the cursor may take and says whether
// it succeeded; one that fails leaves the cursor where it was, so nothing
// outside the message is ever read. A cursor made by Within() reads in place
// only up to its own end (the RDATA of a record), while the names it reads
// may still point anywhere before them in the whole message.
class MessageCursor {
public:
    explicit MessageCursor(std::span<const std::uint8_t> message, std::size_t offset = 0)
        : message_(message), offset_(offset), end_(message.size()) {}

    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return offset_ < end_ ? end_ - offset_ : 0; }

    // The 12-byte header, from here (the message's start).
    bool ReadHeader(MessageHeader& header);
    bool Skip(std::size_t count);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    // `count` bytes in place, as a view of the message.
    bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& bytes);

    // Steps over the name here in place, to behind its zero byte or its
    // first pointer, without following pointers. False when the name runs
    // past the end or holds a label type other than a length (00-3F) or a
    // pointer (C0-FF), so that its end is unknown.
    bool SkipName();
    // Reads the name here, following its pointers: each must lead strictly
    // backwards, before every label read so far; at most kMaxNamePointers of
    // them and 255 octets. On Ok the cursor is behind the name in place.
    NameResult ReadName(WireName& name);

    // A cursor at this one's position that reads in place at most `length`
    // bytes; this one stays where it is. False when fewer remain.
    bool Within(std::size_t length, MessageCursor& part) const;

private:
    std::span<const std::uint8_t> message_;
    std::size_t offset_;
    std::size_t end_;  // reads in place stop here (<= message_.size())
};

}  // namespace querka
