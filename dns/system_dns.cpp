// The system's first DNS server: IP Helper on Windows, the resolver
// configuration file elsewhere.
#include "dns/system_dns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#endif

#include "net/address.h"
#include "text/text.h"

namespace querka {

#ifdef _WIN32

NameServerRead ReadSystemNameServer(char* out, std::size_t capacity, const char*) {
    CopyBounded({}, out, capacity);
    // The first call asks for the size of the system's answer, the second
    // fills a buffer of exactly that size.
    ULONG size = 0;
    if (GetNetworkParams(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) {
        return NameServerRead::Unavailable;
    }
    auto* info = static_cast<FIXED_INFO*>(std::malloc(size));
    if (info == nullptr) return NameServerRead::OutOfMemory;
    NameServerRead result = NameServerRead::Unavailable;
    if (GetNetworkParams(info, &size) == ERROR_SUCCESS) {
        // The address field is 16 bytes and need not end in a zero.
        const char* first = info->DnsServerList.IpAddress.String;
        CopyBounded(std::string_view(first, strnlen(first, sizeof info->DnsServerList.IpAddress.String)),
                    out, capacity);
        result = NameServerRead::Read;
    }
    std::free(info);
    return result;
}

#else

NameServerRead ReadSystemNameServer(char* out, std::size_t capacity, const char* resolvConf) {
    CopyBounded({}, out, capacity);
    std::FILE* file = std::fopen(resolvConf, "r");
    if (file == nullptr) return NameServerRead::Unavailable;
    constexpr std::string_view blanks = " \t\r\n";
    constexpr std::string_view keyword = "nameserver";
    char line[512];
    std::string_view found;
    while (found.empty() && std::fgets(line, sizeof line, file) != nullptr) {
        std::string_view text(line);
        text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
        if (!text.starts_with(keyword)) continue;
        text.remove_prefix(keyword.size());
        if (text.empty() || blanks.find(text.front()) == std::string_view::npos) continue;
        text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
        found = text.substr(0, text.find_first_of(" \t\r\n#;"));
        // The lookup asks IPv4 servers only, as the Windows program's
        // discovery sees them: an IPv6 server is passed over.
        std::uint32_t address = 0;
        if (!net::ParseDottedAddress(found, &address)) found = {};
    }
    CopyBounded(found, out, capacity);
    std::fclose(file);
    return NameServerRead::Read;
}

#endif

std::size_t SystemNameServer(char* out, std::size_t capacity, const char* resolvConf) {
    ReadSystemNameServer(out, capacity, resolvConf);
    return out == nullptr || capacity == 0 ? 0 : std::strlen(out);
}

}  // namespace querka
