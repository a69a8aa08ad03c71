// The system's first DNS server, read from a resolver configuration file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "system/system_dns.h"

namespace querka {
namespace {

TEST(ReadSystemNameServer, FirstNameserverLineOfTheFile) {
    struct Row {
        std::string file;
        const char* server;
    };
    // Longer than any buffer a line might be read in.
    const std::string pad(5000, ' ');
    const Row rows[] = {
        {"nameserver 192.0.2.53\nnameserver 192.0.2.54\n", "192.0.2.53"},
        {"# generated\nsearch example.com\n  nameserver\t192.0.2.53  # office\n", "192.0.2.53"},
        // The first server of either family, as the file writes it; a line
        // that names no address is passed over.
        {"nameserver 2001:db8::53\nnameserver 192.0.2.53\n", "2001:db8::53"},
        {"nameserver fe80::1%lo\nnameserver 192.0.2.53\n", "fe80::1%lo"},
        {"nameserver 2001:DB8:0::53\n", "2001:DB8:0::53"},
        {"nameserver [::1]\nnameserver dns.example\nnameserver 10.1\nnameserver ::1\n", "::1"},
        {"nameservers 192.0.2.1\nnameserver 192.0.2.53;x\n", "192.0.2.53"},
        {"nameserver 192.0.2.53", "192.0.2.53"},
        {"; nameserver 192.0.2.1\nsearch example.com\n", ""},
        {"nameserver\n", ""},
        // A line is read whole, however long: a comment to its end, and a
        // server line with blanks anywhere between its words.
        {"#" + pad + "nameserver 192.0.2.99\nnameserver 192.0.2.53\n", "192.0.2.53"},
        {";" + pad + "nameserver 192.0.2.99\n", ""},
        {"nameserver" + pad + "192.0.2.53" + pad + "# " + pad + "\n", "192.0.2.53"},
        {pad + "nameserver\t192.0.2.53", "192.0.2.53"},
        // A word longer than any address's text is none.
        {"nameserver " + std::string(100, '0') + "192.0.2.99\nnameserver 192.0.2.53\n", "192.0.2.53"},
        {"", ""},
    };
    std::string path = testing::TempDir() + "querka_resolv_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.substr(0, 80));
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(row.file.c_str(), f);
        std::fclose(f);
        std::array<char, 256> out;
        out.fill('x');
        EXPECT_EQ(ReadSystemNameServer(out.data(), out.size(), path.c_str()), NameServerRead::Read);
        EXPECT_EQ(std::string(out.data()), row.server);
    }
    std::remove(path.c_str());

    std::array<char, 8> small;
    small.fill('x');
    EXPECT_EQ(ReadSystemNameServer(small.data(), small.size(), "/nonexistent/resolv.conf"),
              NameServerRead::Unavailable);
    EXPECT_EQ(small[0], '\0');
}

}  // namespace
}  // namespace querka
