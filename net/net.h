// Thin socket layer: Winsock 2 on Windows, BSD sockets elsewhere. Addresses
// are IPv4 in host order (first octet in the most significant byte); ports in
// host order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace querka::net {

#ifdef _WIN32
using Socket = std::uintptr_t;
inline constexpr Socket kInvalidSocket = ~Socket{0};
#else
using Socket = int;
inline constexpr Socket kInvalidSocket = -1;
#endif

// WSAStartup(2.0) / WSACleanup on Windows; nothing elsewhere.
bool Startup();
void Cleanup();

// Resolves `host` to its first IPv4 address through the system's resolver.
bool ResolveIPv4(const char* host, std::uint32_t* address);
// True when the system would read `text` as a numeric IPv4 or IPv6 address
// (in any of its forms) rather than as a host name. Asks no resolver.
bool IsAddressLiteral(const char* text);

using Deadline = std::chrono::steady_clock::time_point;

Socket OpenUdp();
// Fixes the UDP socket's peer: sends go to address:port, only its datagrams
// are received, and an ICMP port-unreachable from it fails the next receive.
bool ConnectUdp(Socket s, std::uint32_t address, std::uint16_t port);
// Asks for a receive buffer of `bytes`; the system grants what it will
// (Linux caps the request at net.core.rmem_max).
void SetReceiveBuffer(Socket s, long bytes);
// A TCP socket connected to address:port, or kInvalidSocket.
Socket ConnectTcp(std::uint32_t address, std::uint16_t port);
// The same, given up at `deadline`.
Socket ConnectTcp(std::uint32_t address, std::uint16_t port, Deadline deadline);
void Close(Socket s);
// Sockets opened through this layer and not yet closed.
int OpenSocketCount();

enum class WaitResult { Ready, TimedOut, Failed };
// Waits until `s` is readable, at most `microseconds`.
WaitResult WaitReadable(Socket s, long long microseconds);
// The same for a connected UDP socket, where an ICMP error such as
// port-unreachable also ends the wait: Ready with a next receive that fails,
// or Failed.
WaitResult WaitDatagram(Socket s, long long microseconds);

// One datagram, cut to `capacity` bytes. Returns the bytes stored (0..capacity)
// or -1 when the receive failed; the sender is stored on success.
long RecvFrom(Socket s, std::uint8_t* buffer, std::size_t capacity,
              std::uint32_t* fromAddress, std::uint16_t* fromPort);

// Stream send/receive: bytes moved, 0 at an orderly close, -1 on failure.
// Send on a connected UDP socket sends one datagram.
long Send(Socket s, const void* data, std::size_t length);
long Recv(Socket s, void* buffer, std::size_t capacity);
// All `length` bytes, or false.
bool SendAll(Socket s, const void* data, std::size_t length);
// Exactly `length` bytes before `deadline`, or false (also when the peer
// closes or resets the stream first).
bool RecvExactly(Socket s, void* buffer, std::size_t length, Deadline deadline);

}  // namespace querka::net
