// The server text: a transport, a host and a port, and for TLS a name.
#include "lookup/server_text.h"

#include <algorithm>
#include <iterator>

#include "dns/wire.h"
#include "text/text.h"

namespace querka {

namespace {

constexpr std::string_view kSchemeEnd = "://";

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has, and
// would run past the end of a shorter `b`.
bool SameAsciiText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
}

// The transport that `scheme` names, case aside; false for none.
bool ReadScheme(std::string_view scheme, TransportKind* transport) {
    // A transport can be typed as a scheme only if it stands in this table; its spelling comes
    // from TransportName, so reading and showing use the same words.
    constexpr TransportKind kTransports[] = {TransportKind::Udp, TransportKind::Tcp, TransportKind::Tls};
    const auto* named = std::ranges::find_if(kTransports, [scheme](TransportKind one) {
        return SameAsciiText(scheme, TransportName(one));
    });
    // With no match `*transport` keeps its value, as `*port` does when ReadPort fails.
    if (named == std::end(kTransports)) return false;
    *transport = *named;
    return true;
}

// 1..65535 in decimal digits; leading zeros are fine, the digits are bounded
// by the value.
bool ReadPort(std::string_view text, std::uint16_t* port) {
    if (text.empty()) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value is at most 65535 before it is multiplied and
        // cannot overflow, however many digits follow. "65536" goes from 6553 to 65536 and is
        // refused, while "00053" gives 53.
        if (value > 65535) return false;
    }
    if (value == 0) return false;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

// What never stands in a host or a name: the text around them uses it, or
// it marks a form the program does not take (a path, a user).
bool HasBadCharacter(std::string_view text) { return text.find_first_of(" \t/@[]#") != std::string_view::npos; }

// Splits `rest` (the text behind the scheme and before "#") into the host
// and the port text; `portText` stays empty when no port was given, and
// `portGiven` says whether a ":" stood there.
ServerTextError SplitHostAndPort(std::string_view rest, ServerChoice* choice, std::string_view* portText,
                                 bool* portGiven) {
    *portGiven = false;
    // A leading bracket means an IPv6 address, with or without a port. Without one the host keeps
    // its brackets and HostIsAddress stays false, so the caller still has to resolve it.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return ServerTextError::UnclosedBracket;
        const std::string_view after = rest.substr(close + 1);
        if (after.empty()) {
            // No port: a host as typed, which no resolver is asked about.
            choice->Host = rest;
            return ServerTextError::None;
        }
        if (after.front() != ':') return ServerTextError::AfterBracket;
        // In "[2001:db8::1]:853" the closing bracket is at index 12, so the 11 characters from
        // index 1 are the host and "853" is the port text.
        choice->Host = rest.substr(1, close - 1);
        if (choice->Host.empty()) return ServerTextError::EmptyHost;
        if (!net::ParseAddress(choice->Host, &choice->Address) || choice->Address.Family != net::AddressFamily::IPv6) {
            return ServerTextError::NotIPv6InBrackets;
        }
        choice->HostIsAddress = true;
        *portGiven = true;
        *portText = after.substr(1);
        return ServerTextError::None;
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ':'));
    // Two colons or more cannot be HOST:PORT, so the whole text is taken as an IPv6 address
    // without a port.
    if (colons >= 2) {
        choice->Host = rest;
        choice->HostIsAddress = net::ParseAddress(rest, &choice->Address);
        // An address, a colon and digits: a port that wanted brackets.
        const std::size_t last = rest.rfind(':');
        net::Address before;
        std::uint16_t port = 0;
        // Only a text that is no address as a whole gets here. "2001:db8::1:53" is a valid address
        // ending in the group 53 and passes, whereas "2001:db8:0:0:0:0:0:1:53" has nine groups,
        // and its first eight are an address, so brackets are asked for. `before` and `port` serve
        // the test alone and are then dropped.
        if (!choice->HostIsAddress && net::ParseAddress(rest.substr(0, last), &before) &&
            ReadPort(rest.substr(last + 1), &port)) {
            return ServerTextError::NeedsBrackets;
        }
        // Comes after the bracket test so that the more exact error wins. A text that passes
        // without being an address is returned with HostIsAddress false.
        if (HasBadCharacter(rest)) return ServerTextError::BadCharacter;
        return ServerTextError::None;
    }
    const std::size_t colon = rest.find(':');
    // With no colon, find gives npos and substr takes the whole text. ":53" leaves an empty host,
    // which is refused below.
    choice->Host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
        *portGiven = true;
        *portText = rest.substr(colon + 1);
    }
    if (choice->Host.empty()) return ServerTextError::EmptyHost;
    if (HasBadCharacter(choice->Host)) return ServerTextError::BadCharacter;
    choice->HostIsAddress = net::ParseAddress(choice->Host, &choice->Address);
    return ServerTextError::None;
}

}  // namespace

const char* TransportName(TransportKind transport) {
    switch (transport) {
    case TransportKind::Udp: return "udp";
    case TransportKind::Tcp: return "tcp";
    case TransportKind::Tls: return "tls";
    }
    // Reached only by a value outside the enumeration.
    return "udp";
}

ServerTextError ParseServerText(std::string_view text, ServerChoice* choice) {
    *choice = ServerChoice{};
    if (text.empty()) return ServerTextError::Empty;
    std::string_view rest = text;
    const std::size_t schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd != std::string_view::npos) {
        if (!ReadScheme(text.substr(0, schemeEnd), &choice->Kind)) return ServerTextError::UnknownScheme;
        rest = text.substr(schemeEnd + kSchemeEnd.size());
        choice->SchemeGiven = true;
        choice->SchemeOrPortGiven = true;
    }
    // The name is cut off before the host and port are split, or it would end up in the port text.
    // The first "#" counts; a second one falls into the name and is refused as a bad character.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        // Relies on Kind, so the scheme has to be read before this.
        if (choice->Kind != TransportKind::Tls) return ServerTextError::NameWithoutTls;
        choice->AuthenticationName = rest.substr(hash + 1);
        if (choice->AuthenticationName.empty()) return ServerTextError::EmptyName;
        if (HasBadCharacter(choice->AuthenticationName)) return ServerTextError::BadCharacter;
        rest = rest.substr(0, hash);
    }
    if (rest.empty()) return ServerTextError::EmptyHost;
    std::string_view portText;
    bool portGiven = false;
    const ServerTextError split = SplitHostAndPort(rest, choice, &portText, &portGiven);
    if (split != ServerTextError::None) return split;
    // The transport's own port goes in first, and ReadPort replaces it only when it succeeds. A
    // colon with nothing behind it counts as a port given, so "host:" ends in BadPort and does not
    // fall back to the default.
    choice->Port = choice->Kind == TransportKind::Tls ? kDnsOverTlsPort : kDnsPort;
    if (portGiven && !ReadPort(portText, &choice->Port)) return ServerTextError::BadPort;
    choice->PortGiven = portGiven;
    // LookupWorker reads this to choose what it shows as the server: the text as typed when a
    // scheme or port was given, else the resolved address.
    choice->SchemeOrPortGiven = choice->SchemeOrPortGiven || portGiven;
    return ServerTextError::None;
}

// LookupWorker puts these texts in a message box as they stand. The switch has no default, so a
// compiler can warn when a new error lacks its text.
const char* ServerTextErrorText(ServerTextError error) {
    switch (error) {
    case ServerTextError::None: return "";
    case ServerTextError::Empty: return "Please enter a valid server address";
    case ServerTextError::UnknownScheme: return "The server's transport must be udp://, tcp:// or tls://";
    case ServerTextError::EmptyHost: return "The server text has no address or host name";
    case ServerTextError::BadPort: return "The server's port must be a number from 1 to 65535";
    case ServerTextError::UnclosedBracket: return "The server's [ has no closing ]";
    case ServerTextError::NotIPv6InBrackets: return "Only an IPv6 address goes between [ and ]";
    case ServerTextError::AfterBracket: return "Only :PORT may follow the server's ]";
    case ServerTextError::NeedsBrackets: return "An IPv6 address with a port goes in brackets: [ADDRESS]:PORT";
    case ServerTextError::NameWithoutTls: return "A #NAME to check is only for tls:// servers";
    case ServerTextError::EmptyName: return "The name after # is empty";
    case ServerTextError::BadCharacter: return "The server text has a blank, /, @, [, ] or # where none may stand";
    }
    return "";
}

}  // namespace querka
