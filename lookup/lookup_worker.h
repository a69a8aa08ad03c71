// The lookup worker: one lookup from the server text to the replies read,
// and the steps it takes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "lookup/exchange.h"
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

// ExchangeQueries (lookup/exchange.h) over `socket`, a UDP socket connected
// to the server, state.ServerPort (DatagramTransport): each query again on the
// resend schedule until it is answered, a reply cut short (TC) completed
// over TCP within the same deadline. Datagrams that answer no unanswered
// query are dropped, at the cost of one check each.
ExchangeEnd ExchangeQueries(LookupStateRecord& state, net::Socket socket, const std::function<void()>& replyTaken);

}  // namespace querka
