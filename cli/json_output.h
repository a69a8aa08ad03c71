// querka-cli --json: one JSON document (RFC 8259) a lookup, written from the
// findings themselves rather than from the window's texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_writer.h"
#include "system/calendar.h"
#include "dns/finding.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_state.h"
#include "system/tls.h"
#include "lookup/text_panel.h"
#include "net/address.h"

namespace querka::cli {

// What the replies of one lookup held, kept finding by finding in the order
// the window lists them.
struct FoundResults {
    struct MailExchanger {
        std::string Name;
        std::uint16_t Preference = 0;
    };
    struct NameServer {
        std::string Name;
        std::vector<net::Address> Addresses;
    };
    std::vector<net::Address> Addresses;
    std::vector<std::string> HostNames;  // of a reverse lookup
    std::vector<MailExchanger> MailExchangers;
    std::vector<std::string> Aliases;
    std::vector<NameServer> NameServers;
    std::string NsAdmin;  // the last mailbox found; empty like the field
    // Of the last address or host name found, as Expires follows it: its TTL and the
    // calendar time when it was found (-1 when the clock could not be read).
    std::optional<std::uint32_t> Ttl;
    CalendarTime FoundAt = -1;
    // Every record of every reply read, in the order read, with its owner
    // and RDATA in their presentation form.
    struct Record {
        std::uint16_t QueryType = 0;
        RecordSection Section = RecordSection::Answer;
        std::string Name;
        std::uint16_t Type = 0;
        std::uint16_t Class = 0;
        std::uint32_t Ttl = 0;
        std::string Data;
    };
    std::vector<Record> Records;
};

// Keeps one record in its presentation form; a record whose owner name is
// not sound is not kept.
void KeepRecord(const RecordView& record, FoundResults& results);

// Keeps one finding, found at calendar time `now`.
void Keep(const Finding& finding, CalendarTime now, FoundResults& results);

// When a record read at `now` with `ttl` expires (ExpiryTime), in ISO 8601
// with its offset from UTC, "2026-12-16T04:01:12+01:00"; nothing when the
// window's Expires stays empty.
std::optional<std::string> IsoExpiryTime(CalendarTime now, std::uint32_t ttl);

// What the server answered to the options asked: the NSID and the Client
// Subnet of the first reply that carries each.
struct OptionAnswers {
    std::optional<EdnsReading> Nsid;
    ClientSubnet Subnet{};  // Family 0: none
};
OptionAnswers ReadOptionAnswers(std::span<const QueryRecord> queries);

// One lookup as the document tells it.
struct JsonLookup {
    std::string_view Domain;  // the Domain text, blanks trimmed
    net::Address Server{};    // Family None: no address was had
    std::string_view Status;
    std::string_view Outcome;                         // "reply", "error" or "no-reply", as the exit status's table says
    std::optional<unsigned> ResponseCode;             // of the first query's reply (A, or PTR)
    std::optional<std::int64_t> ElapsedMilliseconds;  // none when no query was sent
    std::optional<std::string_view> ReverseName;      // the name a reverse lookup asked for
    std::span<const QueryRecord> Queries;             // in the order they were planned
    const LookupOptions* Asked = nullptr;             // the options in force
    OptionAnswers Answers;
    std::string_view Transport = "udp";  // "udp", "tcp" or "tls"
    std::uint16_t Port = kDnsPort;       // with Server
    // Over TLS: what the handshake found, and the name or address checked.
    const TlsReport* Tls = nullptr;
    std::string_view AuthenticationName;
    std::string AuthenticationAddressText;
};

// The lookup as one JSON object: the lookup, what its replies held and the
// message boxes shown, in order.
void WriteLookup(JsonWriter& json, const JsonLookup& lookup, const FoundResults& found,
                 const std::vector<TextPanel::Message>& messages);

}  // namespace querka::cli
