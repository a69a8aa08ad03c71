// Addresses of either family: read as the user types them, written for the
// user, and turned into the system's socket addresses and back.
#include "net/address.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "net/endpoint.h"

namespace querka::net {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Address IPv4Address(std::uint32_t hostOrder) {
    Address address;
    address.Family = AddressFamily::IPv4;
    for (int i = 0; i < 4; ++i) {
        address.Bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hostOrder >> (24 - 8 * i));
    }
    return address;
}

// Stricter than inet_addr() and the resolver, which also take "10.1",
// "2130706433", hexadecimal and octal parts: there "010" would be 8 and
// "10.1" would be 10.0.0.1, an address nobody typed. Only the plain four
// parts are an address here, each read as decimal whatever its leading zeros.
bool ParseDottedAddress(std::string_view text, std::uint32_t* address) {
    if (text.ends_with('.')) text.remove_suffix(1);
    std::uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        std::uint32_t octet = 0;
        while (digits < text.size() && IsDigit(text[digits])) {
            octet = octet * 10 + static_cast<std::uint32_t>(text[digits] - '0');
            if (octet > 255) return false;
            ++digits;
        }
        if (digits == 0) return false;
        text.remove_prefix(digits);
        result = result << 8 | octet;
    }
    if (!text.empty()) return false;
    *address = result;
    return true;
}

// IPv6 is read by the system (getaddrinfo for a numeric host asks no
// resolver): every text form of RFC 4291, and the zone, which only the
// system can turn from an interface's name into its number.
bool ParseAddress(std::string_view text, Address* address) {
    std::uint32_t quad = 0;
    if (ParseDottedAddress(text, &quad)) {
        *address = IPv4Address(quad);
        return true;
    }
    char terminated[kAddressTextSize];
    if (text.empty() || text.size() >= sizeof terminated || text.find('\0') != std::string_view::npos) {
        return false;
    }
    *std::copy(text.begin(), text.end(), terminated) = '\0';
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(terminated, nullptr, &hints, &list) != 0) return false;
    std::uint16_t port = 0;
    const bool parsed = list != nullptr && FromEndpoint(list->ai_addr, list->ai_addrlen, address, &port);
    if (list != nullptr) freeaddrinfo(list);
    return parsed;
}

bool IsOtherAddressForm(const char* text) {
    std::string_view view(text);
    if (view.find(':') != std::string_view::npos) return true;
    if (view.ends_with('.')) view.remove_suffix(1);
    const std::string_view last = view.substr(view.rfind('.') + 1);  // npos + 1 == 0
    if (!last.empty() && std::all_of(last.begin(), last.end(), IsDigit)) return true;
    // Whatever else the system itself reads as a numeric address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &list) != 0) return false;
    if (list != nullptr) freeaddrinfo(list);
    return true;
}

std::size_t FormatAddress(const Address& address, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    out[0] = '\0';
    if (address.Family == AddressFamily::IPv4) {
        // The dotted quad directly: the system's formatting goes through
        // printf, which made up most of the cost of reading a reply.
        char text[16];
        char* end = text;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) *end++ = '.';
            end = std::to_chars(end, text + sizeof text, address.Bytes[i]).ptr;
        }
        const auto length = static_cast<std::size_t>(end - text);
        if (length >= capacity) return 0;
        std::memcpy(out, text, length);
        out[length] = '\0';
        return length;
    }
    sockaddr_storage endpoint;
    const socklen_t length = ToEndpoint(address, 0, &endpoint);
    // getnameinfo takes the room as a socklen_t, or as a DWORD on Windows.
    const auto room = static_cast<socklen_t>(std::min<std::size_t>(capacity, 0x7FFFFFFF));
    if (length == 0 ||
        getnameinfo(reinterpret_cast<const sockaddr*>(&endpoint), length, out, room, nullptr, 0, NI_NUMERICHOST) != 0) {
        out[0] = '\0';
        return 0;
    }
    return std::strlen(out);
}

socklen_t ToEndpoint(const Address& address, std::uint16_t port, sockaddr_storage* out) {
    std::memset(out, 0, sizeof *out);
    switch (address.Family) {
    case AddressFamily::IPv4: {
        auto* sa = reinterpret_cast<sockaddr_in*>(out);
        sa->sin_family = AF_INET;
        sa->sin_port = htons(port);
        std::memcpy(&sa->sin_addr, address.Bytes.data(), 4);
        return sizeof *sa;
    }
    case AddressFamily::IPv6: {
        auto* sa = reinterpret_cast<sockaddr_in6*>(out);
        sa->sin6_family = AF_INET6;
        sa->sin6_port = htons(port);
        std::memcpy(&sa->sin6_addr, address.Bytes.data(), 16);
        sa->sin6_scope_id = address.ScopeId;
        return sizeof *sa;
    }
    case AddressFamily::None: break;
    }
    return 0;
}

bool FromEndpoint(const sockaddr* endpoint, std::size_t length, Address* address, std::uint16_t* port) {
    if (endpoint == nullptr) return false;
    Address result;
    if (endpoint->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in sa;
        std::memcpy(&sa, endpoint, sizeof sa);
        result.Family = AddressFamily::IPv4;
        std::memcpy(result.Bytes.data(), &sa.sin_addr, 4);
        *port = ntohs(sa.sin_port);
    } else if (endpoint->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 sa;
        std::memcpy(&sa, endpoint, sizeof sa);
        result.Family = AddressFamily::IPv6;
        std::memcpy(result.Bytes.data(), &sa.sin6_addr, 16);
        result.ScopeId = sa.sin6_scope_id;
        *port = ntohs(sa.sin6_port);
    } else {
        return false;
    }
    *address = result;
    return true;
}

}  // namespace querka::net
