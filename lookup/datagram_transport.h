// The transport of the program's lookups: datagrams over a UDP socket
// connected to the server's port, and a reply cut short completed over TCP
// to the same port.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lookup/exchange.h"
#include "lookup/lookup_state.h"
#include "net/address.h"
#include "net/net.h"

namespace querka {

class DatagramTransport final : public Transport {
public:
    // `socket`: a UDP socket connected to server:port; it stays the
    // caller's to close. `beforeSend` is called before each query goes out,
    // over UDP or TCP.
    DatagramTransport(net::Socket socket, const net::Address& server, std::uint16_t port, SendHook beforeSend = {});

    void Send(const QueryFrame& query) override;
    net::Outcome Receive(net::Deadline wake, ReceivedMessage& message) override;
    bool ResendsOnSchedule() const override { return true; }
    // Over TCP to server:port (RFC 7766: a two-byte length in front of each
    // message), on a connection of its own, closed before it returns.
    std::span<const std::uint8_t> Complete(const QueryFrame& asked, net::Deadline deadline) override;

private:
    net::Socket socket_;
    net::Address server_;
    std::uint16_t port_;
    SendHook beforeSend_;
    // Room for any message, however much more than the 1,232 bytes asked
    // for the server sends: a datagram is read whole rather than cut short.
    // Taken for the exchange alone; a reply keeps only its own bytes.
    std::vector<std::uint8_t> buffer_;
};

}  // namespace querka
