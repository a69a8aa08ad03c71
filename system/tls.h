// A TLS client over a connected TCP socket, for DNS over TLS: the system's
// own TLS (SChannel in tls_win.cpp, GnuTLS in tls_posix.cpp) and its own
// certificate checks, never ours. Every step ends at a net::Deadline, as the
// socket layer's do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/address.h"
#include "net/net.h"

namespace querka {

// What to check the server's certificate against, and how strictly.
struct TlsSettings {
    // The name the certificate must carry, also sent as SNI; empty when the
    // server was given by address alone.
    std::string AuthenticationName;
    // With an empty AuthenticationName: the address the certificate must
    // carry among its IP addresses (never sent as SNI).
    net::Address AuthenticationAddress{};
    // PEM roots that replace the system's trust store; empty for the system's.
    std::string CaFile;
    // The SHA-256 of the server's SubjectPublicKeyInfo, when HasPin. Alone,
    // the pin is the whole check; with CaFile, both must hold.
    std::array<std::uint8_t, 32> Pin{};
    bool HasPin = false;
    // Opportunistic: no check at all.
    bool Insecure = false;
};

// Why a TLS connection was not taken.
enum class TlsError : std::uint8_t {
    None,
    UntrustedRoot,    // the chain does not end at a trusted root (self-signed too)
    NameMismatch,     // neither the name nor the address is the certificate's
    Expired,          // a certificate of the chain is outside its validity dates
    PinMismatch,      // the server's key is not the pinned one
    NoCommonVersion,  // the server offers no TLS version of 1.2 or later
    NoTls12,          // this system cannot make TLS 1.2 connections
    Handshake,        // the handshake failed otherwise (not TLS, closed, reset)
    TimedOut,         // the deadline passed during the handshake
    Unavailable,      // no TLS on this system, or it could not be set up
    BadCaFile,        // the roots of CaFile could not be read (no file, no PEM certificate)
};

// What the handshake found, for the status report and JSON.
struct TlsReport {
    char Version[16] = {};  // "TLS 1.3", "TLS 1.2"; empty before a handshake
    bool Verified = false;  // the chain, the name and the dates were checked and held
    // -1 without a pin, 0 when the key did not match, 1 when it did.
    int PinMatched = -1;
    TlsError Error = TlsError::None;
};

struct TlsSession;

// Starts TLS on `socket` (connected TCP, non-blocking as net::ConnectTcp
// makes it) with ALPN "dot", TLS 1.2 at least, and checks the server as
// `settings` say. Returns the session, or null with report->Error saying why;
// the socket stays the caller's either way.
TlsSession* TlsStart(net::Socket socket, const TlsSettings& settings, net::Deadline deadline, TlsReport* report);
// Sends `length` bytes as one TLS record (a DNS message with its two length
// bytes: RFC 7766 8), all before `deadline`.
net::Outcome TlsSend(TlsSession* session, const std::uint8_t* data, std::size_t length, net::Deadline deadline);
// What has arrived, at most `capacity` bytes, once anything has: Ok with the
// bytes (0 when the peer has closed the stream), TimedOut, or Failed.
net::Transfer TlsRecv(TlsSession* session, std::uint8_t* buffer, std::size_t capacity, net::Deadline deadline);
// Ends the session (close_notify, without waiting) and frees it; null is fine.
void TlsEnd(TlsSession* session);

// The text of an error, for the message box and stderr.
const char* TlsErrorText(TlsError error);

}  // namespace querka
