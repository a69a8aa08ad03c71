#include "lookup/show_reply.h"

#include "dns/reply_reader.h"
#include "lookup/status_text.h"

namespace querka {

void ShowReply(ResultPanel& panel, const net::Address& server, std::span<const std::uint8_t> reply,
               std::uint16_t queryType) {
    char address[net::kAddressTextSize];
    net::FormatAddress(server, address, sizeof address);
    ShowReply(panel, address, reply, queryType);
}

void ShowReply(ResultPanel& panel, const char* server, std::span<const std::uint8_t> reply, std::uint16_t queryType) {
    char status[kStatusTextSize];
    ResultsFromText(server, status, sizeof status);
    panel.SetStatus(status);
    ReadReply(reply, queryType, panel);
    panel.ReplyRead();
}

}  // namespace querka
