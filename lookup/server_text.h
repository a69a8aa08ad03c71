// The server as the user writes it, in the window's NS Server field and as
// each SERVER of querka-cli: a transport, a host and a port, and for TLS the
// name to check the certificate against. Only the text is read here: a host
// name is resolved later, by the lookup.
//
//   ADDRESS  HOST  ADDRESS:PORT  [IPv6]:PORT  HOST:PORT
//   udp://SERVER[:PORT]  tcp://SERVER[:PORT]  tls://SERVER[:PORT][#NAME]
//
// A bare IPv6 address is an address, never an address and a port: anything
// with two colons or more is an IPv6 address, and one that does not parse
// is a host that the lookup refuses to resolve. Brackets are for a port
// alone: "[::1]" is such a host too.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/address.h"

namespace querka {

enum class TransportKind : std::uint8_t {
    Udp,  // UDP, with TCP when a reply is cut short
    Tcp,  // every query over TCP
    Tls,  // DNS over TLS
};

// What a server text says. The views point into the text that was read.
struct ServerChoice {
    TransportKind Kind = TransportKind::Udp;
    // The one given, else the transport's own (53, or 853 for TLS).
    std::uint16_t Port = 0;
    bool PortGiven = false;
    // The address or host name, without brackets.
    std::string_view Host;
    // Whether Host is an address (net::ParseAddress), and which.
    bool HostIsAddress = false;
    net::Address Address{};
    // For TLS, the name after "#"; empty when none was given.
    std::string_view AuthenticationName;
    // Whether the text gave a transport ("udp://" too): it wins over
    // querka-cli's --tcp.
    bool SchemeGiven = false;
    // Whether the text gave a transport ("udp://" too) or a port: the
    // lookup then names the server by the text as written.
    bool SchemeOrPortGiven = false;
};

// Why a server text was not taken.
enum class ServerTextError : std::uint8_t {
    None,
    Empty,              // nothing at all, or a scheme alone
    UnknownScheme,      // "xyz://"
    EmptyHost,          // ":53", "[]:53", "tls://#name"
    BadPort,            // not 1..65535 in decimal digits, or ":" with nothing behind
    UnclosedBracket,    // "[::1"
    NotIPv6InBrackets,  // "[192.0.2.1]:53", "[host]"
    AfterBracket,       // "[::1]x": only ":PORT" or "#NAME" may follow "]"
    NeedsBrackets,      // "2001:db8::1:53" that is no address: an IPv6 address with a port
    NameWithoutTls,     // "#NAME" without tls://
    EmptyName,          // "tls://192.0.2.1#"
    BadCharacter,       // a blank, "/", "@", "[", "]" or "#" inside the host or name
};

// Reads `text` (without the blanks around it: TrimBlanks first) into
// `choice`. Returns None, or the first fault found; what `choice` then holds is not to be used.
ServerTextError ParseServerText(std::string_view text, ServerChoice* choice);

// The text of an error, for the message box and stderr.
const char* ServerTextErrorText(ServerTextError error);

// "udp", "tcp" or "tls", as JSON and the status tooltip name it.
const char* TransportName(TransportKind transport);

}  // namespace querka
