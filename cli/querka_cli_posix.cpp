// querka-cli outside Windows: the arguments as they come, already UTF-8.
#include <unistd.h>

#include "cli/querka_cli.h"

namespace {

std::FILE* OpenFile(const char* path) { return std::fopen(path, "r"); }

}  // namespace

int main(int argc, char** argv) {
    SystemParts system;
    system.NoServerMessage =
        "querka-cli: no DNS server is configured (no nameserver line in "
        "/etc/resolv.conf); give one: querka-cli DOMAIN SERVER\n";
    system.ErrorIsTerminal = isatty(STDERR_FILENO) == 1;
    system.OpenFile = OpenFile;
    return Run(argc, argv, system);
}
