// The socket layer on the loopback: the stream calls of the update check,
// the datagram limits and the count of open sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "net/net.h"

namespace querka::test {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// A socket of the test's own, bound to 127.0.0.1 on a port the system picks.
int BoundLoopback(int type, std::uint16_t* port) {
    int s = socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof sa;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return s;
}

TEST(Net, StreamExchangeOnTheLoopback) {
    std::uint16_t port = 0;
    int listener = BoundLoopback(SOCK_STREAM, &port);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 1), 0);

    net::Socket s = net::ConnectTcp(kLoopback, port);
    ASSERT_NE(s, net::kInvalidSocket);
    EXPECT_EQ(net::OpenSocketCount(), 1);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    EXPECT_EQ(net::Send(s, "GET /", 5), 5);
    char request[8] = {};
    EXPECT_EQ(recv(peer, request, sizeof request, 0), 5);
    EXPECT_STREQ(request, "GET /");

    EXPECT_EQ(net::WaitReadable(s, 20000), net::WaitResult::TimedOut);
    ASSERT_EQ(send(peer, "<new>1", 6, 0), 6);
    close(peer);
    EXPECT_EQ(net::WaitReadable(s, 2000000), net::WaitResult::Ready);
    std::array<char, 16> reply{};
    EXPECT_EQ(net::Recv(s, reply.data(), reply.size()), 6);
    EXPECT_STREQ(reply.data(), "<new>1");
    EXPECT_EQ(net::Recv(s, reply.data(), reply.size()), 0);  // orderly close

    net::Close(s);
    close(listener);
    EXPECT_EQ(net::OpenSocketCount(), 0);

    // Nobody listens on the port any more.
    EXPECT_EQ(net::ConnectTcp(kLoopback, port), net::kInvalidSocket);
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

TEST(Net, LongDatagramIsCutToTheBuffer) {
    std::uint16_t port = 0;
    int receiver = BoundLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(receiver, 0);
    net::Socket s = net::OpenUdp();
    ASSERT_NE(s, net::kInvalidSocket);

    std::array<std::uint8_t, 600> sent;
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(net::ConnectUdp(s, kLoopback, port));
    ASSERT_EQ(net::Send(s, sent.data(), sent.size()), 600);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    std::array<std::uint8_t, 1024> echo;
    ssize_t n = recvfrom(receiver, echo.data(), echo.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(n, 600);
    ASSERT_EQ(sendto(receiver, echo.data(), 600, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 600);

    ASSERT_EQ(net::WaitReadable(s, 2000000), net::WaitResult::Ready);
    std::array<std::uint8_t, 512> buffer{};
    std::uint32_t fromAddress = 0;
    std::uint16_t fromPort = 0;
    EXPECT_EQ(net::RecvFrom(s, buffer.data(), buffer.size(), &fromAddress, &fromPort), 512);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), sent.begin()));
    EXPECT_EQ(fromAddress, kLoopback);
    EXPECT_EQ(fromPort, port);

    net::Close(s);
    close(receiver);
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

}  // namespace
}  // namespace querka::test
