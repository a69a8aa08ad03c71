#include "dns/reply_reader.h"

#include <algorithm>
#include <cstdio>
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

// Appends one label byte in its shown form; false when the text is full.
bool AppendLabelByte(NameText& text, std::size_t& out, std::uint8_t c, bool plainDot) {
    char shown[5] = {};
    int n = 0;
    if (c == '.' && !plainDot) {
        n = std::snprintf(shown, sizeof shown, "\\.");
    } else if (c == '\\') {
        n = std::snprintf(shown, sizeof shown, "\\\\");
    } else if (c < 0x21 || c > 0x7E) {
        n = std::snprintf(shown, sizeof shown, "\\%03u", static_cast<unsigned>(c));
    } else {
        n = std::snprintf(shown, sizeof shown, "%c", static_cast<char>(c));
    }
    if (n <= 0 || out + static_cast<std::size_t>(n) >= text.size()) {
        return false;
    }
    std::copy_n(shown, n, text.begin() + static_cast<std::ptrdiff_t>(out));
    out += static_cast<std::size_t>(n);
    return true;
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

    NameText owner;
    std::size_t ownerEnd = 0;
    const NameResult result = DecodeName(m, p, false, owner, ownerEnd);
    r.ownerSound = result == NameResult::Ok;
    return result != NameResult::Stop;
}

// A name inside RDATA that ends at `end`: sound only when it ends inside it.
NameResult RdataName(std::span<const std::uint8_t> m, std::size_t offset, std::size_t end,
                     bool mailbox, NameText& text, std::size_t& next) {
    if (offset >= end) {
        return NameResult::Bad;
    }
    const NameResult result = DecodeName(m, offset, mailbox, text, next);
    if (result == NameResult::Ok && next > end) {
        return NameResult::Bad;
    }
    return result;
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
    const int n = std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d",
                                kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec, year);
    return n == 24;
}

void ShowExpires(std::uint32_t ttl, ResultPanel& panel) {
    if (ttl > 0x7FFFFFFFu) {
        ttl = 0;  // RFC 2181, 8: a TTL with its top bit set counts as 0
    }
    char text[32] = {};
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1) ||
        !FormatLocalTime(static_cast<std::int64_t>(now) + ttl, text)) {
        text[0] = '\0';
    }
    panel.SetField(ExpiresField, text);
}

// Shows one record with a sound owner; false when the walk must end.
bool ShowRecord(std::int32_t queryType, std::span<std::uint8_t> m, const Record& r,
                ResultPanel& panel) {
    const bool addressReply = queryType == kTypeA;
    NameText name;
    std::size_t next = 0;
    char entry[kEntryTextSize];
    NameResult result = NameResult::Bad;

    switch (r.type) {
        case kTypeA:
            if (addressReply && r.rdlength == 4) {
                ShowExpires(r.ttl, panel);
                std::snprintf(entry, sizeof entry, "%u.%u.%u.%u", m[r.rdata], m[r.rdata + 1],
                              m[r.rdata + 2], m[r.rdata + 3]);
                panel.AppendEntry(IpAddressesList, entry);
            }
            return true;
        case kTypeNS:
            if (!addressReply) {
                return true;
            }
            result = RdataName(m, r.rdata, r.next, false, name, next);
            if (result == NameResult::Ok) {
                panel.AppendEntry(NameServersList, name.data());
                FindGlueAddress(m, r.next, r.rdata, panel);
            }
            break;
        case kTypeCNAME:
            if (!addressReply) {
                return true;
            }
            result = RdataName(m, r.rdata, r.next, false, name, next);
            if (result == NameResult::Ok) {
                panel.AppendEntry(AliasNamesList, name.data());
            }
            break;
        case kTypeSOA:
            // MNAME is stepped over; RNAME, the administrator's mailbox, is shown.
            result = RdataName(m, r.rdata, r.next, false, name, next);
            if (result == NameResult::Ok) {
                result = RdataName(m, next, r.next, true, name, next);
            }
            if (result == NameResult::Ok) {
                panel.SetField(NsAdminField, name.data());
            }
            break;
        case kTypeMX:
            if (r.rdlength < 3) {
                return true;
            }
            result = RdataName(m, r.rdata + 2, r.next, false, name, next);
            if (result == NameResult::Ok) {
                std::snprintf(entry, sizeof entry, "%s (Preference %u)", name.data(),
                              static_cast<unsigned>(U16(m, r.rdata)));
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
    std::size_t out = 0;
    text[0] = '\0';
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
        if (labels > 0) {
            if (out + 1 >= text.size()) {
                return NameResult::Bad;
            }
            text[out++] = (mailbox && labels == 1) ? '@' : '.';
        }
        const bool plainDot = mailbox && labels == 0;
        for (std::size_t i = 1; i <= b; ++i) {
            if (!AppendLabelByte(text, out, message[p + i], plainDot)) {
                return NameResult::Bad;
            }
        }
        ++labels;
        p += 1 + std::size_t{b};
    }
    text[out] = '\0';
    next = inPlace ? p + 1 : end;
    return NameResult::Ok;
}

void FindGlueAddress(std::span<std::uint8_t> message, std::size_t start, std::size_t target,
                     ResultPanel& panel) {
    Record r;
    for (std::size_t p = start; ReadRecord(message, p, r); p = r.next) {
        // Only an owner that is nothing but a pointer to the NS record's RDATA.
        const bool ownerIsPointer = r.fixed == p + 2 && IsPointerByte(message[p]);
        if (ownerIsPointer && PointerTarget(message, p) == target && r.type == kTypeA &&
            r.rdlength == 4) {
            message[r.fixed] = 0;  // the claim mark: no rule shows TYPE 0
            message[r.fixed + 1] = 0;
            char text[32];
            std::snprintf(text, sizeof text, " (%u.%u.%u.%u)", message[r.rdata],
                          message[r.rdata + 1], message[r.rdata + 2], message[r.rdata + 3]);
            panel.AppendText(NameServersList, text);
            return;
        }
    }
}

void ResponseReader(LookupStateRecord& state, ResultPanel& panel) {
    char status[48];
    const std::uint32_t a = state.ServerAddress;
    std::snprintf(status, sizeof status, "Results From %u.%u.%u.%u", (a >> 24) & 0xFF,
                  (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    panel.SetStatus(status);

    const std::size_t length = std::min(state.ReplyLength, kPacketSize);
    const std::span<std::uint8_t> message(state.Packet.data(), length);
    Record r;
    for (std::size_t p = state.QueryLength; ReadRecord(message, p, r); p = r.next) {
        if (r.ownerSound && !ShowRecord(state.QueryType, message, r, panel)) {
            return;
        }
    }
}

}  // namespace querka
