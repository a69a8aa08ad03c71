// Reading addresses as the user types them. Pure text work: no socket, no
// resolver.
#pragma once

#include <cstdint>
#include <string_view>

namespace querka::net {

// A strict dotted quad: four decimal numbers 0..255 (leading zeros allowed),
// and at most one dot behind the last. Nothing else is an address. The
// address is stored in host order (first octet in the most significant byte).
bool ParseDottedAddress(std::string_view text, std::uint32_t* address);

}  // namespace querka::net
