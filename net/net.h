// Thin socket layer: Winsock 2 on Windows, BSD sockets elsewhere. Addresses
// are of either family (net::Address); ports in host order.
//
// Time limits. Every wait here ends at a Deadline, a point on the steady
// clock, never after a length of time: the caller fixes one deadline for a
// whole exchange (connect, send, every receive) and hands the same one to
// each step, so that the steps share it and none starts a fresh limit. A wait
// that the system cuts short (a signal, EINTR) goes on with the time left to
// that deadline. A peer that trickles its bytes, or a stream of signals,
// cannot stretch an exchange past its deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "net/address.h"

namespace querka::net {

#ifdef _WIN32
using Socket = std::uintptr_t;
inline constexpr Socket kInvalidSocket = ~Socket{0};
#else
using Socket = int;
inline constexpr Socket kInvalidSocket = -1;
#endif

using Deadline = std::chrono::steady_clock::time_point;

// How a step of the layer ended, and with it every exchange built on the
// layer (the lookup worker's too): done, the deadline passed first, or the
// system or the peer failed it.
enum class Outcome : std::uint8_t { Ok, TimedOut, Failed };

// A step that moves bytes: its outcome and, with Ok, the bytes moved.
struct Transfer {
    net::Outcome Outcome = net::Outcome::Failed;
    std::size_t Bytes = 0;
};

// WSAStartup(2.0) / WSACleanup on Windows; nothing elsewhere.
bool Startup();
void Cleanup();

// Resolves `host` through the system's resolver (which sets its own time
// limits) to its first IPv4 address.
bool ResolveIPv4(const char* host, Address* address);
// The same, to its first IPv4 address or, when it has none, its first IPv6
// one.
bool ResolveHost(const char* host, Address* address);

// --- Datagrams --------------------------------------------------------------

// A UDP socket for addresses of `family`.
Socket OpenUdp(AddressFamily family);
// Fixes the UDP socket's peer: sends go to address:port, only its datagrams
// are received, and an ICMP port-unreachable from it fails the next receive.
bool ConnectUdp(Socket s, const Address& address, std::uint16_t port);
// Asks for a receive buffer of `bytes`; the system grants what it will
// (Linux caps the request at net.core.rmem_max).
void SetReceiveBuffer(Socket s, long bytes);

// Waits until `s` is readable (Ok), at most until `deadline` (a deadline that
// has passed still looks once).
Outcome WaitReadable(Socket s, Deadline deadline);
// The same for a connected UDP socket, where an ICMP error such as
// port-unreachable also ends the wait: Ok with a next receive that fails, or
// Failed.
Outcome WaitDatagram(Socket s, Deadline deadline);

// One datagram, cut to `capacity` bytes: Ok with the bytes stored
// (0..capacity) and the sender in `from`, or Failed.
Transfer RecvFrom(Socket s, std::uint8_t* buffer, std::size_t capacity, Address* from, std::uint16_t* fromPort);
// One datagram on a connected UDP socket: Ok with the bytes sent, or Failed.
Transfer Send(Socket s, const void* data, std::size_t length);

// --- Streams ------------------------------------------------------------------

// A TCP socket connected to address:port, or kInvalidSocket when the
// connection is refused, fails, or is not made by `deadline`. The socket is
// non-blocking: its sends and receives go through SendAll, Recv and
// RecvExactly, which wait for it up to a deadline. It sends without delay
// (no Nagle), so that messages written back to back leave at once.
Socket ConnectTcp(const Address& address, std::uint16_t port, Deadline deadline);
// All `length` bytes before `deadline` (Ok), or TimedOut or Failed.
Outcome SendAll(Socket s, const void* data, std::size_t length, Deadline deadline);
// What has arrived, at most `capacity` bytes, once anything has: Ok with the
// bytes received (0 when the peer has closed the stream), TimedOut when
// nothing came before `deadline`, Failed when the receive failed.
Transfer Recv(Socket s, void* buffer, std::size_t capacity, Deadline deadline);
// Exactly `length` bytes before `deadline` (Ok); TimedOut, or Failed (also
// when the peer closes or resets the stream first).
Outcome RecvExactly(Socket s, void* buffer, std::size_t length, Deadline deadline);

void Close(Socket s);
// Sockets opened through this layer and not yet closed.
int OpenSocketCount();

}  // namespace querka::net
