// Addresses of either family: how the program holds them, reads them as the
// user types them and writes them for the user. No socket and no resolver
// query: ParseAddress, IsOtherAddressForm and FormatAddress call getaddrinfo
// and getnameinfo for numeric addresses only. On Windows those are Winsock's,
// so Winsock must have been started (net::Startup) before any is called.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace querka::net {

enum class AddressFamily : std::uint8_t { None, IPv4, IPv6 };

// An IPv4 or IPv6 address, held by value in a few fixed bytes: no heap and
// no system type, so that it can live in the lookup state and be copied
// freely. All zero is no address. Two addresses are the same when family,
// bytes and zone all are.
struct Address {
    AddressFamily Family = AddressFamily::None;
    // In network order: the first 4 bytes for IPv4, all 16 for IPv6.
    std::array<std::uint8_t, 16> Bytes{};
    // The zone of a scoped IPv6 address (the interface of a link-local one,
    // as the system numbers it); 0 for none.
    std::uint32_t ScopeId = 0;

    bool operator==(const Address&) const = default;
};

// The IPv4 address with the first octet in the most significant byte.
Address IPv4Address(std::uint32_t hostOrder);

// Room for the text of any address: the longest IPv6 form (45 characters),
// a zone of an interface's number or name, and the zero.
inline constexpr std::size_t kAddressTextSize = 64;

// A strict dotted quad: four decimal numbers 0..255 (leading zeros allowed),
// and at most one dot behind the last. Nothing else is an address. The
// address is stored in host order (first octet in the most significant byte).
bool ParseDottedAddress(std::string_view text, std::uint32_t* address);

// An address as typed: a strict dotted quad (above), or an IPv6 address in
// any RFC 4291 text form, with a zone index after "%" for a scoped one
// (fe80::1%2, or an interface's name where the system has one: fe80::1%eth0).
// Nothing else is an address: no other IPv4 form, no brackets, no port, no
// blanks.
bool ParseAddress(std::string_view text, Address* address);

// Whether `text` (zero-terminated), which ParseAddress did not take, is
// still written as an address of some form and so never to be looked up as
// a host name: another numeric IPv4 form ("10.1", "2130706433", hexadecimal
// parts; no top-level domain is all digits), or anything with a colon (an
// IPv6 address with brackets, a port or a zone the system does not know; no
// host name has a colon). Asks no resolver.
bool IsOtherAddressForm(const char* text);

// The address in the system's text form (a dotted quad; IPv6 compressed, in
// lower case, with its zone), into `out` of `capacity` bytes, ending in a
// zero. Returns its length; 0 and the empty text for no address or no room.
std::size_t FormatAddress(const Address& address, char* out, std::size_t capacity);

}  // namespace querka::net
