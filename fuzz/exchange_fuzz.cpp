// The exchange: a whole lookup of q.test (A, MX, AAAA) through the worker,
// over its UDP socket and TCP completion, against a responder on the
// loopback whose datagrams and TCP streams come from the input. Runs inside
// run_isolated.sh's network namespace, where 127.53.0.2 port 53 is free.
//
// Input: chunks of [kind][length, 2 bytes high first][bytes]. Kind & 3:
//   0: the datagrams for the next query received start here (an empty
//      chunk: silence to it);
//   1: one more datagram for the same query;
//   2: what the next TCP connection is written, once its query was read;
//   3: passed over.
// Unless kind & 4, a message's ID (UDP: bytes 0-1, TCP: bytes 2-3) becomes
// that of the query it answers; each run of eight 0xCC bytes becomes the
// lookup's client cookie; so the input can answer or nearly answer.
//
// What must hold: each reply taken answers its query (the ID and question of
// a datagram sent, or of the query on a TCP connection, and a COOKIE that
// fits it); no query goes more than five times by the schedule and three
// more at once; every socket the lookup opened is closed; and no lookup
// outlasts its deadline of 100 ms by much (-timeout=1).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "dns/edns.h"
#include "dns/wire.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/text_panel.h"
#include "net/net.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kServer = "127.53.0.2";
constexpr std::size_t kMaxChunks = 64;
constexpr std::uint8_t kCookieMarker = 0xCC;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Chunk {
    Bytes bytes;
    bool raw = false;  // the ID as it stands
};

struct Script {
    std::vector<std::vector<Chunk>> datagrams;  // by query received
    std::vector<Chunk> streams;                 // by TCP connection
};

Script ReadScript(const std::uint8_t* data, std::size_t size) {
    Script script;
    std::size_t at = 0;
    for (std::size_t n = 0; n < kMaxChunks && size - at >= 3; ++n) {
        const std::uint8_t kind = data[at];
        const std::size_t length = std::min<std::size_t>(std::size_t{data[at + 1]} << 8 | data[at + 2], size - at - 3);
        Chunk chunk{Bytes(data + at + 3, data + at + 3 + length), (kind & 4) != 0};
        at += 3 + length;
        switch (kind & 3) {
        case 0: script.datagrams.emplace_back(); [[fallthrough]];
        case 1:
            if (script.datagrams.empty()) script.datagrams.emplace_back();
            if (!chunk.bytes.empty()) script.datagrams.back().push_back(std::move(chunk));
            break;
        case 2: script.streams.push_back(std::move(chunk)); break;
        default: break;
        }
    }
    return script;
}

// The client cookie of a query the program wrote: the 8 bytes behind the
// COOKIE option's code and length, as the OPT record behind its question
// holds it.
bool ClientCookieOf(const Bytes& query, querka::ClientCookie& cookie) {
    for (std::size_t i = querka::kHeaderSize; i + 4 + cookie.size() <= query.size(); ++i) {
        if (query[i] == 0 && query[i + 1] == querka::kOptionCookie && query[i + 2] == 0 &&
            (query[i + 3] == 8 || (query[i + 3] >= 16 && query[i + 3] <= 40)) && i + 4 + query[i + 3] == query.size()) {
            std::copy_n(query.begin() + static_cast<std::ptrdiff_t>(i + 4), cookie.size(), cookie.begin());
            return true;
        }
    }
    return false;
}

// `chunk` as it goes to the query `query`: its ID at `idAt` and the cookie
// markers put in.
Bytes Patched(const Chunk& chunk, const Bytes& query, std::size_t idAt, const querka::ClientCookie& cookie) {
    Bytes out = chunk.bytes;
    if (!chunk.raw && out.size() >= idAt + 2 && query.size() >= 2) {
        out[idAt] = query[0];
        out[idAt + 1] = query[1];
    }
    for (std::size_t i = 0; i + cookie.size() <= out.size(); ++i) {
        if (std::all_of(out.begin() + static_cast<std::ptrdiff_t>(i),
                        out.begin() + static_cast<std::ptrdiff_t>(i + cookie.size()),
                        [](std::uint8_t b) { return b == kCookieMarker; })) {
            std::copy(cookie.begin(), cookie.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
            i += cookie.size() - 1;
        }
    }
    return out;
}

int NonBlocking(int s) {
    if (s >= 0) fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    return s;
}

// The responder: port 53 of kServer, UDP and TCP, for the whole run; one
// script at a time, served on a thread of its own while one lookup runs.
class Responder {
public:
    Responder() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(querka::kDnsPort);
        inet_pton(AF_INET, kServer, &address.sin_addr);
        const auto* sa = reinterpret_cast<const sockaddr*>(&address);
        udp_ = NonBlocking(socket(AF_INET, SOCK_DGRAM, 0));
        listener_ = NonBlocking(socket(AF_INET, SOCK_STREAM, 0));
        const int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        Check(bind(udp_, sa, sizeof address) == 0 && bind(listener_, sa, sizeof address) == 0 &&
              listen(listener_, 8) == 0);
    }

    void Start(Script script) {
        script_ = std::move(script);
        streamQueries_.clear();
        stop_ = false;
        Drain();
        thread_ = std::thread([this] { Serve(); });
    }
    // The queries read from TCP connections, once the responder stopped.
    const std::vector<Bytes>& Stop() {
        stop_ = true;
        thread_.join();
        return streamQueries_;
    }

private:
    // What a lookup before left unread.
    void Drain() {
        std::uint8_t buffer[querka::kMaxMessageSize];
        while (recv(udp_, buffer, sizeof buffer, 0) >= 0) {
        }
        for (int s; (s = accept(listener_, nullptr, nullptr)) >= 0;) close(s);
    }

    void Serve() {
        std::size_t datagrams = 0;
        std::size_t streams = 0;
        querka::ClientCookie cookie{};
        while (!stop_) {
            pollfd fds[2] = {{udp_, POLLIN, 0}, {listener_, POLLIN, 0}};
            if (poll(fds, 2, 5) <= 0) continue;
            if ((fds[0].revents & POLLIN) != 0) {
                Bytes query(querka::kMaxMessageSize);
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n =
                    recvfrom(udp_, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0) continue;
                query.resize(static_cast<std::size_t>(n));
                ClientCookieOf(query, cookie);
                if (datagrams < script_.datagrams.size()) {
                    for (const Chunk& chunk : script_.datagrams[datagrams]) {
                        const Bytes reply = Patched(chunk, query, 0, cookie);
                        sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromSize);
                    }
                }
                ++datagrams;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                const int s = NonBlocking(accept(listener_, nullptr, nullptr));
                if (s < 0) continue;
                const Bytes query = ReadFramed(s);
                if (!query.empty()) {
                    streamQueries_.push_back(query);
                    ClientCookieOf(query, cookie);
                }
                if (streams < script_.streams.size()) {
                    const Bytes reply = Patched(script_.streams[streams], query, 2, cookie);
                    WriteAll(s, reply);
                }
                ++streams;
                close(s);
            }
        }
    }

    // The query on a connection, without its length; empty when none came.
    Bytes ReadFramed(int s) {
        Bytes framed;
        std::uint8_t buffer[1024];
        while (!stop_) {
            pollfd fd{s, POLLIN, 0};
            if (poll(&fd, 1, 5) <= 0) continue;
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            framed.insert(framed.end(), buffer, buffer + n);
            if (framed.size() >= 2 && framed.size() >= 2 + (std::size_t{framed[0]} << 8 | framed[1])) {
                return Bytes(framed.begin() + 2, framed.end());
            }
        }
        return {};
    }

    void WriteAll(int s, const Bytes& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size() && !stop_) {
            pollfd fd{s, POLLOUT, 0};
            if (poll(&fd, 1, 5) <= 0) continue;
            const ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int udp_ = -1;
    int listener_ = -1;
    Script script_;
    std::vector<Bytes> streamQueries_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The worker on the fuzzer's own thread.
bool RunHere(querka::LookupStateRecord& state, querka::ResultPanel& panel) {
    querka::LookupWorker(state, panel);
    return true;
}

// Whether `reply` answers one of `asked`, its COOKIE included.
bool AnswersOne(const std::vector<Bytes>& asked, const std::vector<std::uint8_t>& reply) {
    return std::any_of(asked.begin(), asked.end(), [&](const Bytes& query) {
        return querka::AnswersQuestion(query, reply) && querka::CookieFits(query, reply);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Responder* responder = new Responder;  // for the whole run
    static querka::LookupStateRecord* state = new querka::LookupStateRecord;

    responder->Start(ReadScript(data, size));
    querka::TextPanel panel;
    panel.DomainInput = "q.test";
    panel.ServerInput = kServer;
    querka::LookupOptions options;
    options.LookupDeadline = {0, 100000};
    options.StartWorker = RunHere;
    querka::LookupCommand(*state, panel, options);
    const std::vector<Bytes> streamQueries = responder->Stop();

    Check(!state->LookupInProgress.load());
    Check(querka::net::OpenSocketCount() == 0);
    for (const querka::QueryRecord& query : querka::PlannedQueries(*state)) {
        Check(query.ScheduledSends <= 5 && query.Sends <= query.ScheduledSends + 3);
        if (!querka::IsAnswered(query)) continue;
        if (query.Tcp) {
            Check(AnswersOne(streamQueries, query.Reply));
        } else {
            const auto sent = query.Query.Message();
            Check(AnswersOne({Bytes(sent.begin(), sent.end())}, query.Reply));
        }
    }
    return 0;
}
