// The system's first DNS server on Windows: IP Helper's network parameters
// for IPv4 servers, its adapter addresses for IPv6 ones.
#include "system/system_dns.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include "text/text.h"

namespace querka {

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
        CopyBounded(std::string_view(first, strnlen(first, sizeof info->DnsServerList.IpAddress.String)), out,
                    capacity);
        result = NameServerRead::Read;
    }
    std::free(info);
    return result;
}

// The first IPv6 DNS server of an adapter that is up, in the system's text
// form, from IP Helper's adapter addresses (the network parameters hold IPv4
// servers only); the empty text when there is none.
NameServerRead ReadFirstIPv6Server(char* out, std::size_t capacity) {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_FRIENDLY_NAME;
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
                        getnameinfo(sa.lpSockaddr, sa.iSockaddrLength, out, static_cast<DWORD>(capacity), nullptr, 0,
                                    NI_NUMERICHOST) == 0;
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

}  // namespace querka
