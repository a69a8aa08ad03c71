/*
 * Writes the server's address to the status line, hands the stored reply to ReadReply with the
 * panel as its sink, and calls ReplyRead last, once the findings are in.
 */
#include "lookup/response_reader.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "dns/reply_reader.h"
#include "net/address.h"

namespace querka {

void ResponseReader(LookupStateRecord& state, ResultPanel& panel) {
    constexpr std::string_view kResultsFrom = "Results From ";
    char status[kResultsFrom.size() + net::kAddressTextSize];
    char* out = std::copy(kResultsFrom.begin(), kResultsFrom.end(), status);
    net::FormatAddress(state.ServerAddress, out, static_cast<std::size_t>(std::end(status) - out));
    panel.SetStatus(status);

    // A ReplyLength above kPacketSize is cut to it, so the span stays within that bound.
    const std::size_t length = std::min(state.ReplyLength, kPacketSize);
    ReadReply(std::span(state.Packet.data(), length), state.QueryType, panel);
    panel.ReplyRead();
}

}  // namespace querka
