// Between an address and port and the system's socket address. Only for the
// socket layer's own files: it brings in the system's socket and resolver
// headers (socklen_t, getaddrinfo, getnameinfo), the one place that picks
// them for each system.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "net/address.h"

namespace querka::net {

// address:port as a socket address in `out`; returns its length, 0 for no
// address.
socklen_t ToEndpoint(const Address& address, std::uint16_t port, sockaddr_storage* out);

// The address and port of a socket address of either family (`length` bytes
// at `endpoint`); false for any other family or a short length.
bool FromEndpoint(const sockaddr* endpoint, std::size_t length, Address* address, std::uint16_t* port);

}  // namespace querka::net
