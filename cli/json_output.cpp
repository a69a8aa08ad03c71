#include "cli/json_output.h"

#include "dns/mnemonic.h"
#include "lookup/result_format.h"
#include "lookup/status_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace querka::cli {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`
// (Unicode, Table 3-7: no overlong forms, no surrogates, nothing above
// U+10FFFF), or 0 when it does not start with one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the second byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::string AddressText(const net::Address& address) {
    std::array<char, net::kAddressTextSize> text{};
    return std::string(text.data(), net::FormatAddress(address, text.data(), text.size()));
}

void AppendStringArray(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonString(out, texts[i]);
    }
    out += ']';
}

std::vector<std::string> AddressTexts(const std::vector<net::Address>& addresses) {
    std::vector<std::string> texts;
    for (const net::Address& address : addresses) texts.push_back(AddressText(address));
    return texts;
}

std::string ResponseCodeString(unsigned code) {
    char text[kMnemonicTextSize];
    return std::string(text, ResponseCodeText(code, text, sizeof text));
}

const char* QueryOutcomeName(QueryOutcome outcome) {
    switch (outcome) {
    case QueryOutcome::Reply: return "reply";
    case QueryOutcome::Error: return "error";
    case QueryOutcome::NoReply: return "no-reply";
    case QueryOutcome::NotSent: break;
    }
    return "not-sent";
}

}  // namespace

void Keep(const Finding& finding, CalendarTime now, FoundResults& results) {
    switch (finding.Kind) {
    case FindingKind::Address:
        results.Addresses.push_back(finding.Address);
        results.Ttl = finding.Ttl;
        results.FoundAt = now;
        break;
    case FindingKind::MailExchanger:
        results.MailExchangers.push_back({std::string(finding.Name), finding.Preference});
        break;
    case FindingKind::Alias:
        results.Aliases.emplace_back(finding.Name);
        break;
    case FindingKind::NameServer:
        results.NameServers.push_back(
            {std::string(finding.Name), {finding.Glue.begin(), finding.Glue.end()}});
        break;
    case FindingKind::Mailbox:
        results.NsAdmin = finding.Name;
        break;
    case FindingKind::HostName:
        results.HostNames.emplace_back(finding.Name);
        results.Ttl = finding.Ttl;
        results.FoundAt = now;
        break;
    }
}

std::optional<std::string> IsoExpiryTime(CalendarTime now, std::uint32_t ttl) {
    CalendarTime when = 0;
    std::tm local{};
    if (!ExpiryTime(now, ttl, when, local)) return std::nullopt;
    const std::int64_t year = std::int64_t{local.tm_year} + 1900;
    // The offset is what the local fields, read as UTC, stand ahead of the
    // time itself. (strftime's %z would do, but the Windows runtime writes
    // the zone's name for it.) Zones have kept whole minutes since the 1970s.
    const std::int64_t localSeconds =
        DaysFromCivil(year, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t offset = localSeconds - when;
    const std::int64_t minutes = std::llabs(offset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  static_cast<int>(year), local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return text;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || length == 0) {
            AppendEscapedByte(out, byte);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
    }
    out += '"';
}

std::string JsonDocument(const JsonLookup& lookup, const FoundResults& found,
                         const std::vector<TextPanel::Message>& messages) {
    std::string out = "{\"domain\":";
    AppendJsonString(out, lookup.Domain);
    out += ",\"server\":";
    if (lookup.Server.Family == net::AddressFamily::None) {
        out += "null";
    } else {
        AppendJsonString(out, AddressText(lookup.Server));
    }
    out += ",\"status\":";
    AppendJsonString(out, lookup.Status);
    out += ",\"outcome\":";
    AppendJsonString(out, lookup.Outcome);
    out += ",\"rcode\":";
    if (!lookup.ResponseCode) {
        out += "null";
    } else {
        AppendJsonString(out, ResponseCodeString(*lookup.ResponseCode));
    }
    std::optional<std::string> expires;
    if (found.Ttl) expires = IsoExpiryTime(found.FoundAt, *found.Ttl);
    out += ",\"expires\":";
    if (expires) {
        AppendJsonString(out, *expires);
    } else {
        out += "null";
    }
    out += ",\"ttl\":";
    out += found.Ttl ? std::to_string(*found.Ttl) : "null";
    out += ",\"ns_admin\":";
    if (found.NsAdmin.empty()) {
        out += "null";
    } else {
        AppendJsonString(out, found.NsAdmin);
    }
    out += ",\"reverse_name\":";
    if (lookup.ReverseName) {
        AppendJsonString(out, *lookup.ReverseName);
    } else {
        out += "null";
    }
    out += ",\"ip_addresses\":";
    AppendStringArray(out, AddressTexts(found.Addresses));
    out += ",\"host_names\":";
    AppendStringArray(out, found.HostNames);
    out += ",\"mx_servers\":[";
    for (std::size_t i = 0; i < found.MailExchangers.size(); ++i) {
        if (i != 0) out += ',';
        out += "{\"name\":";
        AppendJsonString(out, found.MailExchangers[i].Name);
        out += ",\"preference\":" + std::to_string(found.MailExchangers[i].Preference) + "}";
    }
    out += "],\"alias_names\":";
    AppendStringArray(out, found.Aliases);
    out += ",\"name_servers\":[";
    for (std::size_t i = 0; i < found.NameServers.size(); ++i) {
        if (i != 0) out += ',';
        out += "{\"name\":";
        AppendJsonString(out, found.NameServers[i].Name);
        out += ",\"addresses\":";
        AppendStringArray(out, AddressTexts(found.NameServers[i].Addresses));
        out += '}';
    }
    out += "],\"elapsed_ms\":";
    out += lookup.ElapsedMilliseconds ? std::to_string(*lookup.ElapsedMilliseconds) : "null";
    out += ",\"queries\":[";
    for (std::size_t i = 0; i < lookup.Queries.size(); ++i) {
        const QueryRecord& query = lookup.Queries[i];
        const bool answered = IsAnswered(query);
        if (i != 0) out += ',';
        out += "{\"type\":";
        char type[kMnemonicTextSize];
        AppendJsonString(out, std::string_view(type, TypeText(query.Type, type, sizeof type)));
        out += ",\"outcome\":";
        AppendJsonString(out, QueryOutcomeName(query.Outcome));
        out += ",\"rcode\":";
        if (answered) {
            AppendJsonString(out, ResponseCodeString(query.ResponseCode));
        } else {
            out += "null";
        }
        out += ",\"ms\":";
        out += answered ? std::to_string(query.Milliseconds) : "null";
        out += ",\"sends\":" + std::to_string(query.Sends);
        out += ",\"tcp\":";
        out += query.Tcp ? "true" : "false";
        out += ",\"edns\":";
        out += answered && query.ReplyEdns ? "true" : "false";
        out += ",\"ad\":";
        out += answered && query.Authenticated ? "true" : "false";
        out += '}';
    }
    out += "],\"messages\":[";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i != 0) out += ',';
        out += "{\"caption\":";
        AppendJsonString(out, messages[i].Caption);
        out += ",\"text\":";
        AppendJsonString(out, messages[i].Text);
        out += '}';
    }
    out += "]}\n";
    return out;
}

}  // namespace querka::cli
