// The lookup worker: one lookup from the server text to the replies read,
// and the steps it takes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lookup/lookup_state.h"
#include "lookup/result_panel.h"
#include "net/net.h"

namespace querka {

// Performs one lookup from start to end; clears state.LookupInProgress as its
// last act. Normally run on the thread that LookupCommand starts.
void LookupWorker(LookupStateRecord& state, ResultPanel& panel);

// The server text (blanks around it ignored) as an address: a dotted quad or
// an IPv6 address as typed (net::ParseAddress), otherwise the host name's
// first IPv4 address or, when it has none, its first IPv6 one. Fails for an
// empty text, for any other numeric form and for a name that resolves to
// nothing.
bool ResolveServer(std::string_view text, net::Address* address);

// The end of one query's wait: state.ReplyTimeout from now. A reply that
// comes again over TCP must come within the same bound.
net::Deadline QueryDeadline(const LookupStateRecord& state);

// Sends the query in state.Packet on `socket`, a UDP socket connected to
// server:53, and waits for its reply until `deadline`. Datagrams that are not
// the reply are dropped and the wait goes on; the reply (at most 512 bytes)
// lands at offset 0 of state.Packet (all bytes behind it zero) and its length
// in state.ReplyLength: Ok. No reply by the deadline is TimedOut; a receive
// that fails, such as the ICMP port-unreachable of a server where nothing
// listens, is Failed.
net::Outcome ExchangeDatagram(LookupStateRecord& state, net::Socket socket,
                              net::Deadline deadline);

// Whether the reply in state.Packet says it was cut short (TC).
bool IsTruncated(const PacketBuffer& reply);

// Asks the question of the last query again over TCP, server:53 (RFC 7766:
// a two-byte length in front of each message), with a fresh ID, and reads
// the whole reply, which must pass the same checks as over UDP, before
// `deadline`. When anything goes wrong the reply that was in state.Packet
// (the truncated datagram) is put back: either way state.Packet holds a
// reply to read.
void ExchangeStream(LookupStateRecord& state, net::Deadline deadline);

// Whether `reply`, received from from:fromPort, answers `query` (the message
// as sent) asked of `server`: the server's address (family and bytes, and
// the zone when both carry one) and port 53, QR set, the same ID and the same question (QDCOUNT 1, QNAME
// ignoring ASCII case, QTYPE, QCLASS).
bool IsReplyTo(std::span<const std::uint8_t> query, std::span<const std::uint8_t> reply,
               const net::Address& server, const net::Address& from, std::uint16_t fromPort);

// The reply's response code (RCODE, the low four bits of its fourth byte).
std::uint8_t ResponseCode(const PacketBuffer& reply);
// Whether that code is 0, "no error": only such a reply is read.
bool HasNoErrorCode(const PacketBuffer& reply);

// Closes the socket, when one was opened, hands back the outcome in
// state.Outcome, then clears LookupInProgress.
void EndLookup(LookupStateRecord& state, net::Socket socket, LookupOutcome outcome);

}  // namespace querka
