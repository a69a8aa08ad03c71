// Socket layer, the part that is the same on every system; what differs
// lives in net_win.cpp (Winsock 2) and net_posix.cpp (BSD sockets).
#include "net/net.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "net/endpoint.h"
#include "net/platform.h"

namespace querka::net {

namespace {

std::atomic<int> OpenSockets{0};

Socket Track(Socket s) {
    if (s == kInvalidSocket) return kInvalidSocket;
    OpenSockets.fetch_add(1, std::memory_order_relaxed);
    return s;
}

int NativeFamily(AddressFamily family) { return family == AddressFamily::IPv6 ? AF_INET6 : AF_INET; }

long long MicrosecondsUntil(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Deadline::clock::now());
    return std::max<long long>(left.count(), 0);
}

bool HasPassed(Deadline deadline) { return Deadline::clock::now() >= deadline; }

}  // namespace

bool HasPendingError(Socket s) {
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0;
}

// Each round asks the system for the time left, so a round that ends early,
// cut short by a signal (EINTR) or by a timer that runs a little fast, is
// followed by one for the rest, and the wait never ends before its deadline
// nor runs past it.
Outcome Wait(Socket s, Readiness want, Deadline deadline) {
    for (;;) {
        const int n = PollOnce(s, want, MicrosecondsUntil(deadline));
        if (n < 0) return Outcome::Failed;
        if (n > 0) return Outcome::Ok;
        if (HasPassed(deadline)) return Outcome::TimedOut;
    }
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
    Address first4;
    Address first6;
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

Socket OpenUdp(AddressFamily family) { return Track(static_cast<Socket>(socket(NativeFamily(family), SOCK_DGRAM, 0))); }

bool ConnectUdp(Socket s, const Address& address, std::uint16_t port) {
    sockaddr_storage sa;
    const socklen_t length = ToEndpoint(address, port, &sa);
    return length != 0 && connect(s, reinterpret_cast<const sockaddr*>(&sa), length) == 0;
}

void SetReceiveBuffer(Socket s, long bytes) {
    int size = static_cast<int>(std::min<long>(bytes, 0x7FFFFFFF));
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

Outcome WaitReadable(Socket s, Deadline deadline) { return Wait(s, Readiness::Readable, deadline); }

Transfer RecvFrom(Socket s, std::uint8_t* buffer, std::size_t capacity, Address* from, std::uint16_t* fromPort) {
    sockaddr_storage sa{};
    socklen_t saLength = sizeof sa;
    const long n = RecvDatagram(s, buffer, capacity, &sa, &saLength);
    if (n < 0 ||
        !FromEndpoint(reinterpret_cast<const sockaddr*>(&sa), static_cast<std::size_t>(saLength), from, fromPort)) {
        return {};
    }
    return {Outcome::Ok, static_cast<std::size_t>(n)};
}

Transfer Send(Socket s, const void* data, std::size_t length) {
    const long n = SendSome(s, data, length);
    if (n < 0) return {};
    return {Outcome::Ok, static_cast<std::size_t>(n)};
}

// --- Streams ----------------------------------------------------------------

// Begun without blocking, so that the wait for the handshake is ours and ends
// at the deadline; a blocking connect would wait as long as the system's own
// retries last (minutes on Linux, some 20 s on Windows).
Socket ConnectTcp(const Address& address, std::uint16_t port, Deadline deadline) {
    sockaddr_storage sa;
    const socklen_t length = ToEndpoint(address, port, &sa);
    if (length == 0) return kInvalidSocket;
    Socket s = Track(static_cast<Socket>(socket(NativeFamily(address.Family), SOCK_STREAM, 0)));
    if (s == kInvalidSocket) return kInvalidSocket;
    bool connected = SetNonBlocking(s);
    if (connected && connect(s, reinterpret_cast<const sockaddr*>(&sa), length) != 0) {
        connected = ConnectPending() && Wait(s, Readiness::Writable, deadline) == Outcome::Ok && !HasPendingError(s);
    }
    if (!connected) {
        Close(s);
        return kInvalidSocket;
    }
    // Each message goes out as it is written, without waiting for the
    // acknowledgement of the one before: queries pipelined on a stream
    // would otherwise wait a round trip each.
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
}

Outcome SendAll(Socket s, const void* data, std::size_t length, Deadline deadline) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const Outcome ready = Wait(s, Readiness::Writable, deadline);
        if (ready != Outcome::Ok) return ready;
        const long n = SendSome(s, bytes, length);
        if (n <= 0) {
            // Nothing sent (0 would never advance). Not ready after all: the
            // next wait, unless the deadline has passed (a socket that keeps
            // reporting ready must not keep the loop going past it).
            if (n < 0 && NotReadyYet()) {
                if (!HasPassed(deadline)) continue;
                return Outcome::TimedOut;
            }
            return Outcome::Failed;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return Outcome::Ok;
}

Transfer Recv(Socket s, void* buffer, std::size_t capacity, Deadline deadline) {
    for (;;) {
        const Outcome ready = Wait(s, Readiness::Readable, deadline);
        if (ready != Outcome::Ok) return {ready, 0};
        const long n = RecvSome(s, buffer, capacity);
        if (n >= 0) return {Outcome::Ok, static_cast<std::size_t>(n)};
        // Not ready after all: the next wait, unless the deadline has passed.
        if (!NotReadyYet()) return {};
        if (HasPassed(deadline)) return {Outcome::TimedOut, 0};
    }
}

Outcome RecvExactly(Socket s, void* buffer, std::size_t length, Deadline deadline) {
    auto* bytes = static_cast<char*>(buffer);
    while (length > 0) {
        const Transfer got = Recv(s, bytes, length, deadline);
        if (got.Outcome != Outcome::Ok) return got.Outcome;  // reset, failed or too late
        if (got.Bytes == 0) return Outcome::Failed;          // closed early
        bytes += got.Bytes;
        length -= got.Bytes;
    }
    return Outcome::Ok;
}

void Close(Socket s) {
    if (s == kInvalidSocket) return;
    CloseSocket(s);
    OpenSockets.fetch_sub(1, std::memory_order_relaxed);
}

int OpenSocketCount() { return OpenSockets.load(std::memory_order_relaxed); }

}  // namespace querka::net
