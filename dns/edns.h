// EDNS (RFC 6891) as the program speaks it: the OPT record behind a query's
// question, with a COOKIE option (RFC 7873, RFC 9018) and the options that
// querka-cli may ask (NSID, Client Subnet), and the OPT record of a reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "dns/wire.h"
#include "net/address.h"

namespace querka {

inline constexpr std::uint16_t kOptionNsid = 3;          // RFC 5001
inline constexpr std::uint16_t kOptionClientSubnet = 8;  // RFC 7871
inline constexpr std::uint16_t kOptionCookie = 10;
// The Padding option (RFC 7830): zeros that hide a message's length. Over
// TLS each query is padded to a multiple of the block (RFC 8467 4.1).
inline constexpr std::uint16_t kOptionPadding = 12;
inline constexpr std::size_t kPaddingBlockSize = 128;
// The largest reply a query with OPT asks for: what fits a datagram on any
// path without fragments (1,280 bytes of IPv6, less its headers).
inline constexpr std::uint16_t kEdnsPayloadSize = 1232;
// The payload sizes a user may ask instead (querka-cli +bufsize): from the
// size every server takes (RFC 6891 6.2.5) to the largest that servers are
// known to send.
inline constexpr std::uint16_t kMinEdnsPayloadSize = 512;
inline constexpr std::uint16_t kMaxEdnsPayloadSize = 4096;

inline constexpr std::size_t kClientCookieSize = 8;
inline constexpr std::size_t kMinServerCookieSize = 8;
inline constexpr std::size_t kMaxServerCookieSize = 32;
// An option's code and length, in front of its data.
inline constexpr std::size_t kOptionHeaderSize = 4;
// The Client Subnet option's FAMILY, SOURCE PREFIX-LENGTH and SCOPE
// PREFIX-LENGTH, in front of its address bytes.
inline constexpr std::size_t kClientSubnetFixedSize = 4;
inline constexpr std::size_t kMaxClientSubnetAddress = 16;
// The OPT record: root owner, TYPE, CLASS (the payload size), TTL (extended
// RCODE, version, flags), RDLENGTH; then its options at their longest: the
// COOKIE, an empty NSID and the Client Subnet of a whole IPv6 address.
inline constexpr std::size_t kOptRecordSize = 11;
inline constexpr std::size_t kMaxOptRecordSize = kOptRecordSize + kOptionHeaderSize + kClientCookieSize +
                                                 kMaxServerCookieSize + kOptionHeaderSize + kOptionHeaderSize +
                                                 kClientSubnetFixedSize + kMaxClientSubnetAddress;
// The most of a reply's NSID that is kept: NSIDs are names of a few dozen
// bytes; what lies beyond is not kept, and NsidSize says how much came.
inline constexpr std::size_t kMaxNsidSize = 256;

// Response codes the EDNS rules act on (RFC 1035 4.1.1, RFC 6891, RFC 7873).
inline constexpr unsigned kResponseFormatError = 1;     // FORMERR
inline constexpr unsigned kResponseNotImplemented = 4;  // NOTIMP
inline constexpr unsigned kResponseBadCookie = 23;      // BADCOOKIE

using ClientCookie = std::array<std::uint8_t, kClientCookieSize>;

// A server cookie as the server sent it; Size 0: none.
struct ServerCookie {
    std::array<std::uint8_t, kMaxServerCookieSize> Bytes{};
    std::uint8_t Size = 0;
    bool operator==(const ServerCookie&) const = default;
};

// What a query carries behind its question, from the most to the least:
// the rungs it climbs down when a server does not take it.
enum class EdnsRung : std::uint8_t {
    Cookie,    // OPT with a COOKIE option, AD set
    NoCookie,  // OPT without options, AD set
    Plain,     // nothing: RD alone, as a server without EDNS knows queries
};

// Address families of the Client Subnet option (the IANA address family
// numbers).
inline constexpr std::uint16_t kSubnetFamilyIPv4 = 1;
inline constexpr std::uint16_t kSubnetFamilyIPv6 = 2;

// A Client Subnet (RFC 7871 6): the address cut to SourcePrefix bits, every
// bit behind them zero. Family 0: none.
struct ClientSubnet {
    std::uint16_t Family = 0;
    std::uint8_t SourcePrefix = 0;
    std::uint8_t ScopePrefix = 0;                                 // 0 in a query
    std::array<std::uint8_t, kMaxClientSubnetAddress> Address{};  // 4 bytes of IPv4, 16 of IPv6
    bool operator==(const ClientSubnet&) const = default;
};

// The subnet of `address` (4 bytes with kSubnetFamilyIPv4, 16 with
// kSubnetFamilyIPv6) and `prefix` bits, as a query asks it; false, with
// `subnet` untouched, for another family or a prefix longer than the address.
bool MakeClientSubnet(std::uint16_t family, const std::uint8_t* address, unsigned prefix, ClientSubnet& subnet);

// What the user asks of a query's OPT record besides the cookie (querka-cli's
// options); the defaults are the window's queries.
struct EdnsRequest {
    std::uint16_t PayloadSize = kEdnsPayloadSize;
    bool Dnssec = false;    // DO (RFC 3225): the DNSSEC records wanted
    bool Nsid = false;      // an empty NSID option: the server's identifier wanted
    ClientSubnet Subnet{};  // with a Family: the Client Subnet option
    bool operator==(const EdnsRequest&) const = default;
};

struct QueryEdns {
    EdnsRung Rung = EdnsRung::Plain;
    ClientCookie Client{};
    ServerCookie Server{};  // with the client cookie when it has a Size
    // Carried on the rungs with OPT: only a plain query drops it.
    EdnsRequest Request{};
    // A Padding option behind the others that brings the message to a
    // multiple of kPaddingBlockSize (not for Plain).
    bool Padded = false;
};

// Writes the OPT record of `edns` (nothing for Plain) at `out`, which has
// room for kMaxOptRecordSize bytes; returns its length. Version 0, the
// request's payload size and DO bit; its options in the order COOKIE, NSID,
// Client Subnet (with as many address bytes as the prefix needs).
std::size_t WriteOptRecord(const QueryEdns& edns, std::uint8_t* out);

// Appends a Padding option to the OPT record that WriteOptRecord wrote at
// `opt`, as its last option, so that the message, `messageLength` bytes
// with the record, becomes a multiple of kPaddingBlockSize. Returns the
// bytes added: the option's header and 0 to 127 zeros.
std::size_t AppendPadding(std::uint8_t* opt, std::size_t messageLength);

// The OPT record of a message as one walk over its records finds it.
struct EdnsReading {
    bool Opt = false;  // it carries an OPT record
    // Several OPT records, or one outside the additional section or under
    // another owner than the root: the message is taken as a FORMERR.
    bool Malformed = false;
    std::uint8_t ExtendedResponseCode = 0;  // the upper 8 of the 12 bits
    std::uint8_t Version = 0;
    bool Cookie = false;       // a COOKIE option (the first one counts)
    bool CookieSound = false;  // of a length a reply may have: 16 to 40 bytes
    ClientCookie Client{};     // when the option has at least its 8 bytes
    bool ClientOnly = false;   // the option holds the client cookie alone, as a query's may
    ServerCookie Server{};     // with CookieSound
    bool Dnssec = false;       // DO set
    std::uint16_t PayloadSize = 0;
    // An NSID option (the first one counts): the first kMaxNsidSize bytes of
    // its data, and how many came.
    bool Nsid = false;
    std::uint16_t NsidSize = 0;
    std::array<std::uint8_t, kMaxNsidSize> NsidBytes{};
    // A Client Subnet option (the first one counts), when it is sound: a
    // known family, prefixes no longer than its address, and the address
    // bytes that its source prefix needs, no more, no fewer. Family 0 else.
    ClientSubnet Subnet{};
};

// The address of a subnet (Family None for no subnet).
net::Address ClientSubnetAddress(const ClientSubnet& subnet);

// A reply's subnet as lookup tools write it: the address, the source prefix
// and the scope prefix ("192.0.2.0/24/16", "2001:db8::/56/48"). Empty for no
// subnet.
std::string ClientSubnetText(const ClientSubnet& subnet);

// A reply's NSID (the kept bytes of `reading`) as two hexadecimal digits a
// byte, with a blank between bytes when `spaced` ("6e 73 31"), and as text,
// each byte outside the printable ASCII range a "." ("ns1").
std::string NsidHex(const EdnsReading& reading, bool spaced);
std::string NsidText(const EdnsReading& reading);

// Reads the OPT record of `message` in one walk over its records
// (dns/record_walk.h). False when not even the header is there.
bool ReadEdns(std::span<const std::uint8_t> message, EdnsReading& reading);

// The whole response code: the header's four bits under the OPT record's
// eight (12 bits); the header's alone without OPT.
unsigned ResponseCodeOf(const MessageHeader& header, const EdnsReading& reading);

// Whether the COOKIE of a reply, read into `reply` under `header`, fits a
// query that carried the client cookie `sent` (null: it carried none). True
// when the query carried none or the reply has no COOKIE option; else the
// option must hold `sent`, with a server cookie of a sound length behind it,
// or alone in a FORMERR: so an older server that does not know the option
// echoes it, and the query's climb-down answers that. A reply that fails is
// not the reply, as one with another ID.
bool CookieFits(const ClientCookie* sent, const MessageHeader& header, const EdnsReading& reply);
// The same for `query` as sent and `reply` as received, each read here.
bool CookieFits(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply);

}  // namespace querka
