// querka-cli DOMAIN [SERVER]: one lookup, the same as the window's, printed
// to the console.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

#include "dns/lookup_command.h"
#include "net/net.h"
#include "dns/system_dns.h"
#include "dns/text_panel.h"

namespace {

constexpr const char* kUsage =
    "Usage: querka-cli DOMAIN [SERVER]\n"
    "Asks the DNS server SERVER (an IPv4 address or a host name; by default the\n"
    "system's first DNS server) for the addresses and mail exchangers of DOMAIN\n"
    "and prints what the replies hold.\n"
    "Exit status: 0 when a reply was read, 1 otherwise.\n";

// The panel of the console: the text panel, with each message box written to
// standard error as it comes and a note of whether a reply was read.
class ConsolePanel : public querka::TextPanel {
public:
    bool ReplyRead = false;

    void SetStatus(const char* text) override {
        // The reply reader puts this text up first whenever it reads a reply.
        if (std::string_view(text).starts_with("Results From ")) ReplyRead = true;
        TextPanel::SetStatus(text);
    }
    void ShowMessage(const char* text, const char* caption) override {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        TextPanel::ShowMessage(text, caption);
    }
};

void Pause() {
#ifdef _WIN32
    Sleep(1);
#else
    timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
#endif
}

void AppendSection(std::string& out, const char* heading, const ConsolePanel& panel,
                   querka::ListId list) {
    out += heading;
    out += ":\n";
    for (const std::string& entry : panel.Entries(list)) {
        out += "  ";
        out += entry;
        out += '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    querka::net::Startup();

    ConsolePanel panel;
    panel.DomainInput = argv[1];
    if (argc == 3) {
        panel.ServerInput = argv[2];
    } else {
        std::array<char, querka::kDomainTextSize> server{};
        panel.ServerInput.assign(server.data(), querka::SystemNameServer(server.data(), server.size()));
    }

    querka::LookupStateRecord& state = querka::LookupState;
    querka::LookupCommand(state, panel);
    while (state.LookupInProgress.load(std::memory_order_acquire)) Pause();

    std::string out;
    out += "Status: " + panel.Status + "\n";
    out += "Expires: " + panel.Expires + "\n";
    out += "NS Admin: " + panel.NsAdmin + "\n";
    AppendSection(out, "IP Addresses", panel, querka::IpAddressesList);
    AppendSection(out, "MX Servers", panel, querka::MxServersList);
    AppendSection(out, "Alias Names", panel, querka::AliasNamesList);
    AppendSection(out, "Name Servers", panel, querka::NameServersList);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);

    querka::net::Cleanup();
    return panel.ReplyRead ? 0 : 1;
}
