// Records as a zone file writes them: a name and the RDATA of each record
// type in their presentation form (RFC 1035 5.1 and each type's own RFC),
// one record on one line, as a lookup tool prints it with its long fields
// unsplit. Made only when a record is to be printed, into a std::string;
// the reading of a reply does not need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "dns/wire.h"

namespace querka {

// `name` with its escapes (WriteNameText) and a closing dot; the root is ".".
void AppendNameText(const WireName& name, std::string& out);

// The name at `offset` of `message` (a record's owner), its pointers
// followed under MessageCursor's bounds. False, and nothing appended, when
// the name is not sound.
bool AppendOwnerName(std::span<const std::uint8_t> message, std::size_t offset, std::string& out);

// The RDATA of a record of `type` (class IN, the only class the program
// asks), RDLENGTH `rdataLength` bytes at `rdataOffset` of the whole
// `message`: its fields separated by single spaces. The names inside may be
// compressed and point anywhere before them in the message; nothing past
// RDLENGTH is read in place.
//
// A type without a form here, and RDATA that breaks its type's rules (a
// field past RDLENGTH, bytes left over, a name not sound, a fixed size not
// met, SVCB keys out of order, a type bitmap window out of order or of a
// length outside 1-32...), is written in RFC 3597's generic form:
// "\# LENGTH HEX", or "\# 0". The text is printable ASCII, and costs time
// linear in RDLENGTH (each name: at most 255 octets and kMaxNamePointers
// jumps). Addresses are written by net::FormatAddress (on Windows, after
// net::Startup). False, and nothing appended, only when the RDATA reaches
// past the message.
bool AppendRdataText(std::span<const std::uint8_t> message, std::size_t rdataOffset, std::uint16_t rdataLength,
                     std::uint16_t type, std::string& out);

}  // namespace querka
