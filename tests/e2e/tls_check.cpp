// Works the Windows TLS client (system/tls_win.cpp) alone against a DoT
// server, for scenario_tls.sh: connects, starts TLS as the arguments say,
// prints what the handshake found and, when it held, sends two queries in
// records of their own and reads both replies off the stream.
//
//   qk-tls-check.exe ADDRESS PORT QNAME [name=NAME] [ca=FILE] [pin=HEX]
//                    [insecure] [seconds=N]
//
// Output, one line each:
//   tls error=NAME version=TEXT verified=0|1 pin=-1|0|1 elapsed_ms=N
//   reply id=ID rcode=N answers=N       (twice, in the order they came)
// Exit code 0 when the handshake held and both replies came, 1 when TLS
// failed, 2 for a usage error, 3 when the connection or the replies failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dns/query.h"
#include "net/address.h"
#include "net/net.h"
#include "system/tls.h"

namespace {

using namespace querka;

const char* ErrorName(TlsError error) {
    switch (error) {
    case TlsError::None: return "None";
    case TlsError::UntrustedRoot: return "UntrustedRoot";
    case TlsError::NameMismatch: return "NameMismatch";
    case TlsError::Expired: return "Expired";
    case TlsError::PinMismatch: return "PinMismatch";
    case TlsError::NoCommonVersion: return "NoCommonVersion";
    case TlsError::NoTls12: return "NoTls12";
    case TlsError::Handshake: return "Handshake";
    case TlsError::TimedOut: return "TimedOut";
    case TlsError::Unavailable: return "Unavailable";
    case TlsError::BadCaFile: return "BadCaFile";
    }
    return "?";
}

bool ParseHexPin(const char* text, std::array<std::uint8_t, 32>* pin) {
    if (std::strlen(text) != 64) return false;
    for (std::size_t i = 0; i < 32; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end = nullptr;
        (*pin)[i] = static_cast<std::uint8_t>(std::strtoul(pair, &end, 16));
        if (end != pair + 2) return false;
    }
    return true;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Reads one framed message off the stream into `message`: false when the
// stream ends, fails or the deadline passes first.
bool ReadMessage(TlsSession* session, std::string* pending, std::string* message, net::Deadline deadline) {
    for (;;) {
        if (pending->size() >= 2) {
            const std::size_t length =
                (static_cast<std::uint8_t>((*pending)[0]) << 8) | static_cast<std::uint8_t>((*pending)[1]);
            if (pending->size() >= 2 + length) {
                *message = pending->substr(2, length);
                pending->erase(0, 2 + length);
                return true;
            }
        }
        std::uint8_t buffer[4096];
        const net::Transfer got = TlsRecv(session, buffer, sizeof buffer, deadline);
        if (got.Outcome != net::Outcome::Ok || got.Bytes == 0) return false;
        pending->append(reinterpret_cast<const char*>(buffer), got.Bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qk-tls-check ADDRESS PORT QNAME [name=NAME] [ca=FILE] [pin=HEX] [insecure]\n");
        return 2;
    }
    net::Address address;
    QueryName qname;
    if (!net::Startup() || !net::ParseAddress(argv[1], &address) || !EncodeQueryName(argv[3], qname)) return 2;
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    TlsSettings settings;
    settings.AuthenticationAddress = address;
    int seconds = 20;
    for (int i = 4; i < argc; ++i) {
        const char* a = argv[i];
        if (StartsWith(a, "name=")) {
            settings.AuthenticationName = a + 5;
        } else if (StartsWith(a, "ca=")) {
            settings.CaFile = a + 3;
        } else if (StartsWith(a, "pin=")) {
            if (!ParseHexPin(a + 4, &settings.Pin)) return 2;
            settings.HasPin = true;
        } else if (std::strcmp(a, "insecure") == 0) {
            settings.Insecure = true;
        } else if (StartsWith(a, "seconds=")) {
            seconds = std::atoi(a + 8);
        } else {
            return 2;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const net::Deadline deadline = start + std::chrono::seconds(seconds);
    const net::Socket socket = net::ConnectTcp(address, port, deadline);
    if (socket == net::kInvalidSocket) {
        std::printf("connect failed\n");
        return 3;
    }
    TlsReport report;
    TlsSession* session = TlsStart(socket, settings, deadline, &report);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("tls error=%s version=%s verified=%d pin=%d elapsed_ms=%lld\n", ErrorName(report.Error),
                report.Version[0] != 0 ? report.Version : "-", report.Verified ? 1 : 0, report.PinMatched,
                static_cast<long long>(elapsed));
    if (session == nullptr) {
        net::Close(socket);
        return 1;
    }

    // Two queries, each in a record of its own, sent back to back.
    const std::uint16_t ids[2] = {0x5101, 0x5102};
    const std::uint16_t types[2] = {6, 2};  // SOA, NS
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        QueryFrame frame;
        BuildQuery(qname, types[i], ids[i], frame);
        const auto framed = frame.Framed();
        ok = TlsSend(session, framed.data(), framed.size(), deadline) == net::Outcome::Ok;
    }
    std::string pending, message;
    for (int i = 0; i < 2 && ok; ++i) {
        ok = ReadMessage(session, &pending, &message, deadline) && message.size() >= 12;
        if (!ok) break;
        const auto byte = [&](std::size_t n) { return static_cast<unsigned>(static_cast<std::uint8_t>(message[n])); };
        std::printf("reply id=%04x rcode=%u answers=%u\n", (byte(0) << 8) | byte(1), byte(3) & 0x0F,
                    (byte(6) << 8) | byte(7));
    }
    std::fflush(stdout);
    TlsEnd(session);
    net::Close(socket);
    return ok ? 0 : 3;
}
