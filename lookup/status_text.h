// The status line's texts, in one table that every panel (the window's,
// querka-cli's) shows them from, and the texts made from a lookup's figures:
// "Results From", "Using DNS Server" and the
// per-query report of the status line's tooltip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lookup/lookup_state.h"
#include "net/address.h"

namespace querka {

enum class LookupStatus : std::uint8_t {
    NoDomain,       // the Domain field is empty
    InProgress,     // a lookup runs already
    InvalidDomain,  // the name cannot be converted or DNS cannot carry it
    Sending,        // the worker has started
    NoSocket,       // no UDP socket could be opened
    NoResponse,     // a query went unanswered until the deadline
    NetworkFailed,  // the exchange (or the socket's connect) failed
    LookupFailed,   // an error code to the address query, or no worker thread
};

const char* StatusText(LookupStatus status);

// Room for any of the texts below but the report.
inline constexpr std::size_t kStatusTextSize = 128;

// "Results From 192.0.2.53" into `out`; returns the length.
std::size_t ResultsFromText(const net::Address& server, char* out, std::size_t capacity);
// With the lookup's time: "Results From 192.0.2.53 in 23 ms".
std::size_t ResultsFromText(const net::Address& server, std::int64_t milliseconds, char* out, std::size_t capacity);
// The same for a server named by its text: "Results From tls://192.0.2.53".
std::size_t ResultsFromText(const char* server, char* out, std::size_t capacity);
std::size_t ResultsFromText(const char* server, std::int64_t milliseconds, char* out, std::size_t capacity);
// "Using DNS Server 192.0.2.53", for the server that the system names.
std::size_t UsingServerText(const char* server, char* out, std::size_t capacity);

// Room for one line of the report (its zero included), and for the report:
// a line per query and the break behind it.
inline constexpr std::size_t kQueryReportLineSize = 128;
inline constexpr std::size_t kQueryReportSize = (kMaxQueries + 1) * (kQueryReportLineSize + 2);

// What came of one query, on one line: its type, then what came ("NOERROR",
// another response code's name, "no reply" or "not sent"), then its time,
// how many times it was sent when more than once, "TCP" when it was
// completed over TCP, "authenticated" when its reply had AD set, and "no
// EDNS" or "no cookie" when it climbed down to a plain query or to one
// without a cookie:
//   AAAA: NOERROR in 14 ms, sent 2 times, TCP, authenticated, no cookie
std::size_t QueryReportLine(const QueryRecord& query, char* out, std::size_t capacity);

// How a lookup over TCP or TLS reached its server, on one line: the
// transport, the address (and port when not the transport's own) and over
// TLS the version, the name or address checked and the result, or why the
// connection was not taken or ended: "TLS 1.3 to 127.80.0.1, certificate of
// dot.test verified", "TCP to 192.0.2.53: The server closed the connection".
// Nothing (0, the empty text) over UDP.
std::size_t TransportLine(const LookupStateRecord& state, char* out, std::size_t capacity);

// One line per query of the lookup (QueryReportLine), joined by "\r\n",
// behind the TransportLine when there is one.
std::size_t QueryReport(const LookupStateRecord& state, char* out, std::size_t capacity);

}  // namespace querka
