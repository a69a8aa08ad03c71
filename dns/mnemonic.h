// The names DNS gives its numbers: record types, classes and response codes,
// as zone files and lookup tools write them (RFC 1035 3.2, the IANA DNS
// parameters registry; RFC 3597 for numbers without a name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace querka {

// Room for any text below: "CLASS65535", "TYPE65535", "RCODE4095" and the zero.
inline constexpr std::size_t kMnemonicTextSize = 16;

// The mnemonic of a record type ("A", "NSEC3PARAM", "HTTPS"), or null for a
// type without one.
const char* TypeMnemonic(std::uint16_t type);
// That mnemonic, or "TYPE65280" for a type without one; returns the length.
std::size_t TypeText(std::uint16_t type, char* out, std::size_t capacity);
// A type as a user types it: a mnemonic in any case, or "TYPEnnn" (any case,
// nnn a decimal of at most 65535 without a sign). False for anything else.
bool ParseType(std::string_view text, std::uint16_t* type);

// "IN", "CH", "HS", "NONE", "ANY", or "CLASS3" for a class without a name.
std::size_t ClassText(std::uint16_t dnsClass, char* out, std::size_t capacity);

// The name of a response code, with the extended codes of an OPT record
// (RFC 6891 6.1.3, RFC 7873 8: up to 12 bits), or null for a code without one.
const char* ResponseCodeName(unsigned code);
// That name, or "RCODE12" for a code without one; returns the length.
std::size_t ResponseCodeText(unsigned code, char* out, std::size_t capacity);

}  // namespace querka
