// Shows one reply of the lookup in the result panel.
#pragma once

#include "lookup/lookup_state.h"
#include "lookup/result_panel.h"

namespace querka {

// Shows the reply in state.Packet[0 .. state.ReplyLength) to the query of
// state.QueryType: "Results From" and the server's address on the status
// line, then each finding through panel.Found, then panel.ReplyRead().
void ResponseReader(LookupStateRecord& state, ResultPanel& panel);

}  // namespace querka
