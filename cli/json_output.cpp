/*
 * Gathers what a lookup found and writes it as one JSON object. Keep and KeepRecord fill a
 * FoundResults one finding and one record at a time, ReadOptionAnswers draws the NSID and client
 * subnet from the kept replies, and WriteLookup puts these together with the lookup's own facts
 * through a JsonWriter. The top-level keys are written whatever was found, with null or an empty
 * array where there is nothing, so a reader of the output meets the same shape each time. Each Key
 * call must be followed by exactly one value, and each Begin by its End.
 */
#include "cli/json_output.h"

#include "dns/mnemonic.h"
#include "dns/rdata_text.h"
#include "lookup/result_format.h"
#include "lookup/server_text.h"
#include "lookup/status_text.h"
#include "text/civil_date.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace querka::cli {

namespace {

std::string AddressText(const net::Address& address) {
    // The buffer is sized for the longest address text, and FormatAddress's return value gives the
    // length of the string made from it.
    std::array<char, net::kAddressTextSize> text{};
    return std::string(text.data(), net::FormatAddress(address, text.data(), text.size()));
}

std::vector<std::string> AddressTexts(const std::vector<net::Address>& addresses) {
    std::vector<std::string> texts;
    texts.reserve(addresses.size());
    for (const net::Address& address : addresses) texts.push_back(AddressText(address));
    return texts;
}

std::string TypeString(std::uint16_t type) {
    char text[kMnemonicTextSize];
    return std::string(text, TypeText(type, text, sizeof text));
}

std::string ResponseCodeString(unsigned code) {
    char text[kMnemonicTextSize];
    return std::string(text, ResponseCodeText(code, text, sizeof text));
}

// NotSent shares the final return with values outside the enumeration. With no default label, a
// compiler can point out an enumerator added later and not handled here.
const char* QueryOutcomeName(QueryOutcome outcome) {
    switch (outcome) {
    case QueryOutcome::Reply: return "reply";
    case QueryOutcome::Error: return "error";
    case QueryOutcome::NoReply: return "no-reply";
    case QueryOutcome::NotSent: break;
    }
    return "not-sent";
}

const char* SectionName(RecordSection section) {
    switch (section) {
    case RecordSection::Answer: return "answer";
    case RecordSection::Authority: return "authority";
    case RecordSection::Additional: break;
    }
    return "additional";
}

}  // namespace

// Names and glue addresses are copied into the results, which therefore do not depend on the
// finding after the call. Lists grow in the order of the calls, with duplicates kept.
void Keep(const Finding& finding, CalendarTime now, FoundResults& results) {
    switch (finding.Kind) {
    case FindingKind::Address:
        results.Addresses.push_back(finding.Address);
        // The TTL and the time it was counted from are set together, because the expiry is worked
        // out from the pair. The last address or host name wins: TTLs of 300 and then 60 leave 60.
        results.Ttl = finding.Ttl;
        results.FoundAt = now;
        break;
    case FindingKind::MailExchanger:
        results.MailExchangers.push_back({std::string(finding.Name), finding.Preference});
        break;
    case FindingKind::Alias: results.Aliases.emplace_back(finding.Name); break;
    case FindingKind::NameServer:
        results.NameServers.push_back({std::string(finding.Name), {finding.Glue.begin(), finding.Glue.end()}});
        break;
    // There is one mailbox per lookup, so a later one replaces an earlier one.
    case FindingKind::Mailbox: results.NsAdmin = finding.Name; break;
    case FindingKind::HostName:
        results.HostNames.emplace_back(finding.Name);
        results.Ttl = finding.Ttl;
        results.FoundAt = now;
        break;
    }
}

void KeepRecord(const RecordView& record, FoundResults& results) {
    FoundResults::Record kept;
    // The owner name is read before anything is stored, so a record whose name cannot be read is
    // dropped whole and leaves no half-filled entry.
    if (!AppendOwnerName(record.Message, record.OwnerOffset, kept.Name)) return;
    // The whole message goes along with the offset, since a compressed name inside RDATA points
    // back to earlier bytes of the message.
    AppendRdataText(record.Message, record.RdataOffset, record.RdataLength, record.Type, kept.Data);
    kept.QueryType = record.QueryType;
    kept.Section = record.Section;
    kept.Type = record.Type;
    kept.Class = record.Class;
    kept.Ttl = record.Ttl;
    results.Records.push_back(std::move(kept));
}

// Gives local time with its distance from UTC, such as 2024-05-01T14:30:00+02:00, or nothing when
// ExpiryTime cannot work out the moment.
std::optional<std::string> IsoExpiryTime(CalendarTime now, std::uint32_t ttl) {
    CalendarTime when = 0;
    std::tm local{};
    if (!ExpiryTime(now, ttl, when, local)) return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0, hence the additions here and below. The sum is
    // done in 64 bits.
    const std::int64_t year = std::int64_t{local.tm_year} + 1900;
    // The offset is what the local fields, read as UTC, stand ahead of the
    // time itself. (strftime's %z would do, but the Windows runtime writes
    // the zone's name for it.) Zones have kept whole minutes since the 1970s.
    const std::int64_t localSeconds =
        DaysFromCivil(year, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) * 86400 +
        std::int64_t{local.tm_hour} * 3600 + std::int64_t{local.tm_min} * 60 + local.tm_sec;
    // Local 14:30 at 12:30 UTC gives 7200 seconds, so 120 minutes and +02:00; -12600 seconds gives
    // 210 minutes and -03:30.
    const std::int64_t offset = localSeconds - when;
    // The sign is dropped here and printed from offset instead: at half an hour behind UTC the
    // hours are 0 and could not carry a minus.
    const std::int64_t minutes = std::llabs(offset) / 60;
    // With a four-digit year the text takes 25 characters and its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(year),
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return text;
}

// The first reply that carries an NSID gives it, and the first that carries a client subnet gives
// that, so the two may come from different replies.
OptionAnswers ReadOptionAnswers(std::span<const QueryRecord> queries) {
    OptionAnswers answers;
    for (const QueryRecord& query : queries) {
        EdnsReading reading;
        // IsAnswered is tested first, so the reply bytes of an unanswered query are not parsed.
        if (!IsAnswered(query) || !ReadEdns(query.Reply, reading)) continue;
        // The whole reading is kept, not just the fact that it has an NSID, because NsidHex and
        // NsidText work from it later.
        if (!answers.Nsid && reading.Nsid) answers.Nsid = reading;
        // Family 0 means no subnet. Copying such a reading changes nothing that matters, and the
        // next reply is tried.
        if (answers.Subnet.Family == 0) answers.Subnet = reading.Subnet;
    }
    return answers;
}

namespace {

// The options of the lookup, as the command line gave them.
void WriteOptions(JsonWriter& json, const LookupOptions& options) {
    json.BeginObject();
    json.Key("recurse");
    json.Bool(options.Shape.RecursionDesired);
    json.Key("cd");
    json.Bool(options.Shape.CheckingDisabled);
    json.Key("class");
    char dnsClass[kMnemonicTextSize];
    json.String(std::string_view(dnsClass, ClassText(options.Shape.Class, dnsClass, sizeof dnsClass)));
    json.Key("edns");
    // PlainQueries is the opposite of this key. The cookie, bufsize, dnssec, nsid and subnet
    // values below are written as asked even when this one is false.
    json.Bool(!options.PlainQueries);
    json.Key("cookie");
    json.Bool(options.SendCookie);
    json.Key("bufsize");
    json.Number(options.Edns.PayloadSize);
    json.Key("dnssec");
    json.Bool(options.Edns.Dnssec);
    json.Key("nsid");
    json.Bool(options.Edns.Nsid);
    json.Key("subnet");
    const ClientSubnet& subnet = options.Edns.Subnet;
    json.StringOrNull(subnet.Family == 0 ? std::nullopt
                                         : std::optional<std::string>(AddressText(ClientSubnetAddress(subnet)) + "/" +
                                                                      std::to_string(subnet.SourcePrefix)));
    json.Key("port");
    json.Number(options.Port);
    json.Key("tcp");
    json.Bool(options.Transport == TransportKind::Tcp);
    json.Key("timeout");
    json.Number(options.LookupDeadline.Seconds);
    json.EndObject();
}

// The names of the header flags set in `message`, in the order of their bits.
std::vector<std::string> FlagNames(std::span<const std::uint8_t> message) {
    // The flags are taken from the reply's own header, so the caller must pass the bytes of a
    // reply that was read; WriteLookup does so for answered queries alone.
    const std::uint16_t flags = HeaderFlags(message);
    std::vector<std::string> names;
    for (const HeaderFlag& flag : kHeaderFlags) {
        if ((flags & flag.Mask) != 0) names.emplace_back(flag.Name);
    }
    return names;
}

// The "tls" object: null when the transport is not TLS.
void WriteTls(JsonWriter& json, const JsonLookup& lookup) {
    if (lookup.Tls == nullptr) {
        json.Null();
        return;
    }
    const TlsReport& tls = *lookup.Tls;
    json.BeginObject();
    json.Key("version");
    json.StringOrNull(tls.Version[0] == '\0' ? std::nullopt : std::optional<std::string_view>(tls.Version));
    json.Key("authentication_name");
    // A server checked without a name is shown by its address text, so this key is not left blank
    // merely because no name was given.
    json.String(lookup.AuthenticationName.empty() ? std::string_view(lookup.AuthenticationAddressText)
                                                  : lookup.AuthenticationName);
    json.Key("verified");
    json.Bool(tls.Verified);
    json.Key("pin_matched");
    // Three states are kept apart: a negative value gives null, 1 gives true and 0 gives false, so
    // that having no pin result does not read as a mismatch.
    if (tls.PinMatched < 0) {
        json.Null();
    } else {
        json.Bool(tls.PinMatched == 1);
    }
    json.Key("error");
    json.StringOrNull(tls.Error == TlsError::None ? std::nullopt
                                                  : std::optional<std::string_view>(TlsErrorText(tls.Error)));
    json.EndObject();
}

}  // namespace

void WriteLookup(JsonWriter& json, const JsonLookup& lookup, const FoundResults& found,
                 const std::vector<TextPanel::Message>& messages) {
    json.BeginObject();
    json.Key("domain");
    json.String(lookup.Domain);
    json.Key("server");
    // Family None means there is no server to name. The port below is then null too, although
    // lookup.Port still holds a number.
    if (lookup.Server.Family == net::AddressFamily::None) {
        json.Null();
    } else {
        json.String(AddressText(lookup.Server));
    }
    json.Key("transport");
    json.String(lookup.Transport);
    json.Key("port");
    json.NumberOrNull(lookup.Server.Family == net::AddressFamily::None ? std::nullopt
                                                                       : std::optional<std::int64_t>(lookup.Port));
    json.Key("tls");
    WriteTls(json, lookup);
    json.Key("status");
    json.String(lookup.Status);
    json.Key("outcome");
    json.String(lookup.Outcome);
    json.Key("rcode");
    if (lookup.ResponseCode) {
        json.String(ResponseCodeString(*lookup.ResponseCode));
    } else {
        json.Null();
    }
    // This string must outlive the StringOrNull call below, which is given a view into it.
    std::optional<std::string> expires;
    if (found.Ttl) expires = IsoExpiryTime(found.FoundAt, *found.Ttl);
    json.Key(kFieldNames[ExpiresField].Key);
    json.StringOrNull(expires ? std::optional<std::string_view>(*expires) : std::nullopt);
    json.Key("ttl");
    // A TTL of 0 is a value and is written as 0; null is kept for a lookup that stored none.
    json.NumberOrNull(found.Ttl ? std::optional<std::int64_t>(*found.Ttl) : std::nullopt);
    json.Key(kFieldNames[NsAdminField].Key);
    json.StringOrNull(found.NsAdmin.empty() ? std::nullopt : std::optional<std::string_view>(found.NsAdmin));
    json.Key("reverse_name");
    json.StringOrNull(lookup.ReverseName);
    json.Key(kListNames[IpAddressesList].Key);
    // Addresses and host names have separate keys and both are written, whichever way the lookup
    // went; the one not filled is an empty array.
    json.Strings(AddressTexts(found.Addresses));
    json.Key(kHostNamesName.Key);
    json.Strings(found.HostNames);
    json.Key(kListNames[MxServersList].Key);
    json.BeginArray();
    for (const FoundResults::MailExchanger& exchanger : found.MailExchangers) {
        json.BeginObject();
        json.Key("name");
        json.String(exchanger.Name);
        json.Key("preference");
        json.Number(exchanger.Preference);
        json.EndObject();
    }
    json.EndArray();
    json.Key(kListNames[AliasNamesList].Key);
    json.Strings(found.Aliases);
    json.Key(kListNames[NameServersList].Key);
    json.BeginArray();
    for (const FoundResults::NameServer& server : found.NameServers) {
        json.BeginObject();
        json.Key("name");
        json.String(server.Name);
        json.Key("addresses");
        json.Strings(AddressTexts(server.Addresses));
        json.EndObject();
    }
    json.EndArray();
    json.Key("nsid");
    // The identifier is arbitrary bytes, so it is given in hex as well as in readable form.
    if (lookup.Answers.Nsid) {
        json.BeginObject();
        json.Key("hex");
        json.String(NsidHex(*lookup.Answers.Nsid, false));
        json.Key("text");
        json.String(NsidText(*lookup.Answers.Nsid));
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("client_subnet");
    if (lookup.Answers.Subnet.Family != 0) {
        json.BeginObject();
        json.Key("address");
        json.String(AddressText(ClientSubnetAddress(lookup.Answers.Subnet)));
        json.Key("source_prefix");
        json.Number(lookup.Answers.Subnet.SourcePrefix);
        json.Key("scope_prefix");
        json.Number(lookup.Answers.Subnet.ScopePrefix);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("options");
    // Without the asked options the defaults are written, so the object keeps its keys. The
    // temporary lives until WriteOptions returns.
    WriteOptions(json, lookup.Asked != nullptr ? *lookup.Asked : LookupOptions{});
    json.Key("elapsed_ms");
    json.NumberOrNull(lookup.ElapsedMilliseconds);
    json.Key("queries");
    json.BeginArray();
    // Over TCP and TLS every query sent went over the connection; over UDP
    // only those completed after a reply cut short.
    const bool overStream = lookup.Transport != TransportName(TransportKind::Udp);
    for (const QueryRecord& query : lookup.Queries) {
        // Fields that come from a reply are guarded by this: without one, rcode and ms are null,
        // edns and ad are false, and flags is empty, whatever the record holds.
        const bool answered = IsAnswered(query);
        json.BeginObject();
        json.Key("type");
        json.String(TypeString(query.Type));
        json.Key("outcome");
        json.String(QueryOutcomeName(query.Outcome));
        json.Key("rcode");
        if (answered) {
            json.String(ResponseCodeString(query.ResponseCode));
        } else {
            json.Null();
        }
        json.Key("ms");
        json.NumberOrNull(answered ? std::optional<std::int64_t>(query.Milliseconds) : std::nullopt);
        json.Key("sends");
        json.Number(query.Sends);
        json.Key("tcp");
        // A UDP query repeated over TCP has Tcp set and gives true. Over TLS a query with 2 sends
        // gives true, and one with 0 sends gives false, since it never went out.
        json.Bool(query.Tcp || (overStream && query.Sends > 0));
        json.Key("edns");
        json.Bool(answered && query.ReplyEdns);
        json.Key("ad");
        json.Bool(answered && query.Authenticated);
        json.Key("flags");
        json.Strings(answered ? FlagNames(query.Reply) : std::vector<std::string>{});
        json.EndObject();
    }
    json.EndArray();
    json.Key("records");
    json.BeginArray();
    // Records of all three sections are listed, each with the type of the query that brought it,
    // which may differ from its own type, as for a CNAME under an A query.
    for (const FoundResults::Record& record : found.Records) {
        json.BeginObject();
        json.Key("query");
        json.String(TypeString(record.QueryType));
        json.Key("section");
        json.String(SectionName(record.Section));
        json.Key("name");
        json.String(record.Name);
        json.Key("type");
        json.String(TypeString(record.Type));
        json.Key("class");
        char dnsClass[kMnemonicTextSize];
        json.String(std::string_view(dnsClass, ClassText(record.Class, dnsClass, sizeof dnsClass)));
        json.Key("ttl");
        json.Number(record.Ttl);
        json.Key("data");
        json.String(record.Data);
        json.EndObject();
    }
    json.EndArray();
    json.Key("messages");
    json.BeginArray();
    for (const TextPanel::Message& message : messages) {
        json.BeginObject();
        json.Key("caption");
        json.String(message.Caption);
        json.Key("text");
        json.String(message.Text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

}  // namespace querka::cli
