// Socket layer, the part for Winsock 2 (net/platform.h).
#include <algorithm>

#include "net/platform.h"

namespace querka::net {

namespace {

// Winsock counts bytes in an int.
int Clamp(std::size_t length) { return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length); }

}  // namespace

bool Startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 0), &data) == 0;
}

void Cleanup() { WSACleanup(); }

int PollOnce(Socket s, Readiness want, long long microseconds) {
    // Winsock reports a connect that failed in the exception set, not as
    // writable. A select is never interrupted by a signal here.
    const bool readable = want == Readiness::Readable;
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval limit;
    limit.tv_sec = static_cast<long>(microseconds / 1000000);
    limit.tv_usec = static_cast<long>(microseconds % 1000000);
    const int n =
        select(0, readable ? &ready : nullptr, readable ? nullptr : &ready, readable ? nullptr : &failed, &limit);
    if (n < 0 || (!readable && FD_ISSET(s, &failed))) return -1;
    return n > 0 ? 1 : 0;
}

Outcome WaitDatagram(Socket s, Deadline deadline) {
    // Windows reports the error as readable, but Wine's select never does:
    // there it shows only as the socket's pending error (SO_ERROR). The wait
    // goes in slices to the same deadline, and an error found between two
    // of them ends it as Failed.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    for (;;) {
        const Deadline sliceEnd = std::min(deadline, Deadline::clock::now() + kSlice);
        const Outcome result = Wait(s, Readiness::Readable, sliceEnd);
        if (result != Outcome::TimedOut) return result;
        if (HasPendingError(s)) return Outcome::Failed;
        if (sliceEnd == deadline) return Outcome::TimedOut;
    }
}

bool SetNonBlocking(Socket s) {
    u_long nonBlocking = 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

bool ConnectPending() { return WSAGetLastError() == WSAEWOULDBLOCK; }

bool NotReadyYet() { return WSAGetLastError() == WSAEWOULDBLOCK; }

long SendSome(Socket s, const void* data, std::size_t length) {
    const int n = send(s, static_cast<const char*>(data), Clamp(length), 0);
    return n < 0 ? -1 : n;
}

long RecvSome(Socket s, void* buffer, std::size_t capacity) {
    const int n = recv(s, static_cast<char*>(buffer), Clamp(capacity), 0);
    return n < 0 ? -1 : n;
}

long RecvDatagram(Socket s, std::uint8_t* buffer, std::size_t capacity, sockaddr_storage* from, socklen_t* fromLength) {
    int n =
        recvfrom(s, reinterpret_cast<char*>(buffer), Clamp(capacity), 0, reinterpret_cast<sockaddr*>(from), fromLength);
    // A datagram longer than the buffer fills it and reports WSAEMSGSIZE.
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = Clamp(capacity);
    return n < 0 ? -1 : n;
}

void CloseSocket(Socket s) { closesocket(s); }

}  // namespace querka::net
