// Name-server discovery: the system's first DNS server goes into the server field.
#include <windows.h>

#include <array>
#include <cstdio>

#include "app/main_window.h"
#include "dns/system_dns.h"
#include "res/resource.h"

namespace querka {

void DiscoverNameServer() {
    // An IPv6 address in its longest text form, with a zone index.
    std::array<char, 64> address{};
    switch (ReadSystemNameServer(address.data(), address.size())) {
    case NameServerRead::OutOfMemory:
        MessageBoxA(MainWindow, "Error Allocating Memory", "Memory Error", MB_OK);
        return;
    case NameServerRead::Unavailable:
        return;
    case NameServerRead::Read:
        break;
    }
    char status[96];
    std::snprintf(status, sizeof(status), "Using DNS Server %s", address.data());
    Panel.SetStatus(status);
    SetDlgItemTextA(MainWindow, IDC_SERVER, address.data());
}

}  // namespace querka
