// The reply reader: one forward pass over a reply's records.
//
// Which records count, by the query they answer:
// - A: the A records of the asked name or of an alias of it are its
//   addresses; NS records name the zone's servers, and A and AAAA records of
//   a server's name behind its NS record are that server's addresses (glue);
//   CNAME records are aliases; SOA gives the mailbox and MX the exchangers.
// - MX: only MX and SOA records.
// - AAAA: the AAAA records of the asked name or of an alias of it; CNAME
//   records only extend which names are aliases, and are not found again.
// - PTR (a reverse lookup): the PTR records of the asked reverse name or of
//   an alias of it are its host names; NS, glue, CNAME and SOA records count
//   as in the reply to the A query, and nothing else.
// Everything else is passed over, the OPT record among it: what it says
// (the extended response code, the cookies) is read by dns/edns.h for the
// worker, and never shown.
//
// The walk is dns/record_walk.h's, the one that reads the OPT record too: the
// records that the header counts (answer, authority and additional alike),
// behind the questions it counts, ending early where a record reaches past
// the received bytes; bytes behind the counted records are not read. A record
// is stepped over by its owner name in place and its RDLENGTH, so each is
// read once. The names the reader uses (the owners of
// address records, and the names inside NS, CNAME, MX and SOA records) are
// walked in full, every pointer followed under the rules of MessageCursor; a
// record whose such name is not sound, or reaches outside its RDATA, is
// passed over. No pointer is followed to step over a name.
//
// Names of address records compare without regard to ASCII case or to how
// they are compressed. An address record is a name server's address when a
// name server met before it waits for an address of that family under the
// owner's name (the first such server takes it); else it is an address of
// the domain when its owner is the asked name (the reply's first question)
// or the target of a CNAME record met before it; else it is passed over.
//
// What a reading remembers is bounded, so that each address record is
// compared with at most 1 + kMaxAliases + kMaxWaitingServers names. Real
// replies stay inside both tables: a referral names at most 13 servers, and
// alias chains are short (resolvers give up on long ones). A server beyond
// the table makes the oldest waiting one found at once, with the addresses
// it has or none, so that servers keep their order; those still waiting are
// found when the walk ends. Only the last kMaxAliases alias targets count.
#include "dns/reply_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "dns/record_walk.h"
#include "dns/wire.h"

namespace querka {

namespace {

// A name server met in the walk and not yet handed on, with the first
// address of each family found for it so far (Family None: none yet).
struct WaitingServer {
    WireName name;
    net::Address ipv4;
    net::Address ipv6;
};

struct Walk {
    Walk(FindingSink& findingSink, std::uint16_t type) : sink(findingSink), queryType(type) {}

    FindingSink& sink;
    std::uint16_t queryType;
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

void FindName(Walk& walk, FindingKind kind, const WireName& name, bool mailbox = false, std::uint16_t preference = 0) {
    NameText text;
    Finding finding;
    finding.Kind = kind;
    finding.Name = std::string_view(text.data(), WriteNameText(name, mailbox, text));
    finding.Preference = preference;
    walk.sink.Found(finding);
}

// Hands on the oldest waiting name server, with its addresses, IPv4 first.
void FindFirstWaiting(Walk& walk) {
    const WaitingServer& server = WaitingAt(walk, 0);
    NameText text;
    std::array<net::Address, 2> glue;
    std::size_t count = 0;
    for (const net::Address* address : {&server.ipv4, &server.ipv6}) {
        if (address->Family != net::AddressFamily::None) glue[count++] = *address;
    }
    Finding finding;
    finding.Kind = FindingKind::NameServer;
    finding.Name = std::string_view(text.data(), WriteNameText(server.name, false, text));
    finding.Glue = std::span(glue.data(), count);
    walk.firstWaiting = (walk.firstWaiting + 1) % kMaxWaitingServers;
    --walk.waitingCount;
    walk.sink.Found(finding);
}

void WaitForAddress(Walk& walk, const WireName& name) {
    if (walk.waitingCount == kMaxWaitingServers) FindFirstWaiting(walk);
    WaitingServer& server = WaitingAt(walk, walk.waitingCount++);
    server.name = name;
    server.ipv4 = {};
    server.ipv6 = {};
}

void RememberAlias(Walk& walk, const WireName& name) { walk.aliases[walk.aliasesMet++ % kMaxAliases] = name; }

bool IsAskedOrAlias(const Walk& walk, const WireName& name) {
    if (walk.askedSound && SameName(walk.asked, name)) return true;
    const std::size_t kept = std::min(walk.aliasesMet, kMaxAliases);
    for (std::size_t i = 0; i < kept; ++i) {
        if (SameName(walk.aliases[i], name)) return true;
    }
    return false;
}

// An A or AAAA record: a waiting server's address, else with `listed` an
// address of the asked name or an alias, else passed over.
void ReadAddress(Walk& walk, const RecordView& r, bool listed) {
    const bool v4 = r.Type == kTypeA;
    if (r.RdataLength != (v4 ? 4u : 16u)) return;
    const std::span<const std::uint8_t> rdata = r.Message.subspan(r.RdataOffset, r.RdataLength);
    MessageCursor at(r.Message, r.OwnerOffset);
    WireName owner;
    if (at.ReadName(owner) != NameResult::Ok) return;

    net::Address address;
    address.Family = v4 ? net::AddressFamily::IPv4 : net::AddressFamily::IPv6;
    std::copy(rdata.begin(), rdata.end(), address.Bytes.begin());
    for (std::size_t i = 0; i < walk.waitingCount; ++i) {
        WaitingServer& server = WaitingAt(walk, i);
        net::Address& slot = v4 ? server.ipv4 : server.ipv6;
        if (slot.Family == net::AddressFamily::None && SameName(server.name, owner)) {
            slot = address;
            return;
        }
    }
    if (listed && IsAskedOrAlias(walk, owner)) {
        Finding finding;
        finding.Kind = FindingKind::Address;
        finding.Address = address;
        // RFC 2181, 8: a TTL with its top bit set counts as 0.
        finding.Ttl = r.Ttl > 0x7FFFFFFFu ? 0 : r.Ttl;
        walk.sink.Found(finding);
    }
}

// The name at the RDATA cursor `at`; sound only when it ends inside the RDATA.
bool RdataName(MessageCursor& at, WireName& name) { return at.ReadName(name) == NameResult::Ok; }

// A PTR record: its target is a host name of the asked address when its
// owner is the asked reverse name or an alias of it; else passed over.
void ReadHostName(Walk& walk, const RecordView& r, MessageCursor rdata) {
    MessageCursor at(r.Message, r.OwnerOffset);
    WireName owner;
    WireName target;
    if (at.ReadName(owner) != NameResult::Ok || !IsAskedOrAlias(walk, owner) || !RdataName(rdata, target)) return;
    NameText text;
    Finding finding;
    finding.Kind = FindingKind::HostName;
    finding.Name = std::string_view(text.data(), WriteNameText(target, false, text));
    finding.Ttl = r.Ttl > 0x7FFFFFFFu ? 0 : r.Ttl;
    walk.sink.Found(finding);
}

// A CNAME record's target: an alias of the asked name, found when `shown`.
void ReadAlias(Walk& walk, const WireName& target, bool shown) {
    if (shown) FindName(walk, FindingKind::Alias, target);
    RememberAlias(walk, target);
}

void ReadRecordData(Walk& walk, const RecordView& r, MessageCursor rdata) {
    const bool addressReply = walk.queryType == kTypeA;
    const bool mxReply = walk.queryType == kTypeMX;
    const bool ipv6Reply = walk.queryType == kTypeAAAA;
    const bool reverseReply = walk.queryType == kTypePTR;
    // The replies that name the zone's servers, its aliases and its mailbox.
    const bool zoneReply = addressReply || reverseReply;
    WireName name;
    switch (r.Type) {
    case kTypeA:
        // In the reply to the PTR query, only as a name server's address.
        if (zoneReply) ReadAddress(walk, r, addressReply);
        break;
    case kTypeAAAA:
        // In the replies to the A and PTR queries, only as a name server's address.
        if (zoneReply || ipv6Reply) ReadAddress(walk, r, ipv6Reply);
        break;
    case kTypeNS:
        if (zoneReply && RdataName(rdata, name)) WaitForAddress(walk, name);
        break;
    case kTypeCNAME:
        if ((zoneReply || ipv6Reply) && RdataName(rdata, name)) ReadAlias(walk, name, zoneReply);
        break;
    case kTypeSOA:
        // MNAME is stepped over; RNAME, the administrator's mailbox, is found.
        if ((zoneReply || mxReply) && rdata.SkipName() && RdataName(rdata, name)) {
            FindName(walk, FindingKind::Mailbox, name, true);
        }
        break;
    case kTypeMX: {
        std::uint16_t preference = 0;
        if ((addressReply || mxReply) && rdata.ReadU16(preference) && RdataName(rdata, name)) {
            FindName(walk, FindingKind::MailExchanger, name, false, preference);
        }
        break;
    }
    case kTypePTR:
        if (reverseReply) ReadHostName(walk, r, rdata);
        break;
    default: break;
    }
}

}  // namespace

void ReadReply(std::span<const std::uint8_t> message, std::uint16_t queryType, FindingSink& sink) {
    RecordWalk records(message);
    if (!records.HasHeader()) return;
    Walk walk(sink, queryType);
    // The asked name is the reply's question, which the worker has matched
    // with the query's, letter case aside.
    if (records.Header().QuestionCount > 0) {
        MessageCursor question(message, kHeaderSize);
        walk.askedSound = question.ReadName(walk.asked) == NameResult::Ok;
    }
    RecordView view;
    view.QueryType = queryType;
    while (records.Next(view)) {
        if (view.Type != kTypeOPT) sink.Record(view);
        ReadRecordData(walk, view, RdataOf(view));
    }
    while (walk.waitingCount > 0) FindFirstWaiting(walk);
}

}  // namespace querka
