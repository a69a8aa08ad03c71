// Socket layer: Winsock 2 on Windows, BSD sockets elsewhere.
#include "net/net.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "net/endpoint.h"

namespace querka::net {

namespace {

std::atomic<int> OpenSockets{0};

#ifdef _WIN32
using NativeSocket = SOCKET;
using IoLength = int;
constexpr int kSendFlags = 0;
#else
using NativeSocket = int;
using IoLength = std::size_t;
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

NativeSocket Native(Socket s) { return static_cast<NativeSocket>(s); }

Socket Track(NativeSocket s) {
    if (s == static_cast<NativeSocket>(kInvalidSocket)) return kInvalidSocket;
    OpenSockets.fetch_add(1, std::memory_order_relaxed);
    return static_cast<Socket>(s);
}

int NativeFamily(AddressFamily family) {
    return family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
}

IoLength Clamp(std::size_t length) {
#ifdef _WIN32
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
#else
    return length;
#endif
}

bool SetNonBlocking(Socket s) {
#ifdef _WIN32
    u_long nonBlocking = 1;
    return ioctlsocket(Native(s), FIONBIO, &nonBlocking) == 0;
#else
    int flags = fcntl(Native(s), F_GETFL, 0);
    return flags >= 0 && fcntl(Native(s), F_SETFL, flags | O_NONBLOCK) == 0;
#endif
}

// Whether a connect on a non-blocking socket has begun and goes on without us.
bool ConnectPending() {
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

// Whether a send or receive on a non-blocking socket failed only because the
// socket was not ready after all (or, outside Windows, because a signal came
// first): it is tried again after the next wait.
bool NotReadyYet() {
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
#endif
}

// Whether the socket holds an error that no call has reported yet (a failed
// connect, an ICMP error on a datagram socket). Reading it clears it.
bool HasPendingError(Socket s) {
    int error = 0;
#ifdef _WIN32
    int length = sizeof error;
#else
    socklen_t length = sizeof error;
#endif
    return getsockopt(Native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
           error != 0;
}

long long MicrosecondsUntil(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Deadline::clock::now());
    return std::max<long long>(left.count(), 0);
}

bool HasPassed(Deadline deadline) { return Deadline::clock::now() >= deadline; }

enum class Readiness { Readable, Writable };

// The one wait of the layer: until `s` is readable (data, a close or an
// error to read) or writable (room to send, or a connect that has ended),
// or until `deadline`. Each round asks the system for the time left, so a
// round that ends early, cut short by a signal (EINTR) or by a timer that
// runs a little fast, is followed by one for the rest, and the wait never
// ends before its deadline nor runs past it.
WaitResult Wait(Socket s, Readiness want, Deadline deadline) {
    for (;;) {
        const long long microseconds = MicrosecondsUntil(deadline);
#ifdef _WIN32
        // Winsock reports a connect that failed in the exception set, not
        // as writable. A select is never interrupted by a signal here.
        const bool readable = want == Readiness::Readable;
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(Native(s), &ready);
        FD_SET(Native(s), &failed);
        timeval limit;
        limit.tv_sec = static_cast<long>(microseconds / 1000000);
        limit.tv_usec = static_cast<long>(microseconds % 1000000);
        const int n = select(0, readable ? &ready : nullptr, readable ? nullptr : &ready,
                             readable ? nullptr : &failed, &limit);
        if (n < 0 || (!readable && FD_ISSET(Native(s), &failed))) return WaitResult::Failed;
#else
        // poll() counts whole milliseconds: rounded up, so as not to end early.
        pollfd pfd{Native(s), static_cast<short>(want == Readiness::Readable ? POLLIN : POLLOUT), 0};
        const long long ms = std::min<long long>((microseconds + 999) / 1000, 0x7FFFFFFF);
        const int n = poll(&pfd, 1, static_cast<int>(ms));
        if (n < 0 && errno != EINTR) return WaitResult::Failed;
        if (n > 0 && (pfd.revents & POLLNVAL) != 0) return WaitResult::Failed;
#endif
        if (n > 0) return WaitResult::Ready;
        if (HasPassed(deadline)) return WaitResult::TimedOut;
    }
}

}  // namespace

bool Startup() {
#ifdef _WIN32
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 0), &data) == 0;
#else
    return true;
#endif
}

void Cleanup() {
#ifdef _WIN32
    WSACleanup();
#endif
}

namespace {

// The first address of `host` of the family `family` asks for (AF_INET, or
// AF_UNSPEC for either): the first IPv4 one when there is one, otherwise the
// first IPv6 one. The system's own order of the two families plays no part.
bool Resolve(const char* host, int family, Address* address) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
    Address first4, first6;
    std::uint16_t port = 0;
    for (const addrinfo* ai = list; ai != nullptr && first4.Family == AddressFamily::None; ai = ai->ai_next) {
        Address found;
        if (!FromEndpoint(ai->ai_addr, ai->ai_addrlen, &found, &port)) continue;
        if (found.Family == AddressFamily::IPv4) first4 = found;
        if (found.Family == AddressFamily::IPv6 && first6.Family == AddressFamily::None) first6 = found;
    }
    freeaddrinfo(list);
    *address = first4.Family != AddressFamily::None ? first4 : first6;
    return address->Family != AddressFamily::None;
}

}  // namespace

bool ResolveIPv4(const char* host, Address* address) { return Resolve(host, AF_INET, address); }

bool ResolveHost(const char* host, Address* address) { return Resolve(host, AF_UNSPEC, address); }

// --- Datagrams ------------------------------------------------------------

Socket OpenUdp(AddressFamily family) {
    return Track(socket(NativeFamily(family), SOCK_DGRAM, 0));
}

bool ConnectUdp(Socket s, const Address& address, std::uint16_t port) {
    sockaddr_storage sa;
    const socklen_t length = ToEndpoint(address, port, &sa);
    return length != 0 && connect(Native(s), reinterpret_cast<const sockaddr*>(&sa), length) == 0;
}

void SetReceiveBuffer(Socket s, long bytes) {
    int size = static_cast<int>(std::min<long>(bytes, 0x7FFFFFFF));
    setsockopt(Native(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

WaitResult WaitReadable(Socket s, Deadline deadline) {
    return Wait(s, Readiness::Readable, deadline);
}

WaitResult WaitDatagram(Socket s, Deadline deadline) {
#ifdef _WIN32
    // Windows reports the error as readable, but Wine's select never does:
    // there it shows only as the socket's pending error (SO_ERROR). The wait
    // goes in slices to the same deadline, and an error found between two
    // of them ends it as Failed.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    for (;;) {
        const Deadline sliceEnd = std::min(deadline, Deadline::clock::now() + kSlice);
        const WaitResult result = Wait(s, Readiness::Readable, sliceEnd);
        if (result != WaitResult::TimedOut) return result;
        if (HasPendingError(s)) return WaitResult::Failed;
        if (sliceEnd == deadline) return WaitResult::TimedOut;
    }
#else
    // poll() reports the pending error (POLLERR) as ready.
    return Wait(s, Readiness::Readable, deadline);
#endif
}

long RecvFrom(Socket s, std::uint8_t* buffer, std::size_t capacity, Address* from,
              std::uint16_t* fromPort) {
    sockaddr_storage sa{};
    socklen_t saLength = sizeof sa;
    auto n = recvfrom(Native(s), reinterpret_cast<char*>(buffer), Clamp(capacity), 0,
                      reinterpret_cast<sockaddr*>(&sa), &saLength);
#ifdef _WIN32
    // A datagram longer than the buffer fills it and reports WSAEMSGSIZE.
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = Clamp(capacity);
#endif
    if (n < 0 || !FromEndpoint(reinterpret_cast<const sockaddr*>(&sa), static_cast<std::size_t>(saLength),
                               from, fromPort)) {
        return -1;
    }
    return static_cast<long>(n);
}

long Send(Socket s, const void* data, std::size_t length) {
    auto n = send(Native(s), static_cast<const char*>(data), Clamp(length), kSendFlags);
    return n < 0 ? -1 : static_cast<long>(n);
}

// --- Streams ----------------------------------------------------------------

// Begun without blocking, so that the wait for the handshake is ours and ends
// at the deadline; a blocking connect would wait as long as the system's own
// retries last (minutes on Linux, some 20 s on Windows).
Socket ConnectTcp(const Address& address, std::uint16_t port, Deadline deadline) {
    sockaddr_storage sa;
    const socklen_t length = ToEndpoint(address, port, &sa);
    if (length == 0) return kInvalidSocket;
    Socket s = Track(socket(NativeFamily(address.Family), SOCK_STREAM, 0));
    if (s == kInvalidSocket) return kInvalidSocket;
    bool connected = SetNonBlocking(s);
    if (connected && connect(Native(s), reinterpret_cast<const sockaddr*>(&sa), length) != 0) {
        connected = ConnectPending() && Wait(s, Readiness::Writable, deadline) == WaitResult::Ready &&
                    !HasPendingError(s);
    }
    if (!connected) {
        Close(s);
        return kInvalidSocket;
    }
    return s;
}

bool SendAll(Socket s, const void* data, std::size_t length, Deadline deadline) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        if (Wait(s, Readiness::Writable, deadline) != WaitResult::Ready) return false;
        auto n = send(Native(s), bytes, Clamp(length), kSendFlags);
        if (n <= 0) {
            // Nothing sent (0 would never advance). Not ready after all: the
            // next wait, unless the deadline has passed (a socket that keeps
            // reporting ready must not keep the loop going past it).
            if (n < 0 && NotReadyYet() && !HasPassed(deadline)) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

long Recv(Socket s, void* buffer, std::size_t capacity, Deadline deadline) {
    for (;;) {
        if (Wait(s, Readiness::Readable, deadline) != WaitResult::Ready) return -1;
        auto n = recv(Native(s), static_cast<char*>(buffer), Clamp(capacity), 0);
        if (n >= 0) return static_cast<long>(n);
        // Not ready after all: the next wait, unless the deadline has passed.
        if (!NotReadyYet() || HasPassed(deadline)) return -1;
    }
}

bool RecvExactly(Socket s, void* buffer, std::size_t length, Deadline deadline) {
    auto* bytes = static_cast<char*>(buffer);
    while (length > 0) {
        long n = Recv(s, bytes, length, deadline);
        if (n <= 0) return false;  // closed early, reset, failed or too late
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void Close(Socket s) {
    if (s == kInvalidSocket) return;
#ifdef _WIN32
    closesocket(Native(s));
#else
    close(Native(s));
#endif
    OpenSockets.fetch_sub(1, std::memory_order_relaxed);
}

int OpenSocketCount() { return OpenSockets.load(std::memory_order_relaxed); }

}  // namespace querka::net
