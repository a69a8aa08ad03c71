// Shows one reply of the lookup in the result panel.
#pragma once

#include <cstdint>
#include <span>

#include "lookup/result_panel.h"
#include "net/address.h"

namespace querka {

// Shows `reply`, the answer of `server` to a query of `queryType`: "Results
// From" and the server's address on the status line, then each finding of
// the reply through panel.Found, then panel.ReplyRead().
void ShowReply(ResultPanel& panel, const net::Address& server, std::span<const std::uint8_t> reply,
               std::uint16_t queryType);
// The same with the server named by its text.
void ShowReply(ResultPanel& panel, const char* server, std::span<const std::uint8_t> reply, std::uint16_t queryType);

}  // namespace querka
