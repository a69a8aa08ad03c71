// The query message: built from the Domain field into the lookup state.
#pragma once

#include <cstdint>

#include "lookup/lookup_state.h"

namespace querka {

// DomainText -> EncodedName, bytes copied as typed. A lone "." is the root
// name and one dot at the end changes nothing. False for a text that DNS
// cannot carry: empty, an empty label (a dot in front, two dots in a row), a
// label over 63 bytes, or an encoded name over 255 bytes; EncodedName is then
// left as it was and no query may be built from it.
bool EncodeQueryName(LookupStateRecord& state);

// Lays the query for `type` into Packet behind the length field, with a fresh
// random ID; sets QueryType, QueryLength and QueryId.
void BuildQuery(LookupStateRecord& state, std::uint16_t type);

// A 16-bit value from the operating system's secure generator.
std::uint16_t RandomQueryId();

}  // namespace querka
