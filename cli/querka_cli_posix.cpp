// querka-cli outside Windows: the arguments as they come, already UTF-8.
#include "cli/querka_cli.h"

int main(int argc, char** argv) {
    return Run(argc, argv,
               "querka-cli: no DNS server is configured (no nameserver line in "
               "/etc/resolv.conf); give one: querka-cli DOMAIN SERVER\n");
}
