// Reads one DNS reply: what its records hold, as typed findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dns/finding.h"

namespace querka {

// What a reading remembers, in fixed room: the name servers that wait for
// their addresses, and the last aliases (CNAME targets) met.
inline constexpr std::size_t kMaxWaitingServers = 16;
inline constexpr std::size_t kMaxAliases = 8;

// Reads the records of `message`, the reply to a query of `queryType`, and
// hands each record and what it holds to `sink` in the order of the reply.
// What is found depends on the type: A, MX, AAAA and PTR replies give
// findings; every reply gives its records.
// Reads each record once, at a cost linear in the message's length, and
// nothing outside it.
void ReadReply(std::span<const std::uint8_t> message, std::uint16_t queryType, FindingSink& sink);

}  // namespace querka
