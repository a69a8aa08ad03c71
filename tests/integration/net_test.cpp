// The socket layer on the loopback: the stream calls, the datagram limits,
// the deadlines of the waits and the count of open sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>
#include <thread>
#include <vector>

#include "net/net.h"

namespace querka::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const net::Address kLoopback = net::IPv4Address(0x7F000001);
const net::Address kLoopback6 = [] {
    net::Address address;
    net::ParseAddress("::1", &address);
    return address;
}();

net::Deadline In(Clock::duration limit) { return Clock::now() + limit; }

// A socket of the test's own, bound to the loopback address of `family`
// (127.0.0.1 or ::1) on a port the system picks.
int BoundLoopback(int type, std::uint16_t* port, int family = AF_INET) {
    int s = socket(family, type, 0);
    sockaddr_storage sa{};
    socklen_t length = sizeof sa;
    if (family == AF_INET6) {
        auto* sa6 = reinterpret_cast<sockaddr_in6*>(&sa);
        sa6->sin6_family = AF_INET6;
        sa6->sin6_addr = in6addr_loopback;
    } else {
        auto* sa4 = reinterpret_cast<sockaddr_in*>(&sa);
        sa4->sin_family = AF_INET;
        sa4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&sa), length) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        return -1;
    }
    // The port stands at the same place in both families' addresses.
    *port = ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
    return s;
}

TEST(Net, StreamExchangeOnTheLoopback) {
    std::uint16_t port = 0;
    int listener = BoundLoopback(SOCK_STREAM, &port);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 1), 0);

    net::Socket s = net::ConnectTcp(kLoopback, port, In(2s));
    ASSERT_NE(s, net::kInvalidSocket);
    EXPECT_EQ(net::OpenSocketCount(), 1);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    EXPECT_EQ(net::SendAll(s, "GET /", 5, In(2s)), net::Outcome::Ok);
    char request[8] = {};
    EXPECT_EQ(recv(peer, request, sizeof request, 0), 5);
    EXPECT_STREQ(request, "GET /");

    std::array<char, 16> reply{};
    EXPECT_EQ(net::Recv(s, reply.data(), reply.size(), In(20ms)).Outcome, net::Outcome::TimedOut)
        << "nothing came in time";
    ASSERT_EQ(send(peer, "<new>1", 6, 0), 6);
    close(peer);
    const net::Transfer got = net::Recv(s, reply.data(), reply.size(), In(2s));
    EXPECT_EQ(got.Outcome, net::Outcome::Ok);
    EXPECT_EQ(got.Bytes, 6u);
    EXPECT_STREQ(reply.data(), "<new>1");
    const net::Transfer closed = net::Recv(s, reply.data(), reply.size(), In(2s));  // orderly close
    EXPECT_EQ(closed.Outcome, net::Outcome::Ok);
    EXPECT_EQ(closed.Bytes, 0u);

    net::Close(s);
    close(listener);
    EXPECT_EQ(net::OpenSocketCount(), 0);

    // The listener is closed: a connect to its port fails.
    EXPECT_EQ(net::ConnectTcp(kLoopback, port, In(2s)), net::kInvalidSocket);
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

// Over either family; the sender is the peer's address and port.
TEST(Net, LongDatagramIsCutToTheBuffer) {
    for (const auto& [family, loopback] : {std::pair{AF_INET, kLoopback}, std::pair{AF_INET6, kLoopback6}}) {
        SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
        std::uint16_t port = 0;
        int receiver = BoundLoopback(SOCK_DGRAM, &port, family);
        ASSERT_GE(receiver, 0);
        net::Socket s = net::OpenUdp(loopback.Family);
        ASSERT_NE(s, net::kInvalidSocket);

        std::array<std::uint8_t, 600> sent;
        for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(net::ConnectUdp(s, loopback, port));
        ASSERT_EQ(net::Send(s, sent.data(), sent.size()).Bytes, 600u);
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        std::array<std::uint8_t, 1024> echo;
        ssize_t n = recvfrom(receiver, echo.data(), echo.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        ASSERT_EQ(n, 600);
        ASSERT_EQ(sendto(receiver, echo.data(), 600, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 600);

        ASSERT_EQ(net::WaitReadable(s, In(2s)), net::Outcome::Ok);
        std::array<std::uint8_t, 512> buffer{};
        net::Address fromAddress;
        std::uint16_t fromPort = 0;
        const net::Transfer got = net::RecvFrom(s, buffer.data(), buffer.size(), &fromAddress, &fromPort);
        EXPECT_EQ(got.Outcome, net::Outcome::Ok);
        EXPECT_EQ(got.Bytes, 512u);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), sent.begin()));
        EXPECT_TRUE(fromAddress == loopback);
        EXPECT_EQ(fromPort, port);

        net::Close(s);
        close(receiver);
        EXPECT_EQ(net::OpenSocketCount(), 0);
    }
}

// Sends SIGUSR1 to one thread every few milliseconds while it lives; the
// handler does nothing and is installed without SA_RESTART, so each signal
// cuts short whatever wait the thread is in (EINTR).
class SignalStorm {
public:
    explicit SignalStorm(pthread_t target) {
        struct sigaction action {};
        action.sa_handler = [](int) { Delivered.fetch_add(1, std::memory_order_relaxed); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &saved_);
        Delivered.store(0);
        thread_ = std::thread([this, target] {
            // Ends by itself: a wait that ignored its deadline is caught by the
            // time it took, not by a test that never ends.
            const auto end = Clock::now() + 6s;
            while (!stop_.load() && Clock::now() < end) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(15ms);
            }
        });
    }
    ~SignalStorm() {
        stop_.store(true);
        thread_.join();
        sigaction(SIGUSR1, &saved_, nullptr);
    }
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;

    static inline std::atomic<int> Delivered{0};

private:
    struct sigaction saved_ {};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Every wait of the layer ends at its deadline, neither before nor long
// after, though signals keep interrupting it; a wait that began again with
// its full length at each signal would run until the signals stop.
TEST(Net, InterruptedWaitsEndAtTheirDeadline) {
    // A silent datagram peer, and a listener whose queue is full, so that
    // the next connect to it gets no answer (its handshake is dropped).
    std::uint16_t udpPort = 0;
    int silentUdp = BoundLoopback(SOCK_DGRAM, &udpPort);
    std::uint16_t tcpPort = 0;
    int full = BoundLoopback(SOCK_STREAM, &tcpPort);
    ASSERT_GE(silentUdp, 0);
    ASSERT_GE(full, 0);
    ASSERT_EQ(listen(full, 0), 0);
    net::Socket queued = net::ConnectTcp(kLoopback, tcpPort, In(2s));
    ASSERT_NE(queued, net::kInvalidSocket);
    int held = accept(full, nullptr, nullptr);  // a silent stream peer
    ASSERT_GE(held, 0);
    net::Socket filler = net::ConnectTcp(kLoopback, tcpPort, In(2s));  // fills the queue
    ASSERT_NE(filler, net::kInvalidSocket);
    net::Socket udp = net::OpenUdp(net::AddressFamily::IPv4);
    ASSERT_TRUE(net::ConnectUdp(udp, kLoopback, udpPort));
    // Small buffers on the silent stream, so that a send fills them soon and
    // then waits for room that never comes.
    const int small = 4096;
    setsockopt(queued, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(held, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::vector<char> bulk(4 << 20, 'x');

    struct Case {
        const char* name;
        std::function<bool(net::Deadline)> timesOut;  // runs one wait to `deadline`
    };
    char byte = 0;
    const Case cases[] = {
        {"WaitReadable", [&](net::Deadline d) { return net::WaitReadable(udp, d) == net::Outcome::TimedOut; }},
        {"WaitDatagram", [&](net::Deadline d) { return net::WaitDatagram(udp, d) == net::Outcome::TimedOut; }},
        {"Recv", [&](net::Deadline d) { return net::Recv(queued, &byte, 1, d).Outcome == net::Outcome::TimedOut; }},
        {"RecvExactly",
         [&](net::Deadline d) { return net::RecvExactly(queued, &byte, 1, d) == net::Outcome::TimedOut; }},
        {"ConnectTcp",
         [&](net::Deadline d) {
             net::Socket s = net::ConnectTcp(kLoopback, tcpPort, d);
             net::Close(s);
             return s == net::kInvalidSocket;
         }},
        {"SendAll",
         [&](net::Deadline d) { return net::SendAll(queued, bulk.data(), bulk.size(), d) == net::Outcome::TimedOut; }},
    };
    constexpr auto kLimit = 300ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalStorm storm(pthread_self());
        const auto start = Clock::now();
        EXPECT_TRUE(c.timesOut(start + kLimit));
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, kLimit);
        EXPECT_LT(elapsed, kLimit + 2s);  // room for a sanitizer build on a busy machine
        EXPECT_GT(SignalStorm::Delivered.load(), 5) << "the wait was interrupted";
    }

    net::Close(udp);
    net::Close(queued);
    net::Close(filler);
    close(held);
    close(full);
    close(silentUdp);
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

}  // namespace
}  // namespace querka::test
