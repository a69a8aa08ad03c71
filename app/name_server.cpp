// Name-server discovery: the system's first DNS server goes into the server field.
#include <windows.h>

#include <array>

#include "app/main_window.h"
#include "lookup/status_text.h"
#include "system/system_dns.h"
#include "net/address.h"
#include "res/resource.h"

namespace querka {

void DiscoverNameServer(MainWindowData& data) {
    // Any address in its text form, an IPv6 one with its zone included.
    std::array<char, net::kAddressTextSize> address{};
    switch (ReadSystemNameServer(address.data(), address.size())) {
    case NameServerRead::OutOfMemory:
        MessageBoxA(data.Window, "Error Allocating Memory", "Memory Error", MB_OK);
        return;
    case NameServerRead::Unavailable: return;
    case NameServerRead::Read: break;
    }
    char status[kStatusTextSize];
    UsingServerText(address.data(), status, sizeof status);
    data.Panel.SetStatus(status);
    SetDlgItemTextA(data.Window, IDC_SERVER, address.data());
}

}  // namespace querka
