// The transport of a lookup over a stream: one TCP connection to the server,
// plain (tcp://) or under TLS (tls://), that carries every query once,
// pipelined, each behind its two-byte length (RFC 7766 6.2.1.1, 8), and
// brings the replies back in whatever order the server sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lookup/exchange.h"
#include "net/address.h"
#include "net/net.h"
#include "system/tls.h"

namespace querka {

// Why a stream ended the exchange.
enum class StreamFault : std::uint8_t {
    None,
    Closed,     // the server closed the connection
    Broken,     // a send or receive failed: the connection was reset
    Misframed,  // a length shorter than a message's header
};

// The words for a fault, for the status line and stderr.
const char* StreamFaultText(StreamFault fault);

class StreamTransport final : public Transport {
public:
    // `socket`: a TCP socket connected to server:port, with `tls` over it or
    // null for plain TCP; both stay the caller's. Every send ends by
    // `deadline`, the lookup's, and calls `beforeSend` first (querka-cli
    // --rate).
    StreamTransport(net::Socket socket, TlsSession* tls, const net::Address& server, std::uint16_t port,
                    net::Deadline deadline, SendHook beforeSend = {});

    // The query with its length bytes: as one TLS record over TLS.
    void Send(const QueryFrame& query) override;
    // The next whole message of the stream; Failed, once and for good, when
    // the stream closes, breaks or misframes.
    net::Outcome Receive(net::Deadline wake, ReceivedMessage& message) override;
    // The connection carries what it was given.
    bool ResendsOnSchedule() const override { return false; }
    // A stream's reply is never cut short for its size: nothing to complete.
    std::span<const std::uint8_t> Complete(const QueryFrame& asked, net::Deadline deadline) override;

    StreamFault Fault() const { return fault_; }

private:
    net::Transfer Read(std::uint8_t* into, std::size_t capacity, net::Deadline wake);

    net::Socket socket_;
    TlsSession* tls_;
    net::Address server_;
    std::uint16_t port_;
    net::Deadline deadline_;
    SendHook beforeSend_;
    StreamFault fault_ = StreamFault::None;
    // What has come and not been handed out: [0, held_), the message handed
    // out last at its front until the next Receive. Room for a whole
    // message of the largest size behind the start of another.
    std::vector<std::uint8_t> buffer_;
    std::size_t held_ = 0;
    std::size_t handedOut_ = 0;
    net::Deadline lastArrival_{};
};

}  // namespace querka
