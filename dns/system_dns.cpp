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
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#endif

#include "net/address.h"
#include "text/text.h"

namespace querka {

#ifdef _WIN32

namespace {

// The first IPv4 DNS server from IP Helper's network parameters; the empty
// text when the system names none.
NameServerRead ReadFirstIPv4Server(char* out, std::size_t capacity) {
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

// The first IPv6 DNS server of an adapter that is up, in the system's text
// form, from IP Helper's adapter addresses (the network parameters hold IPv4
// servers only); the empty text when there is none.
NameServerRead ReadFirstIPv6Server(char* out, std::size_t capacity) {
    constexpr ULONG kFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                             GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list can grow between the call that sizes it and the one that
    // fills it: a few tries, each with the size the last one asked for.
    ULONG size = 16 * 1024;
    IP_ADAPTER_ADDRESSES* adapters = nullptr;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        std::free(adapters);
        adapters = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
        if (adapters == nullptr) return NameServerRead::OutOfMemory;
        status = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, adapters, &size);
    }
    NameServerRead result = NameServerRead::Unavailable;
    if (status == ERROR_SUCCESS) {
        result = NameServerRead::Read;
        bool found = false;
        for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr && !found; a = a->Next) {
            if (a->OperStatus != IfOperStatusUp) continue;
            for (const IP_ADAPTER_DNS_SERVER_ADDRESS* dns = a->FirstDnsServerAddress; dns != nullptr && !found;
                 dns = dns->Next) {
                const SOCKET_ADDRESS& sa = dns->Address;
                found = sa.lpSockaddr != nullptr && sa.lpSockaddr->sa_family == AF_INET6 &&
                        getnameinfo(sa.lpSockaddr, sa.iSockaddrLength, out, static_cast<DWORD>(capacity),
                                    nullptr, 0, NI_NUMERICHOST) == 0;
            }
        }
        if (!found) out[0] = '\0';
    }
    std::free(adapters);
    return result;
}

}  // namespace

NameServerRead ReadSystemNameServer(char* out, std::size_t capacity, const char*) {
    CopyBounded({}, out, capacity);
    if (capacity == 0) return NameServerRead::Unavailable;
    NameServerRead result = ReadFirstIPv4Server(out, capacity);
    if (result == NameServerRead::OutOfMemory || out[0] != '\0') return result;
    NameServerRead v6 = ReadFirstIPv6Server(out, capacity);
    return v6 == NameServerRead::Unavailable ? result : v6;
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
        // A line that names no address is passed over, as the system's
        // resolver passes it over.
        net::Address address;
        if (!net::ParseAddress(found, &address)) found = {};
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
