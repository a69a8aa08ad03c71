// The first DNS server that the system is configured with.
#pragma once

#include <cstddef>

namespace querka {

enum class NameServerRead {
    Read,         // the configuration was read; the address may still be empty
    Unavailable,  // the system gave no configuration
    OutOfMemory,  // no room for the system's answer
};

// Copies the address of the system's first DNS server into `out` (at most
// capacity-1 characters and a zero; the empty text when there is none). On
// Windows it comes from IP Helper: the first IPv4 server, or when there is
// none the first IPv6 one. Elsewhere it is the first "nameserver" line of the
// resolver configuration file `resolvConf` that names an address of either
// family.
NameServerRead ReadSystemNameServer(char* out, std::size_t capacity, const char* resolvConf = "/etc/resolv.conf");

}  // namespace querka
