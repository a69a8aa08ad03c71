// What the socket layer does differently on each system. net_win.cpp
// (Winsock 2) and net_posix.cpp (BSD sockets) each define these routines for
// net.cpp; only the socket layer's own files include this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/endpoint.h"
#include "net/net.h"

namespace querka::net {

enum class Readiness { Readable, Writable };

// One look of the system at `s`, for at most `microseconds`: 1 when it is
// ready as `want` asks (readable: data, a close or an error to read;
// writable: room to send, or a connect that has ended), 0 when the time ran
// out or a signal cut the look short, -1 when the look failed or the system
// reports the connect as failed.
int PollOnce(Socket s, Readiness want, long long microseconds);

// The one wait of the layer (net.cpp): PollOnce in rounds until `deadline`.
Outcome Wait(Socket s, Readiness want, Deadline deadline);

// Whether the socket holds an error that no call has reported yet (a failed
// connect, an ICMP error on a datagram socket). Reading it clears it.
bool HasPendingError(Socket s);

bool SetNonBlocking(Socket s);
// Whether a connect on a non-blocking socket has begun and goes on without us.
bool ConnectPending();
// Whether a send or receive on a non-blocking socket failed only because the
// socket was not ready after all (or, outside Windows, because a signal came
// first): it is tried again after the next wait.
bool NotReadyYet();

// One send or receive on a stream or connected socket: the bytes moved, or
// -1. A send never raises SIGPIPE.
long SendSome(Socket s, const void* data, std::size_t length);
long RecvSome(Socket s, void* buffer, std::size_t capacity);
// One datagram into `buffer`, a longer one cut to `capacity`, and its sender
// into `from` and `fromLength`: the bytes stored, or -1.
long RecvDatagram(Socket s, std::uint8_t* buffer, std::size_t capacity, sockaddr_storage* from, socklen_t* fromLength);

void CloseSocket(Socket s);

}  // namespace querka::net
