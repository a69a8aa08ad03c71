// Lookups over TLS and TCP, through the Lookup command and its worker,
// against BIND (tests/data/bind_dot.sh) and the scripted DNS-over-TLS server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lookup/lookup_state.h"
#include "lookup/stream_transport.h"
#include "test_support.h"

namespace querka::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tooltip's first line.
std::string FirstLine(const std::string& detail) { return detail.substr(0, detail.find("\r\n")); }

// Port 53 of each test server's address, over UDP and TCP, watched: the
// sockets that anything reached (a datagram, a connection) are counted.
class ClearTextWatch {
public:
    ClearTextWatch() {
        for (const char* address : {kDotGood, kDotWrongName, kDotExpired, kDotSelfSigned, kDotAddressSan, kDotTls12,
                                    kDotPlain, kDotScriptedAddress}) {
            for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
                int s = socket(AF_INET, type, 0);
                sockaddr_in sa{};
                sa.sin_family = AF_INET;
                sa.sin_port = htons(53);
                inet_pton(AF_INET, address, &sa.sin_addr);
                if (s < 0 || bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
                    (type == SOCK_STREAM && listen(s, 4) != 0)) {
                    ADD_FAILURE() << "cannot watch " << address;
                }
                sockets_.push_back(s);
            }
        }
    }
    ~ClearTextWatch() {
        for (int s : sockets_) close(s);
    }
    ClearTextWatch(const ClearTextWatch&) = delete;
    ClearTextWatch& operator=(const ClearTextWatch&) = delete;
    int Reached() const {
        int reached = 0;
        for (int s : sockets_) {
            pollfd pfd{s, POLLIN, 0};
            reached += poll(&pfd, 1, 0) == 1 ? 1 : 0;
        }
        return reached;
    }

private:
    std::vector<int> sockets_;
};

LookupOptions TestRoots(TimeLimit limit = {5, 0}) {
    LookupOptions options{limit, StartWorkerThread, {}};
    const std::string* folder = DotServerFolder();
    if (folder != nullptr) options.Tls.CaFile = *folder + "/ca.pem";
    return options;
}

// Every way of reaching a good server answers the lookup, named as written,
// with the transport on the tooltip's first line.
TEST(TlsLookup, AnswersOverTlsAndTcp) {
    ASSERT_NE(DotServerFolder(), nullptr);
    ClearTextWatch watch;
    struct Row {
        const char* server;
        const char* transport;
    };
    const Row rows[] = {
        {"tls://127.80.0.1#dot.test", "TLS 1.3 to 127.80.0.1, certificate of dot.test verified"},
        {"tls://127.80.0.1:853#DOT.test", "TLS 1.3 to 127.80.0.1, certificate of DOT.test verified"},
        {"tls://[fd00:53::1]:853#dot.test", "TLS 1.3 to fd00:53::1, certificate of dot.test verified"},
        {"tls://dot.test", "TLS 1.3 to 127.80.0.1, certificate of dot.test verified"},  // tests/integration/hosts
        {"tls://127.80.0.5", "TLS 1.3 to 127.80.0.5, certificate of 127.80.0.5 verified"},
        {"tls://127.80.0.6#dot.test", "TLS 1.2 to 127.80.0.6, certificate of dot.test verified"},
        {"tcp://127.80.0.7:853", "TCP to 127.80.0.7 port 853"},
        {"127.80.0.7:853", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.server);
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, "querka.test", row.server, TestRoots());
        EXPECT_TRUE(panel.Messages.empty()) << panel.Messages[0].Text;
        EXPECT_TRUE(ResultsFrom(panel.Status, row.server)) << panel.StatusDetail;
        EXPECT_EQ(panel.Entries(IpAddressesList).size(), 3u);
        EXPECT_EQ(panel.Entries(MxServersList).size(), 3u);
        EXPECT_EQ(state.Outcome, LookupOutcome::ReplyRead);
        if (row.transport[0] != '\0') {
            EXPECT_EQ(FirstLine(panel.StatusDetail), row.transport);
        }
    }
    EXPECT_EQ(watch.Reached(), 0) << "something went to port 53 in the clear";
}

// Each check that fails ends the lookup with its reason in a message box,
// before any query, and nothing goes to port 53 in the clear instead.
TEST(TlsLookup, RefusesAServerThatFailsItsCheck) {
    ASSERT_NE(DotServerFolder(), nullptr);
    ClearTextWatch watch;
    LookupOptions pinned = TestRoots();
    pinned.Tls.CaFile.clear();
    pinned.Tls.Pin = KeyPin("self.key");
    pinned.Tls.HasPin = true;
    struct Row {
        const char* server;
        LookupOptions options;
        TlsError error;
    };
    const Row rows[] = {
        {"tls://127.80.0.2#dot.test", TestRoots(), TlsError::NameMismatch},
        {"tls://127.80.0.1", TestRoots(), TlsError::NameMismatch},  // no address in its certificate
        {"tls://127.80.0.3#dot.test", TestRoots(), TlsError::Expired},
        {"tls://127.80.0.4#dot.test", TestRoots(), TlsError::UntrustedRoot},
        {"tls://127.80.0.1#dot.test", {{5, 0}, StartWorkerThread, {}}, TlsError::UntrustedRoot},  // the system's roots
        {"tls://127.80.0.1#dot.test", pinned, TlsError::PinMismatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.server);
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, "querka.test", row.server, row.options);
        ASSERT_EQ(panel.Messages.size(), 1u);
        EXPECT_EQ(panel.Messages[0].Caption, "Connection Problem");
        EXPECT_EQ(panel.Messages[0].Text, TlsErrorText(row.error));
        EXPECT_EQ(panel.Status, "Network Failed");
        EXPECT_TRUE(panel.Entries(IpAddressesList).empty());
        EXPECT_EQ(state.Outcome, LookupOutcome::NoReply);
        EXPECT_FALSE(AnyQuerySent(state));
        EXPECT_NE(FirstLine(panel.StatusDetail).find(TlsErrorText(row.error)), std::string::npos);
    }
    EXPECT_EQ(watch.Reached(), 0) << "something went to port 53 in the clear";
}

// A server that never ends the handshake (one that takes the connection and
// says nothing, and plain DNS on port 853): the lookup ends at its deadline,
// not before and not long after, and never asks in the clear.
TEST(TlsLookup, HandshakeThatNeverEndsEndsAtTheDeadline) {
    ASSERT_NE(DotServerFolder(), nullptr);
    ClearTextWatch watch;
    DotResponder silent("silent", 8853);
    ASSERT_TRUE(silent.Ready());
    for (const char* server : {"tls://127.80.0.9:8853#dot.test", "tls://127.80.0.7#dot.test"}) {
        SCOPED_TRACE(server);
        LookupStateRecord state;
        TextPanel panel;
        const auto start = Clock::now();
        RunLookup(state, panel, "querka.test", server, TestRoots(kShortWait));
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(took, kShortWaitSeconds);
        EXPECT_LT(took, kShortWaitSeconds + kLateRoom);
        ASSERT_EQ(panel.Messages.size(), 1u);
        EXPECT_EQ(panel.Messages[0].Text, TlsErrorText(TlsError::TimedOut));
        EXPECT_EQ(state.Outcome, LookupOutcome::NoReply);
    }
    EXPECT_EQ(watch.Reached(), 0) << "something went to port 53 in the clear";
}

// A server that closes once the handshake has ended (the queries it has not
// read may make the close a reset), or sends a length shorter than a
// header: the lookup ends at once with the reason, without waiting for its
// deadline.
TEST(TlsLookup, StreamThatEndsOrMisframesEndsTheLookup) {
    ASSERT_NE(DotServerFolder(), nullptr);
    struct Row {
        const char* mode;
        std::vector<StreamFault> faults;
    };
    const Row rows[] = {{"close", {StreamFault::Closed, StreamFault::Broken}}, {"misframe", {StreamFault::Misframed}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        DotResponder responder(row.mode, 8853);
        ASSERT_TRUE(responder.Ready());
        LookupStateRecord state;
        TextPanel panel;
        const auto start = Clock::now();
        RunLookup(state, panel, "querka.test", "tls://127.80.0.9:8853#dot.test", TestRoots({20, 0}));
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kLateRoom);
        EXPECT_EQ(panel.Status, "Network Failed");
        std::vector<std::string> lines;
        for (StreamFault fault : row.faults) {
            lines.push_back(std::string("TLS 1.3 to 127.80.0.9 port 8853: ") + StreamFaultText(fault));
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), FirstLine(panel.StatusDetail)), lines.end())
            << FirstLine(panel.StatusDetail);
        EXPECT_EQ(state.Outcome, LookupOutcome::NoReply);
    }
}

// Each reply comes behind one of another ID with the same question: that one
// is dropped, the stream read on, and the right one shown. The queries went
// on one connection, pipelined, each message in a TLS record of its own and
// padded to a multiple of 128 bytes.
TEST(TlsLookup, DropsAReplyOfAnotherIdAheadOfTheRightOne) {
    ASSERT_NE(DotServerFolder(), nullptr);
    DotResponder responder("wrong-id", 8853);
    ASSERT_TRUE(responder.Ready());
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "querka.test", "tls://127.80.0.9:8853#dot.test", TestRoots());
    EXPECT_TRUE(ResultsFrom(panel.Status, "tls://127.80.0.9:8853#dot.test"));
    EXPECT_EQ(panel.Entries(IpAddressesList), std::vector<std::string>{"192.0.2.10"});
    EXPECT_EQ(panel.Entries(MxServersList).size(), 1u);
    for (const QueryRecord& query : PlannedQueries(state)) EXPECT_EQ(query.Sends, 1);
    EXPECT_EQ(responder.Line(), "records=3 messages=3 padded=3");
}

}  // namespace
}  // namespace querka::test
