// Socket layer, the part for BSD sockets (net/platform.h).
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "net/platform.h"

namespace querka::net {

bool Startup() { return true; }

void Cleanup() {}

int PollOnce(Socket s, Readiness want, long long microseconds) {
    // poll() counts whole milliseconds: rounded up, so as not to end early.
    pollfd pfd{s, static_cast<short>(want == Readiness::Readable ? POLLIN : POLLOUT), 0};
    const long long ms = std::min<long long>((microseconds + 999) / 1000, 0x7FFFFFFF);
    const int n = poll(&pfd, 1, static_cast<int>(ms));
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (n > 0 && (pfd.revents & POLLNVAL) != 0) return -1;
    return n > 0 ? 1 : 0;
}

// poll() reports the pending error of a connected datagram socket (POLLERR)
// as ready.
Outcome WaitDatagram(Socket s, Deadline deadline) { return Wait(s, Readiness::Readable, deadline); }

bool SetNonBlocking(Socket s) {
    int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool ConnectPending() { return errno == EINPROGRESS; }

bool NotReadyYet() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

long SendSome(Socket s, const void* data, std::size_t length) {
    const ssize_t n = send(s, data, length, MSG_NOSIGNAL);
    return n < 0 ? -1 : static_cast<long>(n);
}

long RecvSome(Socket s, void* buffer, std::size_t capacity) {
    const ssize_t n = recv(s, buffer, capacity, 0);
#ifdef TCP_QUICKACK
    // Each segment acknowledged at once, not up to 40 ms later: a server
    // that holds its next reply until the last is acknowledged (Nagle's
    // rule) would otherwise make every pipelined reply after the first wait
    // for the delayed acknowledgement. Linux leaves the mode by itself, so
    // it is set again after each receive.
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
    return n < 0 ? -1 : static_cast<long>(n);
}

long RecvDatagram(Socket s, std::uint8_t* buffer, std::size_t capacity, sockaddr_storage* from, socklen_t* fromLength) {
    // A longer datagram is cut to the buffer, and the rest of it dropped.
    const ssize_t n = recvfrom(s, buffer, capacity, 0, reinterpret_cast<sockaddr*>(from), fromLength);
    return n < 0 ? -1 : static_cast<long>(n);
}

void CloseSocket(Socket s) { close(s); }

}  // namespace querka::net
