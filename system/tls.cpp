// The TLS client's portable part: the words for each reason a connection
// was refused. The TLS itself is each system's (tls_win.cpp, tls_posix.cpp).
#include "system/tls.h"

namespace querka {

const char* TlsErrorText(TlsError error) {
    switch (error) {
    case TlsError::None: return "";
    case TlsError::UntrustedRoot: return "The server's certificate does not lead to a trusted root";
    case TlsError::NameMismatch: return "The server's certificate is not for the name or address checked";
    case TlsError::Expired: return "The server's certificate has expired or is not yet valid";
    case TlsError::PinMismatch: return "The server's key does not match the pin";
    case TlsError::NoCommonVersion: return "The server offers no TLS version of 1.2 or later";
    case TlsError::NoTls12: return "This Windows cannot make TLS 1.2 connections";
    case TlsError::Handshake: return "The TLS handshake with the server failed";
    case TlsError::TimedOut: return "The TLS handshake did not end in time";
    case TlsError::Unavailable: return "TLS could not be set up on this system";
    case TlsError::BadCaFile: return "The file of trusted roots could not be read";
    }
    return "";
}

}  // namespace querka
