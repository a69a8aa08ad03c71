#include "dns/reply_reader.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>
#include <string_view>

namespace querka {

namespace {

constexpr std::uint16_t kTypeNS = 2;
constexpr std::uint16_t kTypeCNAME = 5;
constexpr std::uint16_t kTypeSOA = 6;
constexpr std::size_t kFixedPartSize = 10;  // TYPE, CLASS, TTL, RDLENGTH
constexpr std::size_t kEntryTextSize = kNameTextSize + 32;

bool IsPointerByte(std::uint8_t b) { return (b & 0xC0) == 0xC0; }

std::uint16_t U16(std::span<const std::uint8_t> m, std::size_t at) {
    return static_cast<std::uint16_t>((m[at] << 8) | m[at + 1]);
}

std::uint32_t U32(std::span<const std::uint8_t> m, std::size_t at) {
    return (std::uint32_t{U16(m, at)} << 16) | U16(m, at + 2);
}

std::size_t PointerTarget(std::span<const std::uint8_t> m, std::size_t at) {
    return (std::size_t{m[at] & 0x3Fu} << 8) | m[at + 1];
}

// "a.b.c.d" for the four bytes at `bytes` in [out, end), which has room for
// the longest (15 characters); returns the end of the text (no zero written).
char* PutDottedQuad(char* out, char* end, const std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            *out++ = '.';
        }
        out = std::to_chars(out, end, bytes[i]).ptr;
    }
    return out;
}

// Appends one label byte in its shown form; false when the text is full.
bool AppendLabelByte(char* text, std::size_t& out, std::uint8_t c, bool plainDot) {
    if (c >= 0x21 && c <= 0x7E && c != '\\' && (c != '.' || plainDot)) {
        if (out + 1 >= kNameTextSize) {
            return false;
        }
        text[out++] = static_cast<char>(c);
        return true;
    }
    if (c == '.' || c == '\\') {
        if (out + 2 >= kNameTextSize) {
            return false;
        }
        text[out] = '\\';
        text[out + 1] = static_cast<char>(c);
        out += 2;
        return true;
    }
    if (out + 4 >= kNameTextSize) {
        return false;
    }
    // "\DDD": always three digits, so the byte behind it may be a digit.
    text[out] = '\\';
    text[out + 1] = static_cast<char>('0' + c / 100);
    text[out + 2] = static_cast<char>('0' + c / 10 % 10);
    text[out + 3] = static_cast<char>('0' + c % 10);
    out += 4;
    return true;
}

// Receives the labels of a name as WalkName reads them:
//   Label(index, bytes, length): the index-th label; false when the text is full.

// Writes the shown form into a text of kNameTextSize characters.
struct TextSink {
    char* text;
    bool mailbox;
    std::size_t out = 0;

    bool Label(std::size_t index, const std::uint8_t* bytes, std::size_t length) {
        if (index > 0) {
            if (out + 1 >= kNameTextSize) {
                return false;
            }
            text[out++] = (mailbox && index == 1) ? '@' : '.';
        }
        const bool plainDot = mailbox && index == 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (!AppendLabelByte(text, out, bytes[i], plainDot)) {
                return false;
            }
        }
        return true;
    }
};

// Writes nothing: the name is only checked.
struct CheckSink {
    bool Label(std::size_t, const std::uint8_t*, std::size_t) { return true; }
};

// The one walk over a name behind DecodeName, the owner check and the names
// in RDATA: the pointer and length rules, and where the name ends.
template <typename Sink>
NameResult WalkName(std::span<const std::uint8_t> message, std::size_t offset, Sink& sink,
                    std::size_t& next) {
    std::size_t p = offset;
    std::size_t lowest = offset;  // every pointer must lead before this
    std::size_t octets = 1;       // the closing zero
    std::size_t labels = 0;
    bool inPlace = true;
    std::size_t end = 0;

    for (;;) {
        if (p >= message.size()) {
            return NameResult::PastEnd;
        }
        const std::uint8_t b = message[p];
        if (b == 0) {
            break;
        }
        if (IsPointerByte(b)) {
            if (message.size() - p < 2) {
                return NameResult::PastEnd;
            }
            const std::size_t target = PointerTarget(message, p);
            if (inPlace) {
                end = p + 2;
                inPlace = false;
            }
            if (target >= message.size()) {
                return NameResult::PastEnd;
            }
            if (target >= lowest) {
                return NameResult::Broken;  // forward, to itself, or into a loop
            }
            lowest = target;
            p = target;
            continue;
        }
        if (b > kMaxLabelLength) {
            return NameResult::Broken;
        }
        if (message.size() - p - 1 < b) {
            return NameResult::PastEnd;
        }
        octets += 1 + std::size_t{b};
        if (octets > kMaxNameOctets) {
            return NameResult::Broken;
        }
        if (!sink.Label(labels, &message[p + 1], b)) {
            return NameResult::Broken;
        }
        ++labels;
        p += 1 + std::size_t{b};
    }
    next = inPlace ? p + 1 : end;
    return NameResult::Ok;
}

// DecodeName into `text` (kNameTextSize characters); `length` is the text's.
NameResult DecodeInto(std::span<const std::uint8_t> message, std::size_t offset, bool mailbox,
                      char* text, std::size_t& length, std::size_t& next) {
    TextSink sink{text, mailbox};
    text[0] = '\0';
    const NameResult result = WalkName(message, offset, sink, next);
    if (result == NameResult::Ok) {
        text[sink.out] = '\0';
        length = sink.out;
    }
    return result;
}

// A name inside RDATA that ends at `end`: sound only when it ends inside it.
// Without `text` the name is checked and not written.
NameResult RdataName(std::span<const std::uint8_t> m, std::size_t offset, std::size_t end,
                     bool mailbox, char* text, std::size_t& length, std::size_t& next) {
    if (offset >= end) {
        return NameResult::Broken;
    }
    NameResult result;
    if (text != nullptr) {
        result = DecodeInto(m, offset, mailbox, text, length, next);
    } else {
        CheckSink check;
        result = WalkName(m, offset, check, next);
    }
    if (result == NameResult::Ok && next > end) {
        return NameResult::Broken;
    }
    return result;
}

// One resource record as the walk sees it.
struct Record {
    std::size_t fixed = 0;  // first byte behind the owner name
    std::uint16_t type = 0;
    std::uint32_t ttl = 0;
    std::uint16_t rdlength = 0;
    std::size_t rdata = 0;
    std::size_t next = 0;   // where the next record begins
    bool ownerSound = false;
};

// Reads the record at p. False where the walk ends: a zero byte, the end of
// the received bytes, or an owner name, fixed part or RDATA that reaches
// past them. A record with a broken owner name comes back with ownerSound
// false, to be passed over.
bool ReadRecord(std::span<const std::uint8_t> m, std::size_t p, Record& r) {
    if (p >= m.size() || m[p] == 0) {
        return false;
    }
    if (!SkipName(m, p, r.fixed) || m.size() - r.fixed < kFixedPartSize) {
        return false;
    }
    r.type = U16(m, r.fixed);
    r.ttl = U32(m, r.fixed + 4);
    r.rdlength = U16(m, r.fixed + 8);
    r.rdata = r.fixed + kFixedPartSize;
    if (r.rdlength > m.size() - r.rdata) {
        return false;
    }
    r.next = r.rdata + r.rdlength;

    // The owner is checked as the bytes stand now: a claim mark made by an
    // earlier glue search may have changed a byte that its name runs over.
    CheckSink check;
    std::size_t ownerEnd = 0;
    const NameResult result = WalkName(m, p, check, ownerEnd);
    r.ownerSound = result == NameResult::Ok;
    return result != NameResult::PastEnd;
}

// Looks behind an NS record, from the record at `start` to the end of the
// walk, for the first address record whose owner is only a pointer to
// `target` (the NS record's RDATA). When found, its TYPE is set to 0 and
// " (a.b.c.d)" is appended to the Name Servers entry just made.
void FindGlue(std::span<std::uint8_t> message, std::size_t start, std::size_t target,
              ResultPanel& panel) {
    Record r;
    for (std::size_t p = start; ReadRecord(message, p, r); p = r.next) {
        // Only an owner that is nothing but a pointer to the NS record's RDATA.
        const bool ownerIsPointer = r.fixed == p + 2 && IsPointerByte(message[p]);
        if (ownerIsPointer && PointerTarget(message, p) == target && r.type == kTypeA &&
            r.rdlength == 4) {
            message[r.fixed] = 0;  // the claim mark: no rule shows TYPE 0
            message[r.fixed + 1] = 0;
            char text[32] = " (";
            char* out = PutDottedQuad(text + 2, std::end(text), &message[r.rdata]);
            *out++ = ')';
            *out = '\0';
            panel.AppendText(NameServersList, text);
            return;
        }
    }
}

// Seconds on the calendar clock, 64 bits wide in every build. The time_t of
// the 32-bit Windows runtime has 32 bits and ends in January 2038, so the
// Windows builds call the runtime's 64-bit time functions by name.
#ifdef _WIN32
using CalendarTime = __time64_t;
#else
using CalendarTime = std::time_t;
#endif
static_assert(sizeof(CalendarTime) >= sizeof(std::int64_t),
              "Expires needs a calendar time of 64 bits");

// Now on the calendar clock, or -1 when the clock cannot be read.
CalendarTime CalendarNow() {
#ifdef _WIN32
    return _time64(nullptr);
#else
    return std::time(nullptr);
#endif
}

// The local time at `when` in its 24-character form, "Www Mmm dd hh:mm:ss
// yyyy"; the empty text when that time cannot be had. The program never
// sets a locale, so the names of days and months are the C locale's.
void FormatExpires(CalendarTime when, char (&text)[32]) {
    text[0] = '\0';
    std::tm local{};
#ifdef _WIN32
    if (_localtime64_s(&local, &when) != 0) {
        return;
    }
#else
    if (localtime_r(&when, &local) == nullptr) {
        return;
    }
#endif
    // A year of other than four digits would make another length: no time.
    if (std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local) != 24) {
        text[0] = '\0';
    }
}

void ShowExpires(std::uint32_t ttl, ResultPanel& panel) {
    if (ttl > 0x7FFFFFFFu) {
        ttl = 0;  // RFC 2181, 8: a TTL with its top bit set counts as 0
    }
    char text[32] = "";
    const CalendarTime now = CalendarNow();
    if (now != -1) {
        FormatExpires(now + ttl, text);
    }
    panel.SetField(ExpiresField, text);
}

// Shows one record with a sound owner; false when the walk must end.
bool ShowRecord(std::int32_t queryType, std::span<std::uint8_t> m, const Record& r,
                ResultPanel& panel) {
    const bool addressReply = queryType == kTypeA;
    const std::size_t rdata = r.rdata;
    char entry[kEntryTextSize];
    std::size_t length = 0;
    std::size_t next = 0;
    NameResult result = NameResult::Broken;

    switch (r.type) {
        case kTypeA:
            if (addressReply && r.rdlength == 4) {
                ShowExpires(r.ttl, panel);
                *PutDottedQuad(entry, std::end(entry), &m[rdata]) = '\0';
                panel.AppendEntry(IpAddressesList, entry);
            }
            return true;
        case kTypeNS:
            if (!addressReply) {
                return true;
            }
            result = RdataName(m, rdata, r.next, false, entry, length, next);
            if (result == NameResult::Ok) {
                panel.AppendEntry(NameServersList, entry);
                FindGlue(m, r.next, rdata, panel);
            }
            break;
        case kTypeCNAME:
            if (!addressReply) {
                return true;
            }
            result = RdataName(m, rdata, r.next, false, entry, length, next);
            if (result == NameResult::Ok) {
                panel.AppendEntry(AliasNamesList, entry);
            }
            break;
        case kTypeSOA:
            // MNAME is stepped over; RNAME, the administrator's mailbox, is shown.
            result = RdataName(m, rdata, r.next, false, nullptr, length, next);
            if (result == NameResult::Ok) {
                result = RdataName(m, next, r.next, true, entry, length, next);
            }
            if (result == NameResult::Ok) {
                panel.SetField(NsAdminField, entry);
            }
            break;
        case kTypeMX:
            if (r.rdlength < 3) {
                return true;
            }
            result = RdataName(m, rdata + 2, r.next, false, entry, length, next);
            if (result == NameResult::Ok) {
                // The name takes at most kNameTextSize - 1 characters: room is left.
                constexpr std::string_view kPreference = " (Preference ";
                char* out = std::copy(kPreference.begin(), kPreference.end(), entry + length);
                out = std::to_chars(out, std::end(entry), U16(m, rdata)).ptr;
                *out++ = ')';
                *out = '\0';
                panel.AppendEntry(MxServersList, entry);
            }
            break;
        default:
            return true;
    }
    return result != NameResult::PastEnd;
}

}  // namespace

bool SkipName(std::span<const std::uint8_t> message, std::size_t offset, std::size_t& next) {
    std::size_t p = offset;
    while (p < message.size()) {
        const std::uint8_t b = message[p];
        if (b == 0) {
            next = p + 1;
            return true;
        }
        if (IsPointerByte(b)) {
            if (message.size() - p < 2) {
                return false;
            }
            next = p + 2;
            return true;
        }
        if (b > kMaxLabelLength) {
            return false;  // label types 01 and 10: the name's end is unknown
        }
        p += 1 + std::size_t{b};
    }
    return false;
}

NameResult DecodeName(std::span<const std::uint8_t> message, std::size_t offset, bool mailbox,
                      NameText& text, std::size_t& next) {
    std::size_t length = 0;
    return DecodeInto(message, offset, mailbox, text.data(), length, next);
}

void ResponseReader(LookupStateRecord& state, ResultPanel& panel) {
    constexpr std::string_view kResultsFrom = "Results From ";
    char status[kResultsFrom.size() + net::kAddressTextSize];
    char* out = std::copy(kResultsFrom.begin(), kResultsFrom.end(), status);
    net::FormatAddress(state.ServerAddress, out, static_cast<std::size_t>(std::end(status) - out));
    panel.SetStatus(status);

    const std::size_t length = std::min(state.ReplyLength, kPacketSize);
    const std::span<std::uint8_t> message(state.Packet.data(), length);
    Record r;
    for (std::size_t p = state.QueryLength; ReadRecord(message, p, r); p = r.next) {
        if (r.ownerSound && !ShowRecord(state.QueryType, message, r, panel)) {
            break;
        }
    }
    panel.ReplyRead();
}

}  // namespace querka
