/*
 * Writes framed queries to one connection and cuts the bytes that come back into messages by their
 * length fields. Receive collects bytes in buffer_ until a whole message stands at its front, then
 * hands out a view of it, which the caller must be done with before calling Receive again. Send
 * and Receive share fault_: once either sets it, Send does nothing and Receive fails at once.
 */
#include "lookup/stream_transport.h"

#include <cstring>

#include "dns/wire.h"

namespace querka {

namespace {

// Two length bytes can announce up to 65535, so a smaller kMaxMessageSize could leave a message
// that never fits the buffer.
constexpr std::size_t kLargestFrame = kLengthFieldSize + kMaxMessageSize;

}  // namespace

const char* StreamFaultText(StreamFault fault) {
    switch (fault) {
    case StreamFault::None: return "";
    case StreamFault::Closed: return "The server closed the connection";
    case StreamFault::Broken: return "The connection to the server was broken";
    case StreamFault::Misframed: return "The server sent a message that does not frame";
    }
    return "";
}

StreamTransport::StreamTransport(net::Socket socket, TlsSession* tls, const net::Address& server, std::uint16_t port,
                                 net::Deadline deadline, SendHook beforeSend)
    : socket_(socket),
      tls_(tls),
      server_(server),
      port_(port),
      deadline_(deadline),
      beforeSend_(beforeSend),
      buffer_(2 * kLargestFrame) {}

void StreamTransport::Send(const QueryFrame& query) {
    if (fault_ != StreamFault::None) return;
    CallSendHook(beforeSend_);
    const std::span<const std::uint8_t> framed = query.Framed();
    const net::Outcome sent = tls_ != nullptr ? TlsSend(tls_, framed.data(), framed.size(), deadline_)
                                              : net::SendAll(socket_, framed.data(), framed.size(), deadline_);
    // Past the deadline the exchange ends on its own; a failed send is a
    // broken stream.
    if (sent == net::Outcome::Failed) fault_ = StreamFault::Broken;
}

net::Transfer StreamTransport::Read(std::uint8_t* into, std::size_t capacity, net::Deadline wake) {
    return tls_ != nullptr ? TlsRecv(tls_, into, capacity, wake) : net::Recv(socket_, into, capacity, wake);
}

net::Outcome StreamTransport::Receive(net::Deadline wake, ReceivedMessage& message) {
    // The message handed out last is dropped only now, as the caller's view pointed at it. With 50
    // bytes held and 32 handed out, the other 18 move to the front; the ranges may overlap, hence
    // memmove.
    if (handedOut_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + handedOut_, held_ - handedOut_);
        held_ -= handedOut_;
        handedOut_ = 0;
    }
    // Each round either hands out a message or reads more bytes; a message
    // is at most kLargestFrame, so at most that many rounds read.
    for (;;) {
        if (fault_ != StreamFault::None) return net::Outcome::Failed;
        if (held_ >= kLengthFieldSize) {
            // The length comes high byte first and does not count itself: 0x00 0x2D is 45, so 47
            // bytes must be held.
            const std::size_t length = std::size_t{buffer_[0]} << 8 | buffer_[1];
            if (length < kHeaderSize) {
                fault_ = StreamFault::Misframed;
                return net::Outcome::Failed;
            }
            if (held_ >= kLengthFieldSize + length) {
                message.Bytes = std::span(buffer_.data() + kLengthFieldSize, length);
                message.From = server_;
                message.FromPort = port_;
                // The time of the last read that brought bytes, not of this call: messages that
                // came in one read share it.
                message.At = lastArrival_;
                handedOut_ = kLengthFieldSize + length;
                return net::Outcome::Ok;
            }
        }
        // Less than one whole frame is held here, so there is room left; with none, a read of 0
        // bytes would pass for a closed connection.
        const net::Transfer got = Read(buffer_.data() + held_, buffer_.size() - held_, wake);
        // Not a fault: a partial message stays in the buffer, and the next call goes on from it.
        if (got.Outcome == net::Outcome::TimedOut) return net::Outcome::TimedOut;
        if (got.Outcome == net::Outcome::Failed) {
            fault_ = StreamFault::Broken;
        } else if (got.Bytes == 0) {
            fault_ = StreamFault::Closed;
        } else {
            held_ += got.Bytes;
            lastArrival_ = net::Deadline::clock::now();
        }
    }
}

std::span<const std::uint8_t> StreamTransport::Complete(const QueryFrame& /*asked*/, net::Deadline /*deadline*/) {
    return {};
}

}  // namespace querka
