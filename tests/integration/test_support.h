// What the integration tests share: the test name server, the scripted
// responder and a lookup run to its end. Their DNS messages are built with
// support/dns_message.h.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lookup/lookup_command.h"
#include "net/net.h"
#include "lookup/text_panel.h"
#include "support/dns_message.h"
#include "support/reply_seed.h"

namespace querka::test {

// NSD serves the zone querka.test here (started once for the whole run),
// and on the IPv6 loopback and on a unique-local and a link-local address of
// the test's own loopback (run_isolated.sh adds them).
inline constexpr const char* kNsdAddress = "127.53.0.1";
inline constexpr const char* kNsdLoopback6 = "::1";
inline constexpr const char* kNsdUniqueLocal = "fd00:53::1";
inline constexpr const char* kNsdLinkLocal = "fe80::53%lo";
// An IPv6 address of the test's loopback where nothing listens.
inline constexpr const char* kSilentUniqueLocal = "fd00:53::9";
// The scripted responder listens here.
inline constexpr const char* kScriptedAddress = "127.53.0.2";
inline constexpr std::uint32_t kScriptedIp = 0x7F350002;

// A wait for a reply short enough that silence costs little, yet long
// enough for a sanitizer build on a busy machine to take the replies that
// come, and short of the first send again (at 1 s).
inline constexpr TimeLimit kShortWait{0, 900000};
inline constexpr double kShortWaitSeconds = kShortWait.Seconds + kShortWait.Microseconds / 1e6;

// How much later than it should a lookup may end, in seconds: the room that
// a sanitizer build on a busy two-core machine needs. An upper bound on a
// lookup's time is this far above what the lookup should take, and the
// fault it is there to catch lies further still.
inline constexpr double kLateRoom = 2.0;

// Runs one lookup through the Lookup command and its worker thread and waits
// until the worker has ended; checks that its socket is closed.
void RunLookup(LookupStateRecord& state, TextPanel& panel, const std::string& domain, const std::string& server,
               TimeLimit limit = kShortWait);
void RunLookup(LookupStateRecord& state, TextPanel& panel, const std::string& domain, const std::string& server,
               const LookupOptions& options);
// Waits for LookupInProgress to clear; false after ten seconds.
bool WaitForEnd(const LookupStateRecord& state);

// Whether `status` is the status line of a lookup whose every query was
// answered by `server`: "Results From SERVER in N ms".
testing::AssertionResult ResultsFrom(const std::string& status, const std::string& server);

// NSD on port 53 of each of `addresses` (separated by commas), serving the
// zone files of the folder `zones` (by default those of tests/data/zones).
class NsdServer {
public:
    explicit NsdServer(const std::string& addresses, const std::string& zones = {});
    ~NsdServer();
    NsdServer(const NsdServer&) = delete;
    NsdServer& operator=(const NsdServer&) = delete;
    // NSD answers at the first of its addresses.
    bool Ready() const { return ready_; }

private:
    int pid_ = -1;
    std::string folder_;
    bool ready_ = false;
};

// BIND as a DNS-over-TLS server (tests/data/bind_dot.sh, which lists what
// each of its addresses serves), started at the first call for the rest of
// the run; its folder holds the test root ca.pem and each certificate's key.
// Null, with a failure added, when it does not start.
inline constexpr const char* kDotGood = "127.80.0.1";
inline constexpr const char* kDotWrongName = "127.80.0.2";
inline constexpr const char* kDotExpired = "127.80.0.3";
inline constexpr const char* kDotSelfSigned = "127.80.0.4";
inline constexpr const char* kDotAddressSan = "127.80.0.5";
inline constexpr const char* kDotTls12 = "127.80.0.6";
inline constexpr const char* kDotPlain = "127.80.0.7";
inline constexpr const char* kDotGood6 = "fd00:53::1";
inline constexpr std::uint16_t kDotPort = 853;
const std::string* DotServerFolder();
// The SHA-256 of the SubjectPublicKeyInfo of `key` (a key file of that
// folder, "good.key"), as openssl computes it.
std::array<std::uint8_t, 32> KeyPin(const std::string& key);

// The scripted DNS-over-TLS server (dot_responder.py, which says what each
// mode does) for one connection on 127.80.0.9:port, running once it has
// said that it listens; stopped when the object goes.
inline constexpr const char* kDotScriptedAddress = "127.80.0.9";
class DotResponder {
public:
    DotResponder(const std::string& mode, std::uint16_t port);
    ~DotResponder();
    DotResponder(const DotResponder&) = delete;
    DotResponder& operator=(const DotResponder&) = delete;
    bool Ready() const { return ready_; }
    // Its next line of output, without the line end; empty after `limit` or
    // when it has ended.
    std::string Line(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int pid_ = -1;
    int output_ = -1;
    std::string pending_;
    bool ready_ = false;
};

// --- Scripted responder ---------------------------------------------------

enum class Sender {
    Server,        // kScriptedAddress port 53
    OtherPort,     // kScriptedAddress port 5353
    OtherAddress,  // 127.53.0.3 port 53
};
struct Datagram {
    Bytes bytes;
    Sender from = Sender::Server;
    // Sent this long after the datagram before it (or the query); the
    // datagrams of other queries go meanwhile.
    std::chrono::milliseconds delay{0};
};
// What to send for one query; no datagram is silence.
using Script = std::function<std::vector<Datagram>(const Bytes& query)>;
// What to write on one TCP connection: all at once, or one byte at a time,
// `pace` apart (until the peer goes away).
struct StreamReply {
    StreamReply(Bytes written, std::chrono::milliseconds bytePace = {}) : bytes(std::move(written)), pace(bytePace) {}
    Bytes bytes;
    std::chrono::milliseconds pace;
};
// What to write on one TCP connection for the query it carried (without its
// length field), before closing it; nullopt keeps it open and silent.
using StreamScript = std::function<std::optional<StreamReply>(const Bytes& query)>;

// Answers the n-th query it receives over UDP with scripts[n] (the lookup's
// queries come A, MX, AAAA, then the sends again in the order they are due), and the query
// on the n-th TCP connection with streams[n]. After the last script an AAAA
// query gets a reply without records, as from a zone without IPv6 addresses
// (so that a script of the A and MX replies is a whole lookup), and any
// other query silence; after the last stream, silence. Without streams
// nothing listens on TCP port 53, and a connection is refused. With `port`
// it listens there instead of port 53 (Sender::Server sends from it).
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Script> scripts, std::vector<StreamScript> streams = {},
                            std::uint16_t port = 53);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool Ready() const { return ready_; }
    std::vector<Bytes> Queries() const;
    std::vector<Bytes> StreamQueries() const;
    std::vector<std::uint16_t> SourcePorts() const;
    // When each datagram query came, in order.
    std::vector<std::chrono::steady_clock::time_point> ArrivalTimes() const;

private:
    void Serve();
    void ServeStream();

    std::vector<Script> scripts_;
    std::vector<StreamScript> streams_;
    int sockets_[3] = {-1, -1, -1};
    int listener_ = -1;
    std::vector<int> held_;               // connections kept open and silent
    std::vector<std::thread> tricklers_;  // connections written a byte at a time
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Bytes> queries_;
    std::vector<Bytes> streamQueries_;
    std::vector<std::uint16_t> ports_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
    std::thread thread_;
};

// The reply to each query, in order: A reply first, MX reply second, AAAA third.
Script Answer(std::vector<Bytes> records, std::uint8_t rcode = 0);
// The same reply with TC set, cut behind its first `keep` records.
Script Truncated(std::vector<Bytes> records, std::size_t keep);
// A message behind its two-byte length, as TCP carries it.
Bytes Framed(const Bytes& message);

}  // namespace querka::test
