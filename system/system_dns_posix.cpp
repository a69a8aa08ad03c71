// The system's first DNS server outside Windows: the first address of the
// resolver configuration file.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "system/system_dns.h"
#include "net/address.h"
#include "text/text.h"

namespace querka {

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
        // A line that names no address is passed over, as the system's
        // resolver passes it over.
        net::Address address;
        if (!net::ParseAddress(found, &address)) found = {};
    }
    CopyBounded(found, out, capacity);
    std::fclose(file);
    return NameServerRead::Read;
}

}  // namespace querka
