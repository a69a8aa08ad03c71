// The test name server (NSD, one for the whole run), the scripted responder
// and the helpers of the integration tests.
#include "test_support.h"

#include <algorithm>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace querka::test {

namespace {

using Clock = std::chrono::steady_clock;

// The address must be dotted IPv4 text, since inet_pton resolves no host names. The port is given
// in host order and swapped here.
sockaddr_in Ipv4(const char* address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    return sa;
}

// Port 0 lets the kernel pick a free one. The caller owns the descriptor; -1 means that nothing is
// left open.
int BoundUdp(const char* address, std::uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    const sockaddr_in sa = Ipv4(address, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// True once the server at address:port (NSD, or BIND's plain DNS) answers a
// query for the zone's SOA.
bool NsdAnswers(const char* address, std::uint16_t port = 53) {
    int s = BoundUdp("127.0.0.1", 0);
    if (s < 0) return false;
    const Bytes soa = Cat({Header(0x1234, 0), Question("querka.test", rr::SOA)});
    const sockaddr_in to = Ipv4(address, port);
    sendto(s, soa.data(), soa.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd pfd{s, POLLIN, 0};
    std::uint8_t reply[512];
    bool answered = poll(&pfd, 1, 100) == 1 && recv(s, reply, sizeof reply, 0) >= 12 && reply[0] == 0x12 &&
                    reply[1] == 0x34 && (reply[3] & 0x0F) == 0;
    close(s);
    return answered;
}

// NSD on port 53 of kNsdAddress and of its IPv6 addresses, with the zones of
// tests/data, for the whole run.
class NsdEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // kNsdAddress must come first: NsdServer probes only the first address of the list, and
        // the probe speaks IPv4.
        const std::string addresses =
            std::string(kNsdAddress) + "," + kNsdLoopback6 + "," + kNsdUniqueLocal + "," + kNsdLinkLocal;
        nsd_ = std::make_unique<NsdServer>(addresses);
        // A fatal failure here makes GoogleTest skip the tests instead of running them without a
        // name server.
        ASSERT_TRUE(nsd_->Ready());
    }
    void TearDown() override { nsd_.reset(); }

private:
    std::unique_ptr<NsdServer> nsd_;
};

// Runs during static initialization, thus before RUN_ALL_TESTS, as registration requires.
// GoogleTest owns the object and deletes it.
testing::Environment* const Nsd = testing::AddGlobalTestEnvironment(new NsdEnvironment);

}  // namespace

// Started by the script that the end-to-end tests use too, its files in a
// folder of its own; stopped when the object goes, also after failures, and
// with the test program if that dies.
NsdServer::NsdServer(const std::string& addresses, const std::string& zones) {
    // A writable array, because mkdtemp replaces the X's in place. If it fails, folder_ stays
    // empty and the destructor has nothing to remove.
    char folder[] = "/tmp/querka-nsd-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "cannot make NSD's folder";
        return;
    }
    folder_ = folder;
    pid_ = fork();
    if (pid_ == 0) {
        // The setting survives exec, so it holds for the shell and then for NSD.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (!zones.empty()) setenv("QUERKA_ZONES", zones.c_str(), 1);
        // The script ends by running NSD in its place: pid_ is NSD's.
        execl("/bin/sh", "sh", QK_NSD_SCRIPT, addresses.c_str(), folder, QK_NSD, static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the test program; the parent's waitpid then sees the child's end.
        _exit(127);
    }
    const std::string first = addresses.substr(0, addresses.find(','));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Needs no sleep of its own, as an unanswered probe already waits 100 ms. A failed fork skips
    // the loop and leaves ready_ false.
    while (pid_ > 0 && !NsdAnswers(first.c_str())) {
        int status = 0;
        // With WNOHANG, 0 means that the child still runs. Any other result means there is no
        // child left to stop, so pid_ becomes -1 to keep the destructor from signalling a process
        // number that may be reused.
        if (waitpid(pid_, &status, WNOHANG) != 0) {
            ADD_FAILURE() << "NSD ended; see " << folder_ << "/nsd.log";
            pid_ = -1;
            return;
        }
        // pid_ is kept here, so the destructor still stops the silent server.
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "NSD does not answer; see " << folder_ << "/nsd.log";
            return;
        }
    }
    ready_ = pid_ > 0;
}

NsdServer::~NsdServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits for the real end, so that the folder is not removed under a running server and no
        // zombie remains.
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

namespace {

// Whether a TCP connection to address:port is taken.
bool Accepts(const char* address, std::uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    const sockaddr_in to = Ipv4(address, port);
    const bool taken = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    close(s);
    return taken;
}

// BIND, stopped when the run ends (or dies).
class DotServer {
public:
    DotServer() {
        char folder[] = "/tmp/querka-dot-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The script ends by running BIND in its place: pid_ is BIND's.
            execl("/bin/sh", "sh", QK_BIND_DOT_SCRIPT, folder, QK_NAMED, static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // It has loaded the zone once its plain DNS answers from it.
        while (pid_ > 0 && !(Accepts(kDotGood, kDotPort) && NsdAnswers(kDotPlain, kDotPort))) {
            if (waitpid(pid_, nullptr, WNOHANG) != 0 || Clock::now() > deadline) {
                ADD_FAILURE() << "BIND does not listen; see " << folder_ << "/named.log";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ready_ = pid_ > 0;
    }
    ~DotServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    DotServer(const DotServer&) = delete;
    DotServer& operator=(const DotServer&) = delete;

    const std::string* Folder() const { return ready_ ? &folder_ : nullptr; }

private:
    int pid_ = -1;
    std::string folder_;
    bool ready_ = false;
};

}  // namespace

const std::string* DotServerFolder() {
    static DotServer server;
    const std::string* folder = server.Folder();
    if (folder == nullptr) ADD_FAILURE() << "no DNS-over-TLS server";
    return folder;
}

std::array<std::uint8_t, 32> KeyPin(const std::string& key) {
    std::array<std::uint8_t, 32> pin{};
    const std::string* folder = DotServerFolder();
    if (folder == nullptr) return pin;
    const std::string command =
        "openssl pkey -in '" + *folder + "/" + key + "' -pubout -outform DER | openssl dgst -sha256 -binary";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr || fread(pin.data(), 1, pin.size(), pipe) != pin.size()) ADD_FAILURE() << "no pin of " << key;
    if (pipe != nullptr) pclose(pipe);
    return pin;
}

DotResponder::DotResponder(const std::string& mode, std::uint16_t port) {
    const std::string* folder = DotServerFolder();
    int pipeEnds[2];
    if (folder == nullptr || pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        const std::string portText = std::to_string(port);
        execlp("python3", "python3", QK_DOT_RESPONDER, folder->c_str(), kDotScriptedAddress, portText.c_str(),
               mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    ready_ = pid_ > 0 && Line() == "ready";
    if (!ready_) ADD_FAILURE() << "the scripted DNS-over-TLS server did not start";
}

DotResponder::~DotResponder() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

std::string DotResponder::Line(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{output_, POLLIN, 0};
        char chunk[256];
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) != 1) return {};
        const ssize_t n = read(output_, chunk, sizeof chunk);
        if (n <= 0) return {};
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool WaitForEnd(const LookupStateRecord& state) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The acquire load makes what the worker wrote before a releasing store of false visible to
    // the caller once this returns true.
    while (state.LookupInProgress.load(std::memory_order_acquire)) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RunLookup(LookupStateRecord& state, TextPanel& panel, const std::string& domain, const std::string& server,
               TimeLimit limit) {
    RunLookup(state, panel, domain, server, {limit, StartWorkerThread, {}});
}

void RunLookup(LookupStateRecord& state, TextPanel& panel, const std::string& domain, const std::string& server,
               const LookupOptions& options) {
    panel.DomainInput = domain;
    panel.ServerInput = server;
    LookupCommand(state, panel, options);
    // On a timeout this leaves only the helper, not the calling test, and skips the socket check,
    // which means something only after the worker has ended.
    ASSERT_TRUE(WaitForEnd(state)) << "the lookup did not end";
    EXPECT_EQ(net::OpenSocketCount(), 0) << "the worker left its socket open";
}

testing::AssertionResult ResultsFrom(const std::string& status, const std::string& server) {
    const std::string head = "Results From " + server + " in ";
    const std::string tail = " ms";
    if (status.size() > head.size() + tail.size() && status.compare(0, head.size(), head) == 0 &&
        status.compare(status.size() - tail.size(), tail.size(), tail) == 0) {
        const std::string ms = status.substr(head.size(), status.size() - head.size() - tail.size());
        if (ms.find_first_not_of("0123456789") == std::string::npos) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "status \"" << status << "\" is not \"" << head << "N" << tail << "\"";
}

Script Answer(std::vector<Bytes> records, std::uint8_t rcode) {
    return [records, rcode](const Bytes& query) { return std::vector<Datagram>{{Reply(query, records, rcode)}}; };
}

// Answers with the first keep records only; keep must not exceed the number of records.
Script Truncated(std::vector<Bytes> records, std::size_t keep) {
    return [records, keep](const Bytes& query) {
        Bytes reply = Reply(query, std::vector<Bytes>(records.begin(), records.begin() + keep));
        reply[2] |= 0x02;  // TC
        return std::vector<Datagram>{{reply}};
    };
}

Bytes Framed(const Bytes& message) { return Cat({U16(static_cast<std::uint32_t>(message.size())), message}); }

ScriptedServer::ScriptedServer(std::vector<Script> scripts, std::vector<StreamScript> streams, std::uint16_t port)
    : scripts_(std::move(scripts)), streams_(std::move(streams)) {
    sockets_[0] = BoundUdp(kScriptedAddress, port);
    sockets_[1] = BoundUdp(kScriptedAddress, 5353);
    sockets_[2] = BoundUdp("127.53.0.3", 53);
    ready_ = sockets_[0] >= 0 && sockets_[1] >= 0 && sockets_[2] >= 0;
    if (!streams_.empty()) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;  // the port of the last server may still be in TIME_WAIT
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in sa = Ipv4(kScriptedAddress, port);
        ready_ = ready_ && listener_ >= 0 && bind(listener_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 &&
                 listen(listener_, 4) == 0;
    }
    if (ready_) thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    // Serve's thread must end first, because it adds to tricklers_ and held_. The descriptors are
    // closed only when no thread uses them any more.
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : tricklers_) t.join();
    for (int s : sockets_) {
        if (s >= 0) close(s);
    }
    for (int s : held_) close(s);
    if (listener_ >= 0) close(listener_);
}

std::vector<Bytes> ScriptedServer::StreamQueries() const {
    std::lock_guard lock(mutex_);
    return streamQueries_;
}

// One TCP connection: its query (length field, then the message), read
// within a second, and the script's answer.
void ScriptedServer::ServeStream() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    // TCP may deliver the bytes in pieces, hence the loop. The second applies to each wait, and
    // Serve's thread handles no datagrams meanwhile.
    auto readExactly = [connection](std::uint8_t* out, std::size_t length) {
        while (length > 0) {
            pollfd pfd{connection, POLLIN, 0};
            if (poll(&pfd, 1, 1000) != 1) return false;
            ssize_t n = recv(connection, out, length, 0);
            if (n <= 0) return false;
            out += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    };
    std::uint8_t prefix[2];
    Bytes query;
    if (readExactly(prefix, 2)) {
        // The length comes high byte first: 0x01 0x2C gives 300. A query cut short is recorded as
        // empty, but still uses up its script.
        query.resize(std::size_t{prefix[0]} << 8 | prefix[1]);
        if (!readExactly(query.data(), query.size())) query.clear();
    }
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        index = streamQueries_.size();
        streamQueries_.push_back(query);
    }
    std::optional<StreamReply> answer;
    if (index < streams_.size()) answer = streams_[index](query);
    if (!answer) {
        // Without an answer the connection stays open and silent until the destructor, so the
        // client has to run into its own time limit.
        held_.push_back(connection);
        return;
    }
    if (answer->pace.count() == 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; SIGPIPE would end the
        // whole test program.
        send(connection, answer->bytes.data(), answer->bytes.size(), MSG_NOSIGNAL);
        close(connection);
        return;
    }
    // On a thread of its own, so that the datagrams are served meanwhile; it
    // ends when the bytes do, when the peer has gone, or with the server.
    tricklers_.emplace_back([this, connection, reply = *answer] {
        for (std::uint8_t byte : reply.bytes) {
            // stop_ is checked before each byte, so the destructor waits for about one pace at
            // most, not for the rest of the reply.
            if (stop_ || send(connection, &byte, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(reply.pace);
        }
        close(connection);
    });
}

std::vector<Bytes> ScriptedServer::Queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

// Entry n belongs to entry n of Queries and ArrivalTimes, as Serve adds all three under one lock.
std::vector<std::uint16_t> ScriptedServer::SourcePorts() const {
    std::lock_guard lock(mutex_);
    return ports_;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedServer::ArrivalTimes() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
}

void ScriptedServer::Serve() {
    using Clock = std::chrono::steady_clock;
    // Datagrams waiting for their time, so that a delayed one holds up no
    // other query's answer: replies may go out in another order than the
    // queries came.
    struct Pending {
        Clock::time_point due;
        Datagram datagram;
        sockaddr_in to;
    };
    std::vector<Pending> pending;
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        // Stable, so that datagrams due at the same time keep the order in which the script gave
        // them.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
        while (!pending.empty() && pending.front().due <= now) {
            const Pending& p = pending.front();
            sendto(sockets_[static_cast<int>(p.datagram.from)], p.datagram.bytes.data(), p.datagram.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
            pending.erase(pending.begin());
        }
        // The cap of 20 ms lets the loop notice stop_ soon even when nothing arrives. A datagram
        // due in 7.4 ms shortens the wait to 7 ms, one due in 250 ms leaves it at 20.
        int timeout = 20;
        if (!pending.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - now);
            timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 20));
        }
        pollfd pfd[2] = {{sockets_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (poll(pfd, listener_ >= 0 ? 2 : 1, timeout) < 1) continue;
        if ((pfd[1].revents & POLLIN) != 0) ServeStream();
        if ((pfd[0].revents & POLLIN) == 0) continue;
        std::uint8_t buffer[1024];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(sockets_[0], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        // Taken before the script runs, so that delays count from the arrival and not from the end
        // of the script.
        const Clock::time_point arrived = Clock::now();
        Bytes query(buffer, buffer + n);
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            index = queries_.size();
            queries_.push_back(query);
            ports_.push_back(ntohs(from.sin_port));
            arrivals_.push_back(arrived);
        }
        std::vector<Datagram> datagrams;
        // The nth query gets the nth script, whatever its type. Beyond the scripts, AAAA queries
        // get a reply without records and others get none.
        if (index < scripts_.size()) {
            datagrams = scripts_[index](query);
        } else if (QueryType(query) == rr::AAAA) {
            datagrams.push_back({Reply(query, {})});
        }
        Clock::time_point due = arrived;
        for (Datagram& d : datagrams) {
            // Delays add up: 10, 0 and 30 ms make the datagrams due 10, 10 and 40 ms after the
            // arrival.
            due += d.delay;
            pending.push_back({due, std::move(d), from});
        }
    }
}

}  // namespace querka::test
