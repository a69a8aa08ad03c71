#include "dns/reply_reader.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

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

// Writes `value` (at most 99999) in decimal at `out`; returns the end.
char* PutDecimal(char* out, unsigned value) {
    char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 5);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

// The decimal forms of 0 to 255, each in four bytes: up to three digits,
// then how many there are.
struct ByteDecimals {
    char forms[256][4];
    constexpr ByteDecimals() : forms{} {
        for (unsigned v = 0; v < 256; ++v) {
            char* form = forms[v];
            if (v >= 100) {
                form[0] = static_cast<char>('0' + v / 100);
                form[1] = static_cast<char>('0' + v / 10 % 10);
                form[2] = static_cast<char>('0' + v % 10);
                form[3] = 3;
            } else if (v >= 10) {
                form[0] = static_cast<char>('0' + v / 10);
                form[1] = static_cast<char>('0' + v % 10);
                form[3] = 2;
            } else {
                form[0] = static_cast<char>('0' + v);
                form[3] = 1;
            }
        }
    }
};
constexpr ByteDecimals kByteDecimals;

char* PutText(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

// A fixed text, without its zero.
template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// "a.b.c.d" for the four bytes at `bytes`; returns the end (no zero written).
char* PutDottedQuad(char* out, const std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        const char* form = kByteDecimals.forms[bytes[i]];
        out[0] = form[0];
        out[1] = form[1];
        out[2] = form[2];
        out += form[3];
        *out++ = '.';
    }
    return out - 1;
}

// How each label byte is shown: 0 as itself, kDotByte as itself only in the
// local part of a mailbox, kEscapedByte never as itself.
constexpr std::uint8_t kDotByte = 1;
constexpr std::uint8_t kEscapedByte = 2;
struct LabelByteKinds {
    std::uint8_t kind[256];
    constexpr LabelByteKinds() : kind{} {
        for (unsigned c = 0; c < 256; ++c) {
            kind[c] = (c < 0x21 || c > 0x7E || c == '\\') ? kEscapedByte : 0;
        }
        kind[static_cast<unsigned char>('.')] = kDotByte;
    }
};
constexpr LabelByteKinds kLabelByteKinds;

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
    text[out] = '\\';
    text[out + 1] = static_cast<char>('0' + c / 100);
    text[out + 2] = static_cast<char>('0' + c / 10 % 10);
    text[out + 3] = static_cast<char>('0' + c % 10);
    out += 4;
    return true;
}

// Receives the labels of a name as WalkName reads them.
//   Label(index, bytes, length): the index-th label; false when the text is full.
//   Visit(message, at): the walk reads the length or pointer byte at `at`.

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
        if (out + 4 * length >= kNameTextSize) {
            // Near the end of the text: each byte is checked for room.
            for (std::size_t i = 0; i < length; ++i) {
                if (!AppendLabelByte(text, out, bytes[i], plainDot)) {
                    return false;
                }
            }
            return true;
        }
        // Room for every byte in its longest form: a label whose bytes all
        // stand for themselves is copied whole.
        std::uint8_t kinds = 0;
        for (std::size_t i = 0; i < length; ++i) {
            kinds |= kLabelByteKinds.kind[bytes[i]];
        }
        if (kinds == 0 || (kinds == kDotByte && plainDot)) {
            std::memcpy(text + out, bytes, length);
            out += length;
            return true;
        }
        for (std::size_t i = 0; i < length; ++i) {
            AppendLabelByte(text, out, bytes[i], plainDot);
        }
        return true;
    }
    void Visit(std::span<const std::uint8_t>, std::size_t) {}
};

// Writes nothing: the name is only checked. Notes whether the walk read a
// byte that a claim mark may still change: the low byte of a TYPE 1, which
// the mark turns from 01 into 00 (the 00 before it stays).
struct CheckSink {
    bool readMarkable = false;

    bool Label(std::size_t, const std::uint8_t*, std::size_t) { return true; }
    void Visit(std::span<const std::uint8_t> m, std::size_t at) {
        if (m[at] == 1 && at > 0 && m[at - 1] == 0) {
            readMarkable = true;
        }
    }
};

// The one walk over a name behind DecodeName and the owner check: the
// pointer, length and escaping rules, and where the name ends.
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
            return NameResult::Stop;
        }
        sink.Visit(message, p);
        const std::uint8_t b = message[p];
        if (b == 0) {
            break;
        }
        if (IsPointerByte(b)) {
            if (message.size() - p < 2) {
                return NameResult::Stop;
            }
            const std::size_t target = PointerTarget(message, p);
            if (inPlace) {
                end = p + 2;
                inPlace = false;
            }
            if (target >= message.size()) {
                return NameResult::Stop;
            }
            if (target >= lowest) {
                return NameResult::Bad;  // forward, to itself, or into a loop
            }
            lowest = target;
            p = target;
            continue;
        }
        if (b > kMaxLabelLength) {
            return NameResult::Bad;
        }
        if (message.size() - p - 1 < b) {
            return NameResult::Stop;
        }
        octets += 1 + std::size_t{b};
        if (octets > kMaxNameOctets) {
            return NameResult::Bad;
        }
        if (!sink.Label(labels, &message[p + 1], b)) {
            return NameResult::Bad;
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
        return NameResult::Bad;
    }
    NameResult result;
    if (text != nullptr) {
        result = DecodeInto(m, offset, mailbox, text, length, next);
    } else {
        CheckSink check;
        result = WalkName(m, offset, check, next);
    }
    if (result == NameResult::Ok && next > end) {
        return NameResult::Bad;
    }
    return result;
}

// The verdicts on the owner names of one walk, by the name's offset, so
// that the glue searches and the walk check each owner once. A verdict is
// kept only when the owner's walk read no byte that a claim mark may still
// change; any other is worked out anew, as the bytes stand then.
class OwnerVerdicts {
public:
    NameResult Check(std::span<const std::uint8_t> m, std::size_t p) {
        // A name that is nothing but a pointer back is judged as the name it
        // points to: the walk goes on there as if it began there.
        while (p < m.size() && IsPointerByte(m[p]) && m.size() - p >= 2) {
            const std::size_t target = PointerTarget(m, p);
            if (target >= m.size()) {
                return NameResult::Stop;
            }
            if (target >= p) {
                return NameResult::Bad;
            }
            p = target;
        }
        if (p < kept_.size() && kept_[p] != 0) {
            return static_cast<NameResult>(kept_[p] - 1);
        }
        CheckSink check;
        std::size_t end = 0;
        const NameResult result = WalkName(m, p, check, end);
        if (p < kept_.size() && !check.readMarkable) {
            kept_[p] = static_cast<std::uint8_t>(static_cast<int>(result) + 1);
        }
        return result;
    }

private:
    std::array<std::uint8_t, kPacketSize> kept_{};  // 0: none, else the result + 1
};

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
bool ReadRecord(std::span<const std::uint8_t> m, std::size_t p, OwnerVerdicts& owners,
                Record& r) {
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

    const NameResult result = owners.Check(m, p);
    r.ownerSound = result == NameResult::Ok;
    return result != NameResult::Stop;
}

// FindGlueAddress with the owner verdicts of the walk.
void FindGlue(std::span<std::uint8_t> message, std::size_t start, std::size_t target,
              OwnerVerdicts& owners, ResultPanel& panel) {
    Record r;
    for (std::size_t p = start; ReadRecord(message, p, owners, r); p = r.next) {
        // Only an owner that is nothing but a pointer to the NS record's RDATA.
        const bool ownerIsPointer = r.fixed == p + 2 && IsPointerByte(message[p]);
        if (ownerIsPointer && PointerTarget(message, p) == target && r.type == kTypeA &&
            r.rdlength == 4) {
            message[r.fixed] = 0;  // the claim mark: no rule shows TYPE 0
            message[r.fixed + 1] = 0;
            char text[32];
            char* out = text;
            *out++ = ' ';
            *out++ = '(';
            out = PutDottedQuad(out, &message[r.rdata]);
            *out++ = ')';
            *out = '\0';
            panel.AppendText(NameServersList, text);
            return;
        }
    }
}

// "Www Mmm dd hh:mm:ss yyyy" for the local time at `when`; false when that
// time cannot be had.
bool FormatLocalTime(std::int64_t when, char (&text)[32]) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (when < 0 || when > std::numeric_limits<std::time_t>::max()) {
        return false;
    }
    const auto t = static_cast<std::time_t>(when);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) {
        return false;
    }
#else
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
#endif
    const int year = local.tm_year + 1900;
    if (local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11 ||
        year < 0 || year > 9999) {
        return false;
    }
    // Names from fixed tables: the text does not follow the process's locale.
    // Each two-digit field as "%02d" would give it; a field that would take
    // more than two characters makes the text other than 24 long: no time.
    auto two = [](char* out, int v) {
        if (v >= 0 && v <= 99) {
            out[0] = static_cast<char>('0' + v / 10);
            out[1] = static_cast<char>('0' + v % 10);
            return true;
        }
        if (v < 0 && v >= -9) {
            out[0] = '-';
            out[1] = static_cast<char>('0' - v);
            return true;
        }
        return false;
    };
    char* out = PutText(text, kDays[local.tm_wday]);
    *out++ = ' ';
    out = PutText(out, kMonths[local.tm_mon]);
    *out++ = ' ';
    if (!two(out, local.tm_mday) || !two(out + 3, local.tm_hour) ||
        !two(out + 6, local.tm_min) || !two(out + 9, local.tm_sec)) {
        return false;
    }
    out[2] = ' ';
    out[5] = ':';
    out[8] = ':';
    out[11] = ' ';
    out += 12;
    out[0] = static_cast<char>('0' + year / 1000);
    out[1] = static_cast<char>('0' + year / 100 % 10);
    out[2] = static_cast<char>('0' + year / 10 % 10);
    out[3] = static_cast<char>('0' + year % 10);
    out[4] = '\0';
    return true;
}

// The last Expires text made in one reading of a reply: address records
// that end at the same second share it.
struct ExpiresMemo {
    bool valid = false;
    std::int64_t when = 0;
    char text[32] = {};
};

void ShowExpires(std::uint32_t ttl, ExpiresMemo& memo, ResultPanel& panel) {
    if (ttl > 0x7FFFFFFFu) {
        ttl = 0;  // RFC 2181, 8: a TTL with its top bit set counts as 0
    }
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
        panel.SetField(ExpiresField, "");
        return;
    }
    const std::int64_t when = static_cast<std::int64_t>(now) + ttl;
    if (!memo.valid || memo.when != when) {
        if (!FormatLocalTime(when, memo.text)) {
            memo.text[0] = '\0';
        }
        memo.valid = true;
        memo.when = when;
    }
    panel.SetField(ExpiresField, memo.text);
}

// Shows one record with a sound owner; false when the walk must end.
bool ShowRecord(std::int32_t queryType, std::span<std::uint8_t> m, const Record& r,
                OwnerVerdicts& owners, ExpiresMemo& expires, ResultPanel& panel) {
    const bool addressReply = queryType == kTypeA;
    const std::size_t rdata = r.rdata;
    char entry[kEntryTextSize];
    std::size_t length = 0;
    std::size_t next = 0;
    NameResult result = NameResult::Bad;

    switch (r.type) {
        case kTypeA:
            if (addressReply && r.rdlength == 4) {
                ShowExpires(r.ttl, expires, panel);
                *PutDottedQuad(entry, &m[rdata]) = '\0';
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
                FindGlue(m, r.next, rdata, owners, panel);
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
                char* out = PutLiteral(entry + length, " (Preference ");
                out = PutDecimal(out, U16(m, rdata));
                *out++ = ')';
                *out = '\0';
                panel.AppendEntry(MxServersList, entry);
            }
            break;
        default:
            return true;
    }
    return result != NameResult::Stop;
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

void FindGlueAddress(std::span<std::uint8_t> message, std::size_t start, std::size_t target,
                     ResultPanel& panel) {
    OwnerVerdicts owners;
    FindGlue(message, start, target, owners, panel);
}

void ResponseReader(LookupStateRecord& state, ResultPanel& panel) {
    char status[48];
    char* out = PutLiteral(status, "Results From ");
    const std::uint32_t a = state.ServerAddress;
    const std::uint8_t octets[4] = {static_cast<std::uint8_t>(a >> 24),
                                    static_cast<std::uint8_t>(a >> 16),
                                    static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
    *PutDottedQuad(out, octets) = '\0';
    panel.SetStatus(status);

    const std::size_t length = std::min(state.ReplyLength, kPacketSize);
    const std::span<std::uint8_t> message(state.Packet.data(), length);
    OwnerVerdicts owners;
    ExpiresMemo expires;
    Record r;
    for (std::size_t p = state.QueryLength; ReadRecord(message, p, owners, r); p = r.next) {
        if (r.ownerSound && !ShowRecord(state.QueryType, message, r, owners, expires, panel)) {
            return;
        }
    }
}

}  // namespace querka
