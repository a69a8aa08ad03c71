// The server as the user writes it: transport, host, port and TLS name.
#include <gtest/gtest.h>

#include <string>

#include "lookup/server_text.h"

namespace querka {
namespace {

using Error = ServerTextError;

// Each text, and what is read from it: the transport, the host, whether it
// is an address, the port and the name to check.
TEST(ParseServerText, ReadsEachForm) {
    struct Row {
        const char* text;
        TransportKind transport;
        const char* host;
        bool isAddress;
        std::uint16_t port;
        const char* name;
    };
    const Row rows[] = {
        {"192.0.2.1", TransportKind::Udp, "192.0.2.1", true, 53, ""},
        {"ns1.querka.test", TransportKind::Udp, "ns1.querka.test", false, 53, ""},
        {"192.0.2.1:5353", TransportKind::Udp, "192.0.2.1", true, 5353, ""},
        {"ns1.querka.test:5335", TransportKind::Udp, "ns1.querka.test", false, 5335, ""},
        // A bare IPv6 address is an address, whatever its last group reads.
        {"2001:db8::53", TransportKind::Udp, "2001:db8::53", true, 53, ""},
        {"::1", TransportKind::Udp, "::1", true, 53, ""},
        {"fe80::1%1", TransportKind::Udp, "fe80::1%1", true, 53, ""},
        {"[2001:db8::1]:5353", TransportKind::Udp, "2001:db8::1", true, 5353, ""},
        // Brackets are for a port: without one, a host the lookup refuses.
        {"[::1]", TransportKind::Udp, "[::1]", false, 53, ""},
        {"tls://[::1]#dot.test", TransportKind::Tls, "[::1]", false, 853, "dot.test"},
        // Two colons or more make an IPv6 address, or a host never resolved.
        {"2001:db8::1:53", TransportKind::Udp, "2001:db8::1:53", true, 53, ""},
        {"fe80::1%nosuch0", TransportKind::Udp, "fe80::1%nosuch0", false, 53, ""},
        {"dot.test:53:53", TransportKind::Udp, "dot.test:53:53", false, 53, ""},
        {"[]", TransportKind::Udp, "[]", false, 53, ""},
        {"udp://192.0.2.1", TransportKind::Udp, "192.0.2.1", true, 53, ""},
        {"UDP://192.0.2.1:1", TransportKind::Udp, "192.0.2.1", true, 1, ""},
        {"tcp://192.0.2.1", TransportKind::Tcp, "192.0.2.1", true, 53, ""},
        {"tcp://[::1]:65535", TransportKind::Tcp, "::1", true, 65535, ""},
        {"tcp://ns1.querka.test:00053", TransportKind::Tcp, "ns1.querka.test", false, 53, ""},
        {"tls://dot.test", TransportKind::Tls, "dot.test", false, 853, ""},
        {"tls://127.80.0.1", TransportKind::Tls, "127.80.0.1", true, 853, ""},
        {"tls://127.80.0.1#dot.test", TransportKind::Tls, "127.80.0.1", true, 853, "dot.test"},
        {"tls://127.80.0.1:8853#dot.test", TransportKind::Tls, "127.80.0.1", true, 8853, "dot.test"},
        {"tls://[::1]:8853#dot.test", TransportKind::Tls, "::1", true, 8853, "dot.test"},
        {"tls://2001:db8::1#dot.test", TransportKind::Tls, "2001:db8::1", true, 853, "dot.test"},
        {"tls://dot.test:853#other.test", TransportKind::Tls, "dot.test", false, 853, "other.test"},
        {"Tls://dot.test", TransportKind::Tls, "dot.test", false, 853, ""},
        // Another numeric IPv4 form is no address here; the lookup refuses
        // to resolve it as a name.
        {"10.1", TransportKind::Udp, "10.1", false, 53, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ServerChoice choice;
        ASSERT_EQ(ParseServerText(row.text, &choice), Error::None);
        EXPECT_EQ(choice.Kind, row.transport);
        EXPECT_EQ(choice.Host, row.host);
        EXPECT_EQ(choice.HostIsAddress, row.isAddress);
        EXPECT_EQ(choice.Address.Family != net::AddressFamily::None, row.isAddress);
        EXPECT_EQ(choice.Port, row.port);
        EXPECT_EQ(choice.AuthenticationName, row.name);
        // None of the rows gives the transport's own port.
        const bool scheme = std::string(row.text).find("://") != std::string::npos;
        EXPECT_EQ(choice.SchemeGiven, scheme);
        EXPECT_EQ(choice.SchemeOrPortGiven, scheme || row.port != (row.transport == TransportKind::Tls ? 853 : 53));
    }
}

TEST(ParseServerText, RefusesMalformedTextWithItsReason) {
    struct Row {
        const char* text;
        Error error;
    };
    const Row rows[] = {
        {"", Error::Empty},
        {"https://dot.test", Error::UnknownScheme},
        {"://192.0.2.1", Error::UnknownScheme},
        {"udp:/192.0.2.1", Error::BadPort},  // "udp" and the port "/192.0.2.1"
        {"tls://", Error::EmptyHost},
        {"tls://:853", Error::EmptyHost},
        {":53", Error::EmptyHost},
        {"tls://#dot.test", Error::EmptyHost},
        {"[]:53", Error::EmptyHost},
        {"192.0.2.1:0", Error::BadPort},
        {"192.0.2.1:65536", Error::BadPort},
        {"192.0.2.1:99999999999999999999", Error::BadPort},
        {"192.0.2.1:", Error::BadPort},
        {"192.0.2.1:53x", Error::BadPort},
        {"192.0.2.1:-1", Error::BadPort},
        {"[::1]:", Error::BadPort},
        {"tls://[::1]:0#dot.test", Error::BadPort},
        {"[::1", Error::UnclosedBracket},
        {"[192.0.2.1]:53", Error::NotIPv6InBrackets},
        {"[dot.test]:53", Error::NotIPv6InBrackets},
        {"[::1]53", Error::AfterBracket},
        {"[::1]]", Error::AfterBracket},
        {"fe80::1%1:53", Error::NeedsBrackets},
        {"::1/128", Error::BadCharacter},
        {"192.0.2.1#dot.test", Error::NameWithoutTls},
        {"tcp://192.0.2.1#dot.test", Error::NameWithoutTls},
        {"udp://[::1]:53#dot.test", Error::NameWithoutTls},
        {"tls://192.0.2.1#", Error::EmptyName},
        {"tls://192.0.2.1#dot test", Error::BadCharacter},
        {"tls://192.0.2.1#a#b", Error::BadCharacter},
        {"dot.test/dns-query", Error::BadCharacter},
        {"user@dot.test", Error::BadCharacter},
        {"dot test", Error::BadCharacter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ServerChoice choice;
        const Error error = ParseServerText(row.text, &choice);
        EXPECT_EQ(error, row.error);
        EXPECT_NE(std::string(ServerTextErrorText(error)), "");
    }
}

}  // namespace
}  // namespace querka
