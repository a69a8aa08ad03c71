// The system's first DNS server: IP Helper on Windows, the resolver
// configuration file elsewhere.
#include "dns/system_dns.h"

#include "text/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>
#endif

namespace querka {

#ifdef _WIN32

std::size_t SystemNameServer(char* out, std::size_t capacity, const char*) {
    ULONG size = 0;
    if (GetNetworkParams(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return CopyBounded({}, out, capacity);
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<FIXED_INFO*>(buffer.data());
    if (GetNetworkParams(info, &size) != ERROR_SUCCESS) return CopyBounded({}, out, capacity);
    const char* first = info->DnsServerList.IpAddress.String;
    return CopyBounded(std::string_view(first, strnlen(first, sizeof info->DnsServerList.IpAddress.String)),
                   out, capacity);
}

#else

std::size_t SystemNameServer(char* out, std::size_t capacity, const char* resolvConf) {
    std::FILE* file = std::fopen(resolvConf, "r");
    if (file == nullptr) return CopyBounded({}, out, capacity);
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
    }
    std::size_t n = CopyBounded(found, out, capacity);
    std::fclose(file);
    return n;
}

#endif

}  // namespace querka
