// The lookup worker: one lookup from the server text to the replies read,
// and the steps it takes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "lookup/lookup_state.h"
#include "lookup/result_panel.h"
#include "net/net.h"

namespace querka {

// Performs one lookup from start to end; clears state.LookupInProgress as its
// last act. Normally run on the thread that LookupCommand starts. The queries
// are those the Lookup command planned (PlannedQueries).
void LookupWorker(LookupStateRecord& state, ResultPanel& panel);

// The server text (blanks around it ignored) as an address: a dotted quad or
// an IPv6 address as typed (net::ParseAddress), otherwise the host name's
// first IPv4 address or, when it has none, its first IPv6 one. Fails for an
// empty text, for any other numeric form and for a name that resolves to
// nothing.
bool ResolveServer(std::string_view text, net::Address* address);

// When a query without a reply is sent again: 1 s after its first send,
// then after gaps that double, so its sends go at 0, 1, 3, 7, 15 s... The
// time of send number `sends` + 1 (counting from 1), in milliseconds after
// the first.
std::int64_t ResendAfterMilliseconds(unsigned sends);

// How the exchange of a lookup's queries ended.
enum class ExchangeEnd : std::uint8_t {
    AllAnswered,    // every query has its reply
    ErrorAnswered,  // the first query was answered with an error code
    TimedOut,       // the deadline passed with a query unanswered
    Failed,         // the socket failed (such as an ICMP port-unreachable)
};

// Sends each planned query on `socket` (a UDP socket connected to the
// server, state.ServerPort), each again until it is answered, and takes each reply,
// all until state.LookupDeadline after the first send, or state.SharedDeadline
// when that comes first. A reply cut short (TC) is completed over TCP within
// the same deadline. A FORMERR, NOTIMP or
// BADCOOKIE that says the server does not take the query's EDNS or cookie
// sends it again at once, a rung lower or with the server's cookie (README,
// "What it talks to"). Datagrams that answer no unanswered query are
// dropped, at the cost of one check each. Calls `replyTaken` after each
// reply taken (the worker shows the replies there); an error code to the
// first query ends the exchange.
ExchangeEnd ExchangeQueries(LookupStateRecord& state, net::Socket socket, const std::function<void()>& replyTaken);

// Whether `reply`, received from from:fromPort, answers `query` (the message
// as sent) asked of server:serverPort: the server's address (family and
// bytes, and the zone when both carry one) and port, QR set, the same ID and the
// same question (QDCOUNT 1, QNAME ignoring ASCII case, QTYPE, QCLASS), and
// the query's client cookie back when the reply carries a COOKIE
// (CookieFits).
bool IsReplyTo(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply, const net::Address& server,
               std::uint16_t serverPort, const net::Address& from, std::uint16_t fromPort);

}  // namespace querka
