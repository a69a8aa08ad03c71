// What a reply holds, as the reply reader finds it: typed findings, before
// any of them is turned into text for a window or a console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/address.h"

namespace querka {

enum class FindingKind : std::uint8_t {
    Address,        // an address of the asked name or of an alias of it
    MailExchanger,  // an MX record
    Alias,          // the target of a CNAME record
    NameServer,     // an NS record, with the addresses the reply gives it
    Mailbox,        // the administrator's mailbox of an SOA record (its RNAME)
    HostName,       // the target of a PTR record of the asked name or of an alias of it
};

// One finding. The names are in their shown form (dns/wire.h,
// WriteNameText) and, like the glue, stay valid only during the call that
// hands the finding on.
struct Finding {
    FindingKind Kind = FindingKind::Address;
    std::string_view Name;         // all kinds but Address
    net::Address Address{};        // Address: IPv4 or IPv6
    std::uint32_t Ttl = 0;         // Address, HostName: seconds; a TTL with its top bit set counts as 0
    std::uint16_t Preference = 0;  // MailExchanger
    std::span<const net::Address>
        Glue;  // NameServer: its first IPv4 address, then its first IPv6 one, each where the reply has it
};

// The section of a message that a record stands in.
enum class RecordSection : std::uint8_t { Answer, Authority, Additional };

// One resource record as the reader met it, in place in its message: nothing
// of it is turned into text here. Its owner name and any name in its RDATA
// may point anywhere before them in Message.
struct RecordView {
    std::span<const std::uint8_t> Message;
    std::uint16_t QueryType = 0;  // the type of the query the message answers
    RecordSection Section = RecordSection::Answer;
    std::size_t OwnerOffset = 0;
    std::uint16_t Type = 0;
    std::uint16_t Class = 0;
    std::uint32_t Ttl = 0;  // as the record carries it
    std::size_t RdataOffset = 0;
    std::uint16_t RdataLength = 0;
};

// Where the reply reader hands its findings, one at a time, in the order of
// the reply, and, to a sink that wants them, every record it walks.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    virtual void Found(const Finding& finding) = 0;
    // Each record of the reply but the OPT pseudo-record, in the order of
    // the reply, before what it holds is found. Passed over unless a sink
    // wants the records themselves.
    virtual void Record(const RecordView& /*record*/) {}
};

}  // namespace querka
