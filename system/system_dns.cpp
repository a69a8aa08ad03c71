// The system's first DNS server: read by system_dns_win.cpp (IP Helper) or
// system_dns_posix.cpp (the resolver configuration file).
#include "system/system_dns.h"

#include <cstring>

namespace querka {

std::size_t SystemNameServer(char* out, std::size_t capacity, const char* resolvConf) {
    ReadSystemNameServer(out, capacity, resolvConf);
    return out == nullptr || capacity == 0 ? 0 : std::strlen(out);
}

}  // namespace querka
