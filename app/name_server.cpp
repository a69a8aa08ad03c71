// Name-server discovery: the system's first DNS server goes into the server field.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "res/resource.h"

namespace querka {

namespace {
constexpr ULONG kNetworkParamsSize = 10000;
}

void DiscoverNameServer() {
    void* buffer = std::malloc(kNetworkParamsSize);
    if (buffer == nullptr) {
        MessageBoxA(MainWindow, "Error Allocating Memory", "Memory Error", MB_OK);
        return;
    }
    ULONG length = kNetworkParamsSize;
    auto* info = static_cast<FIXED_INFO*>(buffer);
    if (GetNetworkParams(info, &length) == ERROR_SUCCESS) {
        // The address field is 16 bytes; never read past it.
        const char* field = info->DnsServerList.IpAddress.String;
        char address[sizeof(info->DnsServerList.IpAddress.String) + 1]{};
        std::memcpy(address, field, strnlen(field, sizeof(address) - 1));
        char status[64];
        std::snprintf(status, sizeof(status), "Using DNS Server %s", address);
        Panel.SetStatus(status);
        SetDlgItemTextA(MainWindow, IDC_SERVER, address);
    }
    std::free(buffer);
}

}  // namespace querka
