/*
 * Carries a lookup's queries as datagrams and fetches a reply cut short over a TCP connection of
 * its own. Receive and Complete return views into the same buffer, so the next call of either may
 * overwrite what the last one returned.
 */
#include "lookup/datagram_transport.h"

#include "dns/wire.h"

namespace querka {

DatagramTransport::DatagramTransport(net::Socket socket, const net::Address& server, std::uint16_t port,
                                     SendHook beforeSend)
    : socket_(socket), server_(server), port_(port), beforeSend_(beforeSend), buffer_(kMaxMessageSize) {}

void DatagramTransport::Send(const QueryFrame& query) {
    const std::span<const std::uint8_t> message = query.Message();
    CallSendHook(beforeSend_);
    net::Send(socket_, message.data(), message.size());
}

net::Outcome DatagramTransport::Receive(net::Deadline wake, ReceivedMessage& message) {
    const net::Outcome ready = net::WaitDatagram(socket_, wake);
    if (ready != net::Outcome::Ok) return ready;
    const net::Transfer received =
        net::RecvFrom(socket_, buffer_.data(), buffer_.size(), &message.From, &message.FromPort);
    // Even a timeout here, after the wait said ready, counts as Failed, which ends the exchange.
    if (received.Outcome != net::Outcome::Ok) return net::Outcome::Failed;
    // Stamped before any parsing, since the exchange measures round trips from it.
    message.At = net::Deadline::clock::now();
    message.Bytes = std::span(buffer_.data(), received.Bytes);
    return net::Outcome::Ok;
}

std::span<const std::uint8_t> DatagramTransport::Complete(const QueryFrame& asked, net::Deadline deadline) {
    const std::span<const std::uint8_t> framed = asked.Framed();
    std::size_t length = 0;
    net::Socket socket = net::ConnectTcp(server_, port_, deadline);
    std::uint8_t prefix[kLengthFieldSize];
    if (socket != net::kInvalidSocket) CallSendHook(beforeSend_);
    if (socket != net::kInvalidSocket &&
        net::SendAll(socket, framed.data(), framed.size(), deadline) == net::Outcome::Ok &&
        net::RecvExactly(socket, prefix, sizeof prefix, deadline) == net::Outcome::Ok) {
        // Any 16-bit length fits the buffer; a message shorter than a header
        // is no reply.
        length = std::size_t{prefix[0]} << 8 | prefix[1];
        // Overwrites the datagram cut short, which HandleMessage has copied into the query by
        // then. Prefix bytes 0x01 0x02 ask for 258 bytes here.
        if (length < kHeaderSize || net::RecvExactly(socket, buffer_.data(), length, deadline) != net::Outcome::Ok) {
            // A partly read message is dropped whole.
            length = 0;
        }
    }
    // Also reached with kInvalidSocket, after a failed connect.
    net::Close(socket);
    return {buffer_.data(), length};
}

}  // namespace querka
