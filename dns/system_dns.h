// The first DNS server that the system is configured with.
#pragma once

#include <cstddef>

namespace querka {

// Copies the address of the system's first DNS server into `out` (at most
// capacity-1 characters and a zero) and returns its length, 0 when there is
// none. Elsewhere than on Windows it is the first "nameserver" line of the
// resolver configuration file `resolvConf`.
std::size_t SystemNameServer(char* out, std::size_t capacity,
                             const char* resolvConf = "/etc/resolv.conf");

}  // namespace querka
