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

sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

IoLength Clamp(std::size_t length) {
#ifdef _WIN32
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
#else
    return length;
#endif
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

bool ResolveIPv4(const char* host, std::uint32_t* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
    bool found = false;
    for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, ai->ai_addr, sizeof sa);
            *address = ntohl(sa.sin_addr.s_addr);
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

bool IsAddressLiteral(const char* text) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &list) != 0) return false;
    if (list != nullptr) freeaddrinfo(list);
    return true;
}

Socket OpenUdp() {
    return Track(socket(AF_INET, SOCK_DGRAM, 0));
}

bool ConnectUdp(Socket s, std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa = Endpoint(address, port);
    return connect(Native(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

void SetReceiveBuffer(Socket s, long bytes) {
    int size = static_cast<int>(std::min<long>(bytes, 0x7FFFFFFF));
    setsockopt(Native(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

namespace {

bool SetBlocking(Socket s, bool blocking) {
#ifdef _WIN32
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(Native(s), FIONBIO, &nonBlocking) == 0;
#else
    int flags = fcntl(Native(s), F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return fcntl(Native(s), F_SETFL, flags) == 0;
#endif
}

long long MicrosecondsUntil(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Deadline::clock::now());
    return std::max<long long>(left.count(), 0);
}

// Waits for a connect begun on a non-blocking socket; true once it is made.
bool WaitConnected(Socket s, Deadline deadline) {
    const long long microseconds = MicrosecondsUntil(deadline);
#ifdef _WIN32
    // Winsock reports a failed connect as an exception, not as writable.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(Native(s), &writable);
    FD_SET(Native(s), &failed);
    timeval limit;
    limit.tv_sec = static_cast<long>(microseconds / 1000000);
    limit.tv_usec = static_cast<long>(microseconds % 1000000);
    if (select(0, nullptr, &writable, &failed, &limit) <= 0 || !FD_ISSET(Native(s), &writable)) {
        return false;
    }
    int error = 0;
    int length = sizeof error;
#else
    pollfd pfd{Native(s), POLLOUT, 0};
    int n;
    do {
        long long ms = std::min<long long>((microseconds + 999) / 1000, 0x7FFFFFFF);
        n = poll(&pfd, 1, static_cast<int>(ms));
    } while (n < 0 && errno == EINTR && MicrosecondsUntil(deadline) > 0);
    if (n != 1) return false;
    int error = 0;
    socklen_t length = sizeof error;
#endif
    return getsockopt(Native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
           error == 0;
}

}  // namespace

Socket ConnectTcp(std::uint32_t address, std::uint16_t port, Deadline deadline) {
    Socket s = Track(socket(AF_INET, SOCK_STREAM, 0));
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_in sa = Endpoint(address, port);
    bool connected = SetBlocking(s, false);
    if (connected && connect(Native(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
#ifdef _WIN32
        connected = WSAGetLastError() == WSAEWOULDBLOCK && WaitConnected(s, deadline);
#else
        connected = errno == EINPROGRESS && WaitConnected(s, deadline);
#endif
    }
    if (!connected || !SetBlocking(s, true)) {
        Close(s);
        return kInvalidSocket;
    }
    return s;
}

Socket ConnectTcp(std::uint32_t address, std::uint16_t port) {
    Socket s = Track(socket(AF_INET, SOCK_STREAM, 0));
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_in sa = Endpoint(address, port);
    if (connect(Native(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        Close(s);
        return kInvalidSocket;
    }
    return s;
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

WaitResult WaitReadable(Socket s, long long microseconds) {
    if (microseconds < 0) microseconds = 0;
#ifdef _WIN32
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(s), &readable);
    timeval limit;
    limit.tv_sec = static_cast<long>(microseconds / 1000000);
    limit.tv_usec = static_cast<long>(microseconds % 1000000);
    int n = select(0, &readable, nullptr, nullptr, &limit);
#else
    pollfd pfd{Native(s), POLLIN, 0};
    // Round up so that a wait never ends before its time.
    long long ms = (microseconds + 999) / 1000;
    if (ms > 0x7FFFFFFF) ms = 0x7FFFFFFF;
    int n;
    do {
        n = poll(&pfd, 1, static_cast<int>(ms));
    } while (n < 0 && errno == EINTR);
    if (n > 0 && (pfd.revents & POLLNVAL) != 0) return WaitResult::Failed;
#endif
    if (n < 0) return WaitResult::Failed;
    return n == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

WaitResult WaitDatagram(Socket s, long long microseconds) {
#ifdef _WIN32
    // Windows reports the error as readable, but Wine's select never does:
    // there it shows only as the socket's pending error (SO_ERROR). The wait
    // goes in slices, and an error found between them ends it as Ready.
    constexpr long long kSlice = 100000;
    for (;;) {
        const long long slice = std::min(microseconds, kSlice);
        WaitResult result = WaitReadable(s, slice);
        if (result != WaitResult::TimedOut) return result;
        int error = 0;
        int length = sizeof error;
        if (getsockopt(Native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
            error != 0) {
            return WaitResult::Failed;
        }
        microseconds -= slice;
        if (microseconds <= 0) return WaitResult::TimedOut;
    }
#else
    // poll() reports the pending error (POLLERR) as ready.
    return WaitReadable(s, microseconds);
#endif
}

long RecvFrom(Socket s, std::uint8_t* buffer, std::size_t capacity,
              std::uint32_t* fromAddress, std::uint16_t* fromPort) {
    sockaddr_in sa{};
#ifdef _WIN32
    int saLength = sizeof sa;
#else
    socklen_t saLength = sizeof sa;
#endif
    auto n = recvfrom(Native(s), reinterpret_cast<char*>(buffer), Clamp(capacity), 0,
                      reinterpret_cast<sockaddr*>(&sa), &saLength);
#ifdef _WIN32
    // A datagram longer than the buffer fills it and reports WSAEMSGSIZE.
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = Clamp(capacity);
#endif
    if (n < 0 || sa.sin_family != AF_INET) return -1;
    *fromAddress = ntohl(sa.sin_addr.s_addr);
    *fromPort = ntohs(sa.sin_port);
    return static_cast<long>(n);
}

long Send(Socket s, const void* data, std::size_t length) {
    auto n = send(Native(s), static_cast<const char*>(data), Clamp(length), kSendFlags);
    return n < 0 ? -1 : static_cast<long>(n);
}

long Recv(Socket s, void* buffer, std::size_t capacity) {
    auto n = recv(Native(s), static_cast<char*>(buffer), Clamp(capacity), 0);
    return n < 0 ? -1 : static_cast<long>(n);
}

bool SendAll(Socket s, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        long n = Send(s, bytes, length);
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool RecvExactly(Socket s, void* buffer, std::size_t length, Deadline deadline) {
    auto* bytes = static_cast<char*>(buffer);
    while (length > 0) {
        if (WaitReadable(s, MicrosecondsUntil(deadline)) != WaitResult::Ready) return false;
        long n = Recv(s, bytes, length);
        if (n <= 0) return false;  // closed early, reset or failed
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace querka::net
