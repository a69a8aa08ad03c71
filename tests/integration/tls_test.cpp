// The TLS client against BIND serving DNS over TLS on the loopback, with the
// test root and certificates of tests/data/dot_certs.sh.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "system/tls.h"
#include "test_support.h"

namespace querka::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Parses a literal address. Text that does not parse is recorded as a failure, but the function
// still returns, so the caller goes on with the address as it was left.
net::Address AddressOf(const char* text) {
    net::Address address;
    EXPECT_TRUE(net::ParseAddress(text, &address)) << text;
    return address;
}

// TLS to address:853 with `settings`, to a deadline `limit` from now; the
// socket, when connected, goes back in `socket` for the caller to close.
TlsSession* Start(const char* address, const TlsSettings& settings, TlsReport* report, net::Socket* socket,
                  std::chrono::milliseconds limit = 5s, std::uint16_t port = kDotPort) {
    // One deadline covers both the connect and the handshake: time spent connecting is taken from
    // what TlsStart has left.
    const net::Deadline deadline = Clock::now() + limit;
    *socket = net::ConnectTcp(AddressOf(address), port, deadline);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result. The null below stands for the failed connection, and the report is then left as
    // the caller made it.
    EXPECT_NE(*socket, net::kInvalidSocket) << address;
    if (*socket == net::kInvalidSocket) return nullptr;
    return TlsStart(*socket, settings, deadline, report);
}

// Each server and way of checking it, and what the handshake and the checks
// give: the error, whether the chain was verified, the pin and the version.
TEST(Tls, ChecksEachCertificateAsItsSettingsSay) {
    const std::string* folder = DotServerFolder();
    ASSERT_NE(folder, nullptr);
    const std::string ca = *folder + "/ca.pem";
    const auto goodPin = KeyPin("good.key");
    const auto selfPin = KeyPin("self.key");
    // Settings that check the chain against the test root and the certificate against a name. The
    // lambda holds `ca` by reference, so it must not outlive this test body.
    const auto byName = [&ca](const char* name) {
        TlsSettings settings;
        settings.AuthenticationName = name;
        settings.CaFile = ca;
        return settings;
    };
    // The same root, but the server is identified by its address and no name is set.
    const auto byAddress = [&ca](const char* address) {
        TlsSettings settings;
        settings.AuthenticationAddress = AddressOf(address);
        settings.CaFile = ca;
        return settings;
    };
    // Takes the settings by value, so pinning makes a changed copy and `pinAlone` can serve
    // several rows with different pins.
    const auto pinned = [](TlsSettings settings, const std::array<std::uint8_t, 32>& pin) {
        settings.Pin = pin;
        settings.HasPin = true;
        return settings;
    };
    // No file of roots is set here. The rows that pin these settings expect success with Verified
    // false: a matching pin is enough by itself, even for the self-signed server.
    TlsSettings pinAlone;
    pinAlone.AuthenticationName = "dot.test";
    // Without CaFile the test root is not offered as an anchor, so the good server's own chain is
    // expected to fail as UntrustedRoot.
    TlsSettings systemRoots = byName("dot.test");
    systemRoots.CaFile.clear();
    TlsSettings insecure;
    insecure.Insecure = true;
    // Two ways for the file of roots to be unusable: a path with no such file, and an existing
    // file that holds no certificates. Both rows expect BadCaFile and an empty version, so no
    // agreed version may be reported.
    TlsSettings noCaFile = byName("dot.test");
    noCaFile.CaFile = *folder + "/none.pem";
    TlsSettings notPem = byName("dot.test");
    notPem.CaFile = *folder + "/named.conf";
    auto wrongPin = goodPin;
    // Flips the lowest bit of the last byte. The other 31 bytes still match, so a comparison that
    // stopped short of the full 32 would wrongly accept this pin.
    wrongPin[31] ^= 1;

    // pinMatched has three values: -1 when the settings hold no pin, 0 when the key differs from
    // it, 1 when it matches. It is separate from the error: the self-signed server checked by pin
    // and roots has 1 and still ends in UntrustedRoot.
    struct Row {
        const char* what;
        const char* server;
        TlsSettings settings;
        TlsError error;
        bool verified;
        int pinMatched;
        const char* version;
    };
    const Row rows[] = {
        {"good", kDotGood, byName("dot.test"), TlsError::None, true, -1, "TLS 1.3"},
        {"good, IPv6", kDotGood6, byName("dot.test"), TlsError::None, true, -1, "TLS 1.3"},
        {"TLS 1.2 alone", kDotTls12, byName("dot.test"), TlsError::None, true, -1, "TLS 1.2"},
        {"names are not case-sensitive", kDotGood, byName("DOT.Test"), TlsError::None, true, -1, "TLS 1.3"},
        {"address in the SAN", kDotAddressSan, byAddress(kDotAddressSan), TlsError::None, true, -1, "TLS 1.3"},
        {"another address", kDotAddressSan, byAddress("127.80.0.6"), TlsError::NameMismatch, false, -1, "TLS 1.3"},
        {"an address the name's certificate lacks", kDotGood, byAddress(kDotGood), TlsError::NameMismatch, false, -1,
         "TLS 1.3"},
        {"a name the address's certificate lacks", kDotAddressSan, byName("dot.test"), TlsError::NameMismatch, false,
         -1, "TLS 1.3"},
        {"wrong name", kDotWrongName, byName("dot.test"), TlsError::NameMismatch, false, -1, "TLS 1.3"},
        {"a parent name", kDotGood, byName("test"), TlsError::NameMismatch, false, -1, "TLS 1.3"},
        {"expired", kDotExpired, byName("dot.test"), TlsError::Expired, false, -1, "TLS 1.3"},
        {"self-signed", kDotSelfSigned, byName("dot.test"), TlsError::UntrustedRoot, false, -1, "TLS 1.3"},
        {"the system's roots", kDotGood, systemRoots, TlsError::UntrustedRoot, false, -1, "TLS 1.3"},
        {"pin alone", kDotGood, pinned(pinAlone, goodPin), TlsError::None, false, 1, "TLS 1.3"},
        {"pin alone, self-signed", kDotSelfSigned, pinned(pinAlone, selfPin), TlsError::None, false, 1, "TLS 1.3"},
        {"pin alone, wrong name", kDotWrongName, pinned(pinAlone, goodPin), TlsError::PinMismatch, false, 0, "TLS 1.3"},
        {"wrong pin", kDotGood, pinned(pinAlone, wrongPin), TlsError::PinMismatch, false, 0, "TLS 1.3"},
        {"pin and roots", kDotGood, pinned(byName("dot.test"), goodPin), TlsError::None, true, 1, "TLS 1.3"},
        {"pin and roots, self-signed", kDotSelfSigned, pinned(byName("dot.test"), selfPin), TlsError::UntrustedRoot,
         false, 1, "TLS 1.3"},
        {"insecure, self-signed", kDotSelfSigned, insecure, TlsError::None, false, -1, "TLS 1.3"},
        {"no file of roots", kDotGood, noCaFile, TlsError::BadCaFile, false, -1, ""},
        {"a file without roots", kDotGood, notPem, TlsError::BadCaFile, false, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TlsReport report;
        net::Socket socket = net::kInvalidSocket;
        TlsSession* session = Start(row.server, row.settings, &report, &socket);
        EXPECT_EQ(report.Error, row.error) << TlsErrorText(report.Error);
        // A session must come back exactly when no error is expected, so a session returned beside
        // an error fails the row as well.
        EXPECT_EQ(session != nullptr, row.error == TlsError::None);
        EXPECT_EQ(report.Verified, row.verified);
        EXPECT_EQ(report.PinMatched, row.pinMatched);
        EXPECT_STREQ(report.Version, row.version);
        // The session ends before its socket is closed. In rows that expect an error the session
        // is null, so this also calls TlsEnd with null.
        TlsEnd(session);
        // A failed handshake leaves the socket open and in the caller's hands, so closing depends
        // on the socket alone and not on the session.
        if (socket != net::kInvalidSocket) net::Close(socket);
    }
    // Checked once all rows have closed their sockets, so one left over from any row, failed
    // handshakes included, shows up here.
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

// Two queries sent as two records, back to back; both replies read from the
// stream, however its records fall.
TEST(Tls, CarriesQueriesAndRepliesOverOneSession) {
    const std::string* folder = DotServerFolder();
    ASSERT_NE(folder, nullptr);
    TlsSettings settings;
    settings.AuthenticationName = "dot.test";
    settings.CaFile = *folder + "/ca.pem";
    TlsReport report;
    net::Socket socket = net::kInvalidSocket;
    TlsSession* session = Start(kDotGood, settings, &report, &socket);
    ASSERT_NE(session, nullptr) << TlsErrorText(report.Error);
    const net::Deadline deadline = Clock::now() + 5s;
    // The two IDs differ so that the replies can be told apart whichever comes first.
    const Bytes a = Framed(Cat({Header(0x0A0A, 0x0100), Question("querka.test", rr::A)}));
    const Bytes mx = Framed(Cat({Header(0x0B0B, 0x0100), Question("querka.test", rr::MX)}));
    EXPECT_EQ(TlsSend(session, a.data(), a.size(), deadline), net::Outcome::Ok);
    EXPECT_EQ(TlsSend(session, mx.data(), mx.size(), deadline), net::Outcome::Ok);

    // Bytes received but not yet taken as messages. A read may end inside a message or bring both
    // at once, so nothing is parsed from `buffer` directly.
    Bytes stream;
    std::vector<std::uint16_t> ids;
    std::array<std::uint8_t, 4096> buffer{};
    // The deadline is set once for the whole exchange, so a missing reply ends this loop through
    // the assertion on the outcome.
    while (ids.size() < 2) {
        const net::Transfer got = TlsRecv(session, buffer.data(), buffer.size(), deadline);
        ASSERT_EQ(got.Outcome, net::Outcome::Ok);
        // An Ok outcome with no bytes is the end of the stream; without this check the loop would
        // keep reading and never gain an ID.
        ASSERT_GT(got.Bytes, 0u) << "the server closed the stream";
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + static_cast<long>(got.Bytes));
        // A message is taken only when its two-byte big-endian length and all the bytes it
        // announces are there. A prefix of 00 2C means 44, so 46 bytes must have arrived. The loop
        // repeats because one read can complete both replies.
        while (stream.size() >= 2 && stream.size() >= 2u + (stream[0] << 8 | stream[1])) {
            const std::size_t length = stream[0] << 8 | stream[1];
            // A DNS header has 12 bytes; a shorter message would make the ID and flags below come
            // from bytes outside it.
            ASSERT_GE(length, 12u);
            // Index 5 is the header's fourth byte behind the two of the prefix; its low four bits
            // are the response code.
            EXPECT_EQ(stream[5] & 0x0F, 0) << "NOERROR";
            ids.push_back(static_cast<std::uint16_t>(stream[2] << 8 | stream[3]));
            stream.erase(stream.begin(), stream.begin() + 2 + static_cast<long>(length));
        }
    }
    // The server may answer in either order, so the IDs are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x0A0A, 0x0B0B}));
    // Both replies have been taken, so a short wait must time out: more data, or a close by the
    // server, would give another outcome.
    EXPECT_EQ(TlsRecv(session, buffer.data(), buffer.size(), Clock::now() + 50ms).Outcome, net::Outcome::TimedOut);
    TlsEnd(session);
    net::Close(socket);
}

// The hello carries the name as SNI, never an address, and offers "dot".
TEST(Tls, SendsTheNameAloneAndOffersDot) {
    struct Row {
        const char* name;
        const char* hello;
    };
    // The address is set in both rows. The second has no name, which would tempt a client to send
    // the address as SNI; "sni=-" is the expected answer.
    const Row rows[] = {{"dot.test", "sni=dot.test alpn=dot"}, {"", "sni=- alpn=dot"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hello);
        DotResponder responder("hello", 8853);
        ASSERT_TRUE(responder.Ready());
        TlsSettings settings;
        settings.AuthenticationName = row.name;
        settings.AuthenticationAddress = AddressOf(kDotScriptedAddress);
        // Only the hello is under test, so the handshake must succeed whatever certificate the
        // responder shows.
        settings.Insecure = true;
        TlsReport report;
        net::Socket socket = net::kInvalidSocket;
        TlsSession* session = Start(kDotScriptedAddress, settings, &report, &socket, 5s, 8853);
        EXPECT_NE(session, nullptr) << TlsErrorText(report.Error);
        EXPECT_EQ(responder.Line(), row.hello);
        TlsEnd(session);
        if (socket != net::kInvalidSocket) net::Close(socket);
    }
}

// A listener on 127.80.0.9:port that takes connections and says nothing.
int SilentListener(std::uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, "127.80.0.9", &sa.sin_addr);
    // Nothing ever calls accept: the kernel completes connections from the listen backlog, so a
    // client connects and then waits for bytes that never come. The caller closes the returned
    // descriptor; -1 means there is none.
    if (s < 0 || bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 4) != 0) {
        ADD_FAILURE() << "no listener";
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

// A server that takes the connection and never answers the handshake, and
// a plain DNS server on port 853, which waits for the rest of a message as
// long as the ClientHello's first bytes say: the handshake ends at its
// deadline, not before, and not long after.
TEST(Tls, HandshakeEndsAtItsDeadline) {
    ASSERT_NE(DotServerFolder(), nullptr);
    const int listener = SilentListener(kDotPort);
    ASSERT_GE(listener, 0);
    for (const char* server : {"127.80.0.9", kDotPlain}) {
        SCOPED_TRACE(server);
        TlsSettings settings;
        settings.AuthenticationName = "dot.test";
        settings.Insecure = true;
        TlsReport report;
        // Set before the connect and passed to both calls, so the 300 ms bound the two together.
        const net::Deadline deadline = Clock::now() + 300ms;
        const net::Socket socket = net::ConnectTcp(AddressOf(server), kDotPort, deadline);
        ASSERT_NE(socket, net::kInvalidSocket);
        TlsSession* session = TlsStart(socket, settings, deadline, &report);
        // The time is taken before any check, so that the checks do not count as lateness.
        const auto ended = Clock::now();
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(report.Error, TlsError::TimedOut);
        EXPECT_GE(ended, deadline);
        EXPECT_LT(std::chrono::duration<double>(ended - deadline).count(), kLateRoom);
        net::Close(socket);
    }
    close(listener);
}

// A server of TLS 1.1 at most (openssl s_server): no version in common, and
// it is said so.
TEST(Tls, TellsAServerWithoutTls12) {
    const std::string* folder = DotServerFolder();
    ASSERT_NE(folder, nullptr);
    const pid_t server = fork();
    if (server == 0) {
        // The certificate is the good one and the client is given its root, so the protocol
        // version is what stands in the way.
        const std::string cert = *folder + "/good.pem";
        const std::string key = *folder + "/good.key";
        std::freopen("/dev/null", "w", stderr);  // its report of the refused hello
        // SECLEVEL=0 is needed because OpenSSL 3 does not allow TLS 1.1 at higher security levels.
        execlp("openssl", "openssl", "s_server", "-quiet", "-accept", "127.80.0.9:8853", "-tls1_1", "-cipher",
               "DEFAULT:@SECLEVEL=0", "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves without running the exit handlers and stream
        // flushes copied from the test process.
        _exit(127);
    }
    ASSERT_GT(server, 0);
    net::Socket socket = net::kInvalidSocket;
    const auto waitUntil = Clock::now() + 10s;
    // The child needs time to start listening, and until then connects are refused at once; the
    // pause keeps the retries from spinning.
    while (socket == net::kInvalidSocket && Clock::now() < waitUntil) {
        socket = net::ConnectTcp(AddressOf("127.80.0.9"), 8853, Clock::now() + 1s);
        if (socket == net::kInvalidSocket) std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(socket, net::kInvalidSocket);
    TlsSettings settings;
    settings.AuthenticationName = "dot.test";
    settings.CaFile = *folder + "/ca.pem";
    TlsReport report;
    EXPECT_EQ(TlsStart(socket, settings, Clock::now() + 5s, &report), nullptr);
    EXPECT_EQ(report.Error, TlsError::NoCommonVersion) << TlsErrorText(report.Error);
    net::Close(socket);
    kill(server, SIGTERM);
    // Reaps the child, so that it has ended and its port is released before another test listens
    // on 8853.
    waitpid(server, nullptr, 0);
}

}  // namespace
}  // namespace querka::test
