// EDNS (RFC 6891) as the program speaks it: the OPT record behind a query's
// question, with a COOKIE option (RFC 7873, RFC 9018), and the OPT record of
// a reply, read but never shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dns/wire.h"

namespace querka {

inline constexpr std::uint16_t kOptionCookie = 10;
// The largest reply a query with OPT asks for: what fits a datagram on any
// path without fragments (1,280 bytes of IPv6, less its headers).
inline constexpr std::uint16_t kEdnsPayloadSize = 1232;

inline constexpr std::size_t kClientCookieSize = 8;
inline constexpr std::size_t kMinServerCookieSize = 8;
inline constexpr std::size_t kMaxServerCookieSize = 32;
// The OPT record: root owner, TYPE, CLASS (the payload size), TTL (extended
// RCODE, version, flags), RDLENGTH; then one COOKIE option at its longest.
inline constexpr std::size_t kOptRecordSize = 11;
inline constexpr std::size_t kMaxOptRecordSize = kOptRecordSize + 4 + kClientCookieSize + kMaxServerCookieSize;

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

struct QueryEdns {
    EdnsRung Rung = EdnsRung::Plain;
    ClientCookie Client{};
    ServerCookie Server{};  // with the client cookie when it has a Size
};

// Writes the OPT record of `edns` (nothing for Plain) at `out`, which has
// room for kMaxOptRecordSize bytes; returns its length. Version 0, payload
// size kEdnsPayloadSize, DO clear.
std::size_t WriteOptRecord(const QueryEdns& edns, std::uint8_t* out);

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
    ServerCookie Server{};     // with CookieSound
};

// Reads the OPT record of `message` through the cursor: one walk over the
// records the header counts, each stepped over by its owner in place and its
// RDLENGTH, ending where a record reaches past the message. False when not
// even the header is there.
bool ReadEdns(std::span<const std::uint8_t> message, EdnsReading& reading);

// The whole response code: the header's four bits under the OPT record's
// eight (12 bits); the header's alone without OPT.
unsigned ResponseCodeOf(const MessageHeader& header, const EdnsReading& reading);

// Whether the COOKIE of `reply` fits `query` (the message as sent): true
// when the query carried no cookie or the reply has no COOKIE option; else
// the option must be of a sound length with the query's client cookie. A
// reply that fails is not the reply, as one with another ID.
bool CookieFits(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply);

}  // namespace querka
