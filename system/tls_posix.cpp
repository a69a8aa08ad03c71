// The TLS client outside Windows: GnuTLS, with the system's trust store (or
// the roots of TlsSettings::CaFile), its own chain, name and date checks and
// the pin, over the socket layer's waits so that every step ends at the
// caller's deadline.
#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <cerrno>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "system/tls.h"
#include "text/text.h"

namespace querka {

// The session, and the deadline of the step that is under way: the pull and
// push functions wait to it.
struct TlsSession {
    gnutls_session_t Session = nullptr;
    gnutls_certificate_credentials_t Credentials = nullptr;
    net::Socket Socket = net::kInvalidSocket;
    net::Deadline Deadline{};
    bool TimedOut = false;
};

namespace {

// TLS 1.3 and 1.2 alone: GnuTLS's defaults on Debian 12 still offer 1.0 and
// 1.1 (SSL 3.0 is in neither).
constexpr const char* kPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
constexpr char kAlpnDot[] = "dot";  // RFC 7858 3.2

// A pull or push that moved nothing. A wait that reached the step's deadline
// is EAGAIN to GnuTLS, which keeps the session sound for the next step (any
// other error spoils it for good); the step then ends as TimedOut.
ssize_t Unmoved(TlsSession* tls, net::Outcome outcome) {
    tls->TimedOut = outcome == net::Outcome::TimedOut;
    gnutls_transport_set_errno(tls->Session, tls->TimedOut ? EAGAIN : ECONNRESET);
    return -1;
}

ssize_t Pull(gnutls_transport_ptr_t pointer, void* buffer, std::size_t capacity) {
    auto* tls = static_cast<TlsSession*>(pointer);
    const net::Transfer got = net::Recv(tls->Socket, buffer, capacity, tls->Deadline);
    if (got.Outcome == net::Outcome::Ok) return static_cast<ssize_t>(got.Bytes);
    return Unmoved(tls, got.Outcome);
}

ssize_t Push(gnutls_transport_ptr_t pointer, const void* data, std::size_t length) {
    auto* tls = static_cast<TlsSession*>(pointer);
    const net::Outcome sent = net::SendAll(tls->Socket, data, length, tls->Deadline);
    if (sent == net::Outcome::Ok) return static_cast<ssize_t>(length);
    return Unmoved(tls, sent);
}

// Whether anything is there to read within `milliseconds`, and never past
// the step's deadline: 1, 0 or -1, as GnuTLS asks.
int PullTimeout(gnutls_transport_ptr_t pointer, unsigned int milliseconds) {
    auto* tls = static_cast<TlsSession*>(pointer);
    net::Deadline until = tls->Deadline;
    if (milliseconds != GNUTLS_INDEFINITE_TIMEOUT) {
        until = std::min(until, net::Deadline::clock::now() + std::chrono::milliseconds(milliseconds));
    }
    switch (net::WaitReadable(tls->Socket, until)) {
    case net::Outcome::Ok: return 1;
    case net::Outcome::TimedOut: tls->TimedOut = net::Deadline::clock::now() >= tls->Deadline; return 0;
    case net::Outcome::Failed: return -1;
    }
    return -1;
}

void FreeSession(TlsSession* tls) {
    if (tls->Session != nullptr) gnutls_deinit(tls->Session);
    if (tls->Credentials != nullptr) gnutls_certificate_free_credentials(tls->Credentials);
    delete tls;
}

// The most a file of roots may hold: Debian's whole bundle is some 200 KiB.
constexpr long kMaxCaFileBytes = 4L << 20;

// The bytes of `path`, at most kMaxCaFileBytes; false when it cannot be read
// or is larger.
bool ReadCaFile(const std::string& path, std::vector<unsigned char>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->resize(static_cast<std::size_t>(kMaxCaFileBytes) + 1);
    const std::size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool ok = std::ferror(file) == 0 && got <= static_cast<std::size_t>(kMaxCaFileBytes);
    std::fclose(file);
    bytes->resize(got);
    return ok;
}

// The roots to check against: CaFile's in place of the system's. The file
// is read here, so that GnuTLS never takes its name for a PKCS#11 URL.
TlsError LoadRoots(const TlsSettings& settings, gnutls_certificate_credentials_t credentials) {
    if (!settings.CaFile.empty()) {
        std::vector<unsigned char> pem;
        if (!ReadCaFile(settings.CaFile, &pem)) return TlsError::BadCaFile;
        const gnutls_datum_t data{pem.data(), static_cast<unsigned int>(pem.size())};
        const int loaded = gnutls_certificate_set_x509_trust_mem(credentials, &data, GNUTLS_X509_FMT_PEM);
        return loaded > 0 ? TlsError::None : TlsError::BadCaFile;
    }
    // No roots at all leaves every chain untrusted, which the check says.
    gnutls_certificate_set_x509_system_trust(credentials);
    return TlsError::None;
}

// Why the handshake failed, from GnuTLS's code.
TlsError HandshakeError(const TlsSession& tls, int code) {
    if (tls.TimedOut) return TlsError::TimedOut;
    if (code == GNUTLS_E_UNSUPPORTED_VERSION_PACKET) return TlsError::NoCommonVersion;
    if (code == GNUTLS_E_FATAL_ALERT_RECEIVED && gnutls_alert_get(tls.Session) == GNUTLS_A_PROTOCOL_VERSION) {
        return TlsError::NoCommonVersion;
    }
    return TlsError::Handshake;
}

// The chain to a root, the name or address, the dates: the first fault, in
// that order of weight.
TlsError ChainError(unsigned int status) {
    if (status == 0) return TlsError::None;
    constexpr unsigned int kUntrusted = GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA | GNUTLS_CERT_REVOKED |
                                        GNUTLS_CERT_INSECURE_ALGORITHM | GNUTLS_CERT_SIGNATURE_FAILURE |
                                        GNUTLS_CERT_SIGNER_CONSTRAINTS_FAILURE;
    if ((status & kUntrusted) != 0) return TlsError::UntrustedRoot;
    if ((status & (GNUTLS_CERT_EXPIRED | GNUTLS_CERT_NOT_ACTIVATED)) != 0) return TlsError::Expired;
    if ((status & GNUTLS_CERT_UNEXPECTED_OWNER) != 0) return TlsError::NameMismatch;
    return TlsError::UntrustedRoot;
}

TlsError CheckChain(const TlsSession& tls, const TlsSettings& settings) {
    gnutls_typed_vdata_st data{};
    std::size_t addressBytes = settings.AuthenticationAddress.Family == net::AddressFamily::IPv4 ? 4 : 16;
    if (!settings.AuthenticationName.empty()) {
        data.type = GNUTLS_DT_DNS_HOSTNAME;
        data.data = reinterpret_cast<unsigned char*>(const_cast<char*>(settings.AuthenticationName.c_str()));
    } else {
        data.type = GNUTLS_DT_IP_ADDRESS;
        data.data = const_cast<unsigned char*>(settings.AuthenticationAddress.Bytes.data());
        data.size = static_cast<unsigned int>(addressBytes);
    }
    unsigned int status = 0;
    if (gnutls_certificate_verify_peers(tls.Session, &data, 1, &status) < 0) return TlsError::UntrustedRoot;
    return ChainError(status);
}

// Whether the server's key is the pinned one: the SHA-256 of the
// SubjectPublicKeyInfo of its own certificate, the first it sent.
bool PinMatches(const TlsSession& tls, const TlsSettings& settings) {
    unsigned int count = 0;
    const gnutls_datum_t* chain = gnutls_certificate_get_peers(tls.Session, &count);
    if (chain == nullptr || count == 0) return false;
    gnutls_pubkey_t key = nullptr;
    if (gnutls_pubkey_init(&key) < 0) return false;
    gnutls_datum_t info{};
    bool matched = false;
    if (gnutls_pubkey_import_x509_raw(key, &chain[0], GNUTLS_X509_FMT_DER, 0) >= 0 &&
        gnutls_pubkey_export2(key, GNUTLS_X509_FMT_DER, &info) >= 0) {
        std::array<std::uint8_t, 32> digest{};
        matched =
            gnutls_hash_fast(GNUTLS_DIG_SHA256, info.data, info.size, digest.data()) >= 0 && digest == settings.Pin;
        gnutls_free(info.data);
    }
    gnutls_pubkey_deinit(key);
    return matched;
}

const char* VersionText(gnutls_protocol_t version) {
    switch (version) {
    case GNUTLS_TLS1_3: return "TLS 1.3";
    case GNUTLS_TLS1_2: return "TLS 1.2";
    default: return "TLS";
    }
}

// The checks once the handshake has ended, before any query is sent.
TlsError CheckServer(const TlsSession& tls, const TlsSettings& settings, TlsReport* report) {
    if (settings.Insecure) return TlsError::None;
    if (settings.HasPin) {
        const bool matched = PinMatches(tls, settings);
        report->PinMatched = matched ? 1 : 0;
        if (!matched) return TlsError::PinMismatch;
        // Alone, the pin is the whole check.
        if (settings.CaFile.empty()) return TlsError::None;
    }
    const TlsError chain = CheckChain(tls, settings);
    report->Verified = chain == TlsError::None;
    return chain;
}

// Sets up the session's credentials, priorities, SNI, ALPN and transport.
TlsError SetUp(TlsSession* tls, const TlsSettings& settings) {
    if (gnutls_certificate_allocate_credentials(&tls->Credentials) < 0) return TlsError::Unavailable;
    if (!settings.Insecure && !(settings.HasPin && settings.CaFile.empty())) {
        const TlsError roots = LoadRoots(settings, tls->Credentials);
        if (roots != TlsError::None) return roots;
    }
    if (gnutls_init(&tls->Session, GNUTLS_CLIENT) < 0) return TlsError::Unavailable;
    if (gnutls_priority_set_direct(tls->Session, kPriorities, nullptr) < 0 ||
        gnutls_credentials_set(tls->Session, GNUTLS_CRD_CERTIFICATE, tls->Credentials) < 0) {
        return TlsError::Unavailable;
    }
    // SNI carries a name, never an address (RFC 6066 3).
    if (!settings.AuthenticationName.empty() &&
        gnutls_server_name_set(tls->Session, GNUTLS_NAME_DNS, settings.AuthenticationName.data(),
                               settings.AuthenticationName.size()) < 0) {
        return TlsError::Unavailable;
    }
    gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(kAlpnDot)), sizeof kAlpnDot - 1};
    if (gnutls_alpn_set_protocols(tls->Session, &alpn, 1, 0) < 0) return TlsError::Unavailable;
    gnutls_transport_set_ptr(tls->Session, tls);
    gnutls_transport_set_pull_function(tls->Session, Pull);
    gnutls_transport_set_push_function(tls->Session, Push);
    gnutls_transport_set_pull_timeout_function(tls->Session, PullTimeout);
    // The caller's deadline is the one limit.
    gnutls_handshake_set_timeout(tls->Session, GNUTLS_INDEFINITE_TIMEOUT);
    return TlsError::None;
}

// Whether GnuTLS only asks for the step to be made again.
bool TryAgain(long code) { return code == GNUTLS_E_AGAIN || code == GNUTLS_E_INTERRUPTED; }

}  // namespace

TlsSession* TlsStart(net::Socket socket, const TlsSettings& settings, net::Deadline deadline, TlsReport* report) {
    *report = TlsReport{};
    // Once for the process, under GnuTLS's own lock; the static querka-cli
    // keeps GnuTLS from starting before it is needed (gnutls_static.cpp).
    if (gnutls_global_init() < 0) {
        report->Error = TlsError::Unavailable;
        return nullptr;
    }
    auto* tls = new (std::nothrow) TlsSession;
    if (tls == nullptr) {
        report->Error = TlsError::Unavailable;
        return nullptr;
    }
    tls->Socket = socket;
    tls->Deadline = deadline;
    TlsError error = SetUp(tls, settings);
    if (error == TlsError::None) {
        int code = 0;
        do {
            code = gnutls_handshake(tls->Session);
        } while (code < 0 && gnutls_error_is_fatal(code) == 0 && !tls->TimedOut &&
                 net::Deadline::clock::now() < deadline);
        if (code < 0) {
            error = code == GNUTLS_E_AGAIN || tls->TimedOut ? TlsError::TimedOut : HandshakeError(*tls, code);
        } else {
            CopyBounded(VersionText(gnutls_protocol_get_version(tls->Session)), report->Version,
                        sizeof report->Version);
            error = CheckServer(*tls, settings, report);
        }
    }
    report->Error = error;
    if (error == TlsError::None) return tls;
    FreeSession(tls);
    return nullptr;
}

net::Outcome TlsSend(TlsSession* session, const std::uint8_t* data, std::size_t length, net::Deadline deadline) {
    session->Deadline = deadline;
    session->TimedOut = false;
    // One call, one record: a message of up to 16 KiB with its length bytes
    // goes out as a record of its own.
    std::size_t sent = 0;
    while (sent < length) {
        const ssize_t n = gnutls_record_send(session->Session, data + sent, length - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (!TryAgain(n) || session->TimedOut || net::Deadline::clock::now() >= deadline) {
            return session->TimedOut || TryAgain(n) ? net::Outcome::TimedOut : net::Outcome::Failed;
        }
    }
    return net::Outcome::Ok;
}

net::Transfer TlsRecv(TlsSession* session, std::uint8_t* buffer, std::size_t capacity, net::Deadline deadline) {
    session->Deadline = deadline;
    session->TimedOut = false;
    for (;;) {
        const ssize_t n = gnutls_record_recv(session->Session, buffer, capacity);
        if (n >= 0) return {net::Outcome::Ok, static_cast<std::size_t>(n)};
        // A close without close_notify is still the end of the stream.
        if (n == GNUTLS_E_PREMATURE_TERMINATION) return {net::Outcome::Ok, 0};
        if (session->TimedOut || (TryAgain(n) && net::Deadline::clock::now() >= deadline)) {
            return {net::Outcome::TimedOut, 0};
        }
        // A renegotiation the server asks for is declined by not answering it.
        if (!TryAgain(n) && n != GNUTLS_E_REHANDSHAKE) return {net::Outcome::Failed, 0};
    }
}

void TlsEnd(TlsSession* session) {
    if (session == nullptr) return;
    // close_notify, without waiting for the server's.
    session->Deadline = net::Deadline::clock::now();
    gnutls_bye(session->Session, GNUTLS_SHUT_WR);
    FreeSession(session);
}

}  // namespace querka
