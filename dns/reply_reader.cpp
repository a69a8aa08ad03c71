#include "dns/reply_reader.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>
#include <string_view>

#include "text/text.h"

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

// A name as its labels stand, without compression: each label's length byte
// and bytes, without the closing zero (so at most 254 bytes), as written and
// with ASCII letters folded to lower case. Only [0, size) of each is set, by
// ReadName.
struct WireName {
    std::size_t size;
    std::array<std::uint8_t, kMaxNameOctets - 1> octets;
    std::array<std::uint8_t, kMaxNameOctets - 1> folded;
};

// Names compare as DNS compares them: equal but for the case of ASCII letters
// (RFC 4343).
bool SameName(const WireName& a, const WireName& b) {
    const auto end = a.folded.begin() + static_cast<std::ptrdiff_t>(a.size);
    return a.size == b.size && std::equal(a.folded.begin(), end, b.folded.begin());
}

// The one walk over a name: the pointer, length and size rules, and where
// the name ends in place. At most 255 octets and kMaxNamePointers jumps.
NameResult ReadName(std::span<const std::uint8_t> message, std::size_t offset, WireName& name,
                    std::size_t& next) {
    name.size = 0;
    std::size_t p = offset;
    std::size_t lowest = offset;  // every pointer must lead before this
    std::size_t pointers = 0;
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
            if (target >= lowest || ++pointers > kMaxNamePointers) {
                return NameResult::Broken;  // forward, to itself, into a loop, or too long a chain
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
        // The label, and the closing zero still to come.
        if (name.size + 1 + b + 1 > kMaxNameOctets) {
            return NameResult::Broken;
        }
        for (std::size_t i = p; i <= p + b; ++i, ++name.size) {
            const std::uint8_t c = message[i];
            name.octets[name.size] = c;
            name.folded[name.size] = static_cast<std::uint8_t>(FoldAsciiCase(static_cast<char>(c)));
        }
        p += 1 + std::size_t{b};
    }
    next = inPlace ? p + 1 : end;
    return NameResult::Ok;
}

// Appends one label byte in its shown form.
void AppendLabelByte(char* text, std::size_t& out, std::uint8_t c, bool plainDot) {
    if (c >= 0x21 && c <= 0x7E && c != '\\' && (c != '.' || plainDot)) {
        text[out++] = static_cast<char>(c);
    } else if (c == '.' || c == '\\') {
        text[out++] = '\\';
        text[out++] = static_cast<char>(c);
    } else {
        // "\DDD": always three digits, so the byte behind it may be a digit.
        text[out++] = '\\';
        text[out++] = static_cast<char>('0' + c / 100);
        text[out++] = static_cast<char>('0' + c / 10 % 10);
        text[out++] = static_cast<char>('0' + c % 10);
    }
}

// Each byte of a name gives at most four characters: any name fits the text.
static_assert(kNameTextSize >= 4 * (kMaxNameOctets - 1) + 1);

// The shown form of `name` into `text` (kNameTextSize characters); returns
// the text's length.
std::size_t WriteNameText(const WireName& name, bool mailbox, char* text) {
    std::size_t out = 0;
    std::size_t index = 0;
    for (std::size_t at = 0; at < name.size; at += 1 + std::size_t{name.octets[at]}, ++index) {
        if (index > 0) {
            text[out++] = (mailbox && index == 1) ? '@' : '.';
        }
        const bool plainDot = mailbox && index == 0;
        for (std::size_t i = at + 1; i <= at + name.octets[at]; ++i) {
            AppendLabelByte(text, out, name.octets[i], plainDot);
        }
    }
    text[out] = '\0';
    return out;
}

// A name inside RDATA that ends at `end`: sound only when it ends inside it.
NameResult RdataName(std::span<const std::uint8_t> m, std::size_t offset, std::size_t end,
                     WireName& name) {
    if (offset >= end) {
        return NameResult::Broken;
    }
    std::size_t next = 0;
    const NameResult result = ReadName(m, offset, name, next);
    if (result == NameResult::Ok && next > end) {
        return NameResult::Broken;
    }
    return result;
}

// One resource record as the walk sees it.
struct Record {
    std::size_t owner = 0;
    std::size_t fixed = 0;  // first byte behind the owner name
    std::uint16_t type = 0;
    std::uint32_t ttl = 0;
    std::uint16_t rdlength = 0;
    std::size_t rdata = 0;
    std::size_t next = 0;   // where the next record begins
};

// Reads the record at p: its owner name is stepped over, not read. False
// where the walk ends: a zero byte, the end of the received bytes, or an
// owner name, fixed part or RDATA that reaches past them.
bool ReadRecord(std::span<const std::uint8_t> m, std::size_t p, Record& r) {
    if (p >= m.size() || m[p] == 0) {
        return false;
    }
    if (!SkipName(m, p, r.fixed) || m.size() - r.fixed < kFixedPartSize) {
        return false;
    }
    r.owner = p;
    r.type = U16(m, r.fixed);
    r.ttl = U32(m, r.fixed + 4);
    r.rdlength = U16(m, r.fixed + 8);
    r.rdata = r.fixed + kFixedPartSize;
    if (r.rdlength > m.size() - r.rdata) {
        return false;
    }
    r.next = r.rdata + r.rdlength;
    return true;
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

// A name server met in the walk and not yet shown. Its entry waits for the
// server's address: the first later address record, claimed by no server
// before, whose owner is the server's name.
struct WaitingServer {
    WireName name;
    std::uint8_t address[4];
    bool hasAddress;
};

// What one reading remembers while it walks, in fixed room, so that each
// record is read once and compared with a bounded number of names:
// - the asked name and the last kMaxAliases CNAME targets: an address record
//   is listed only when its owner is one of them;
// - the name servers not yet shown, in their order, at most
//   kMaxWaitingServers: an address record is taken as a server's address
//   only while the server waits. A server beyond the table makes the oldest
//   one shown at once, with the address it has found or none, and entries
//   keep their order; those still waiting are shown when the walk ends.
struct Walk {
    Walk(ResultPanel& shownOn, bool readingAddressReply)
        : panel(shownOn), addressReply(readingAddressReply) {}

    ResultPanel& panel;
    bool addressReply;
    WireName asked;
    bool askedSound = false;
    std::array<WireName, kMaxAliases> aliases;
    std::size_t aliasesMet = 0;
    std::array<WaitingServer, kMaxWaitingServers> waiting;
    std::size_t firstWaiting = 0;
    std::size_t waitingCount = 0;
};

WaitingServer& WaitingAt(Walk& walk, std::size_t i) {
    return walk.waiting[(walk.firstWaiting + i) % kMaxWaitingServers];
}

// Shows the oldest waiting name server: "name", or "name (a.b.c.d)".
void ShowFirstWaiting(Walk& walk) {
    const WaitingServer& server = WaitingAt(walk, 0);
    char entry[kEntryTextSize];
    WriteNameText(server.name, false, entry);
    walk.panel.AppendEntry(NameServersList, entry);
    if (server.hasAddress) {
        char text[32] = " (";
        char* out = PutDottedQuad(text + 2, std::end(text), server.address);
        *out++ = ')';
        *out = '\0';
        walk.panel.AppendText(NameServersList, text);
    }
    walk.firstWaiting = (walk.firstWaiting + 1) % kMaxWaitingServers;
    --walk.waitingCount;
}

void WaitForAddress(Walk& walk, const WireName& name) {
    if (walk.waitingCount == kMaxWaitingServers) {
        ShowFirstWaiting(walk);
    }
    WaitingServer& server = WaitingAt(walk, walk.waitingCount++);
    server.name = name;
    server.hasAddress = false;
}

bool IsAskedOrAlias(const Walk& walk, const WireName& name) {
    if (walk.askedSound && SameName(walk.asked, name)) {
        return true;
    }
    const std::size_t kept = std::min(walk.aliasesMet, kMaxAliases);
    for (std::size_t i = 0; i < kept; ++i) {
        if (SameName(walk.aliases[i], name)) {
            return true;
        }
    }
    return false;
}

// An address record in the reply to the A query: a waiting server's address,
// an address of the asked name or an alias, or neither and passed over.
NameResult ReadAddress(Walk& walk, std::span<const std::uint8_t> m, const Record& r) {
    if (r.rdlength != 4) {
        return NameResult::Ok;
    }
    WireName owner;
    std::size_t ownerEnd = 0;
    const NameResult result = ReadName(m, r.owner, owner, ownerEnd);
    if (result != NameResult::Ok) {
        return result;
    }
    for (std::size_t i = 0; i < walk.waitingCount; ++i) {
        WaitingServer& server = WaitingAt(walk, i);
        if (!server.hasAddress && SameName(server.name, owner)) {
            std::copy_n(&m[r.rdata], 4, server.address);
            server.hasAddress = true;
            return NameResult::Ok;
        }
    }
    if (IsAskedOrAlias(walk, owner)) {
        ShowExpires(r.ttl, walk.panel);
        char entry[16];
        *PutDottedQuad(entry, std::end(entry), &m[r.rdata]) = '\0';
        walk.panel.AppendEntry(IpAddressesList, entry);
    }
    return NameResult::Ok;
}

// Shows one record; false when the walk must end.
bool ShowRecord(Walk& walk, std::span<const std::uint8_t> m, const Record& r) {
    ResultPanel& panel = walk.panel;
    char entry[kEntryTextSize];
    WireName name;
    NameResult result = NameResult::Ok;

    switch (r.type) {
        case kTypeA:
            if (walk.addressReply) {
                result = ReadAddress(walk, m, r);
            }
            break;
        case kTypeNS:
            if (!walk.addressReply) {
                break;
            }
            result = RdataName(m, r.rdata, r.next, name);
            if (result == NameResult::Ok) {
                WaitForAddress(walk, name);
            }
            break;
        case kTypeCNAME:
            if (!walk.addressReply) {
                break;
            }
            result = RdataName(m, r.rdata, r.next, name);
            if (result == NameResult::Ok) {
                WriteNameText(name, false, entry);
                panel.AppendEntry(AliasNamesList, entry);
                walk.aliases[walk.aliasesMet++ % kMaxAliases] = name;
            }
            break;
        case kTypeSOA: {
            // MNAME is stepped over; RNAME, the administrator's mailbox, is shown.
            std::size_t rname = 0;
            if (!SkipName(m.first(r.next), r.rdata, rname)) {
                break;
            }
            result = RdataName(m, rname, r.next, name);
            if (result == NameResult::Ok) {
                WriteNameText(name, true, entry);
                panel.SetField(NsAdminField, entry);
            }
            break;
        }
        case kTypeMX:
            if (r.rdlength < 3) {
                break;
            }
            result = RdataName(m, r.rdata + 2, r.next, name);
            if (result == NameResult::Ok) {
                // The name takes at most kNameTextSize - 1 characters: room is left.
                constexpr std::string_view kPreference = " (Preference ";
                char* out = entry + WriteNameText(name, false, entry);
                out = std::copy(kPreference.begin(), kPreference.end(), out);
                out = std::to_chars(out, std::end(entry), U16(m, r.rdata)).ptr;
                *out++ = ')';
                *out = '\0';
                panel.AppendEntry(MxServersList, entry);
            }
            break;
        default:
            break;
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
    WireName name;
    const NameResult result = ReadName(message, offset, name, next);
    if (result == NameResult::Ok) {
        WriteNameText(name, mailbox, text.data());
    }
    return result;
}

void ResponseReader(LookupStateRecord& state, ResultPanel& panel) {
    constexpr std::string_view kResultsFrom = "Results From ";
    char status[kResultsFrom.size() + net::kAddressTextSize];
    char* out = std::copy(kResultsFrom.begin(), kResultsFrom.end(), status);
    net::FormatAddress(state.ServerAddress, out, static_cast<std::size_t>(std::end(status) - out));
    panel.SetStatus(status);

    const std::size_t length = std::min(state.ReplyLength, kPacketSize);
    const std::span<const std::uint8_t> message(state.Packet.data(), length);
    Walk walk(panel, state.QueryType == kTypeA);
    // The asked name is the reply's question, which the worker has matched
    // with the query's, letter case aside.
    std::size_t questionEnd = 0;
    walk.askedSound = walk.addressReply &&
                      ReadName(message, kHeaderSize, walk.asked, questionEnd) == NameResult::Ok;
    Record r;
    for (std::size_t p = state.QueryLength; ReadRecord(message, p, r); p = r.next) {
        if (!ShowRecord(walk, message, r)) {
            break;
        }
    }
    while (walk.waitingCount > 0) {
        ShowFirstWaiting(walk);
    }
    panel.ReplyRead();
}

}  // namespace querka
