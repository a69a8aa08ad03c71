// Lookups against the test name server (NSD, zone querka.test): what a real
// server's replies show, and the server texts that reach it.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "dns/edns.h"
#include "support/local_time.h"
#include "test_support.h"

namespace querka::test {
namespace {

using Entries = std::vector<std::string>;

const Entries kZoneAddresses = {"192.0.2.10", "192.0.2.11", "192.0.2.12"};
const Entries kZoneMailExchangers = {"mail.querka.test (Preference 10)", "mail2.querka.test (Preference 20)",
                                     "backup.mail.querka.test (Preference 20)"};
// ns1 has glue of both families, ns2 of IPv4 only.
const Entries kZoneNameServers = {"ns1.querka.test (127.53.0.11, fd00:53::11)", "ns2.querka.test (127.53.0.12)"};

// big.querka.test, in the zone's order, as dig shows it over TCP.
Entries BigAddresses() {
    Entries entries;
    for (int i = 1; i <= 60; ++i) entries.push_back("198.51.100." + std::to_string(i));
    return entries;
}
Entries HugeAddresses() {
    Entries entries;
    for (int i = 1; i <= 100; ++i) entries.push_back("198.51.101." + std::to_string(i));
    return entries;
}
Entries BigMailExchangers() {
    Entries entries;
    for (int i = 1; i <= 40; ++i) {
        entries.push_back("mx" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".big.querka.test (Preference " +
                          std::to_string(i) + ")");
    }
    return entries;
}

// Expires is checked in a time zone of the test's own.
class NsdLookup : public TimeZoneTest {};

TEST_F(NsdLookup, ShowsWhatTheZoneHolds) {
    struct Row {
        const char* domain;
        Entries addresses, mailExchangers, aliases, nameServers;
        const char* nsAdmin;
        bool expires = true;  // set from the A records' hour
        bool tcp = false;     // the A reply came again over TCP
    };
    const Row rows[] = {
        {"querka.test", kZoneAddresses, kZoneMailExchangers, {}, kZoneNameServers, ""},
        {"querka.test.", kZoneAddresses, kZoneMailExchangers, {}, kZoneNameServers, ""},
        {"ftp.querka.test",
         kZoneAddresses,
         kZoneMailExchangers,
         {"www.querka.test", "querka.test"},
         kZoneNameServers,
         ""},
        // Both families, IPv4 first; and IPv6 only (Expires then follows
        // the AAAA record, of the same hour).
        {"nomx.querka.test", {"198.51.100.7", "2001:db8::7"}, {}, {}, kZoneNameServers, "hostmaster@querka.test"},
        {"v6only.querka.test", {"2001:db8::6"}, {}, {}, {}, "hostmaster@querka.test"},
        // Neither answer fits in 512 bytes, both in the 1,232 that the
        // queries' OPT record asks for: each comes whole in one datagram.
        {"big.querka.test", BigAddresses(), BigMailExchangers(), {}, kZoneNameServers, ""},
        // More than 1,232 bytes: cut short, then whole over TCP.
        {"huge.querka.test", HugeAddresses(), {}, {}, kZoneNameServers, "hostmaster@querka.test", true, true},
        // A referral to sub.querka.test, whose server is this very name: its
        // glue record's owner points at the question, not at the NS record.
        // It is the server's address, not the name's: listed as the name's
        // own, it would also set Expires a day ahead from the glue's TTL.
        {"ns.sub.querka.test", {}, {}, {}, {"ns.sub.querka.test (127.53.0.21)"}, "", false},
        // A referral whose one server has IPv6 glue only.
        {"sub6.querka.test", {}, {}, {}, {"ns.sub6.querka.test (fd00:53::21)"}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain);
        LookupStateRecord state;
        TextPanel panel;
        const std::time_t before = std::time(nullptr);
        RunLookup(state, panel, row.domain, kNsdAddress);
        const std::time_t after = std::time(nullptr);

        EXPECT_TRUE(ResultsFrom(panel.Status, "127.53.0.1"));
        EXPECT_EQ(panel.Entries(IpAddressesList), row.addresses);
        EXPECT_EQ(panel.Entries(MxServersList), row.mailExchangers);
        EXPECT_EQ(panel.Entries(AliasNamesList), row.aliases);
        EXPECT_EQ(panel.Entries(NameServersList), row.nameServers);
        EXPECT_EQ(panel.NsAdmin, row.nsAdmin);
        if (row.expires) {
            EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 3600));
        } else {
            EXPECT_EQ(panel.Expires, "");
        }
        EXPECT_TRUE(panel.Messages.empty());
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(state.Queries[i].Outcome, QueryOutcome::Reply) << i;
            EXPECT_EQ(state.Queries[i].Tcp, i == 0 && row.tcp) << i;
            EXPECT_TRUE(state.Queries[i].ReplyEdns) << i;
            EXPECT_EQ(state.Queries[i].Sends, 1) << i;
        }
    }
}

// An address typed as the domain: one PTR query for its reverse name, its
// host names in the list of addresses, the window's other fields as for a
// name.
TEST_F(NsdLookup, ReverseLookups) {
    const Entries kReverseServers = {"ns1.querka.test"};  // NSD gives no glue from another zone
    struct Row {
        const char* domain;
        const char* reverseName;
        Entries hostNames, aliases;
    };
    const Row rows[] = {
        {"192.0.2.10", "10.2.0.192.in-addr.arpa", {"querka.test", "web.querka.test"}, {}},
        {" 192.0.2.65\t", "65.2.0.192.in-addr.arpa", {"host65.querka.test"}, {"65.64-127.2.0.192.in-addr.arpa"}},
        {"2001:db8::7",
         "7.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         {"nomx.querka.test", "mail6.querka.test"},
         {}},
        {"2001:DB8:0:0:0:0:0:100",
         "0.0.1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         {"host100.querka.test"},
         {"0.0.1.100-1ff.8.b.d.0.1.0.0.2.ip6.arpa"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain);
        LookupStateRecord state;
        TextPanel panel;
        const std::time_t before = std::time(nullptr);
        RunLookup(state, panel, row.domain, kNsdAddress);
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(ResultsFrom(panel.Status, "127.53.0.1"));
        EXPECT_TRUE(panel.Reverse);
        EXPECT_TRUE(state.Reverse);
        EXPECT_STREQ(state.DomainText.data(), row.reverseName);
        EXPECT_EQ(panel.Entries(IpAddressesList), row.hostNames);
        EXPECT_EQ(panel.Entries(AliasNamesList), row.aliases);
        EXPECT_EQ(panel.Entries(NameServersList), kReverseServers);
        EXPECT_EQ(panel.MxServers, "");
        EXPECT_TRUE(ExpiresWithin(panel.Expires, before, after, 3600));
        ASSERT_EQ(state.QueryCount, 1u);
        EXPECT_EQ(state.Queries[0].Type, kTypePTR);
        EXPECT_EQ(state.Queries[0].Outcome, QueryOutcome::Reply);
        EXPECT_EQ(panel.StatusDetail.rfind("PTR: NOERROR in ", 0), 0u) << panel.StatusDetail;
    }

    // An address without host names fails as a name without addresses does;
    // a forward lookup after it lists addresses again.
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "192.0.2.99", kNsdAddress);
    EXPECT_EQ(panel.Status, "Lookup Failed");
    EXPECT_EQ(state.ResponseCode, 3);
    EXPECT_EQ(panel.IpAddresses, "");
    RunLookup(state, panel, "querka.test", kNsdAddress);
    EXPECT_FALSE(panel.Reverse);
    EXPECT_FALSE(state.Reverse);
    EXPECT_EQ(panel.Entries(IpAddressesList), kZoneAddresses);
}

TEST_F(NsdLookup, NameThatDoesNotExistFailsTheLookup) {
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "missing.querka.test", kNsdAddress);
    EXPECT_EQ(panel.Status, "Lookup Failed");
    EXPECT_EQ(state.Queries[0].Outcome, QueryOutcome::Error);
    EXPECT_EQ(state.ResponseCode, 3);  // NXDOMAIN; nothing of the MX or AAAA replies is shown
    for (ListId list : {IpAddressesList, MxServersList, AliasNamesList, NameServersList}) {
        EXPECT_EQ(panel.List(list), "");
    }
    EXPECT_EQ(panel.Expires, "");
    EXPECT_EQ(panel.NsAdmin, "");
}

// The test server over IPv6, at its loopback, at a unique-local address and
// at a link-local one with its zone (by name or number: the loopback is
// interface 1), typed in any text form or reached by a host name with only
// an IPv6 address (in the test hosts file). Each reply of big.querka.test
// comes again whole over TCP, to the same address.
TEST_F(NsdLookup, ServerAtAnIPv6Address) {
    struct Row {
        const char* server;
        const char* shown;
    };
    const Row rows[] = {
        {"::1", "::1"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {" ::1\t", "::1"},
        {"fd00:53::1", "fd00:53::1"},
        {"FD00:0053:0000:0000:0000:0000:0000:0001", "fd00:53::1"},
        {"dns6.querka.test", "fd00:53::1"},
        {"fe80::53%lo", "fe80::53%lo"},
        {"FE80:0::53%1", "fe80::53%lo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.server);
        for (const auto& [domain, addresses, mailExchangers] :
             {std::tuple{"querka.test", kZoneAddresses, kZoneMailExchangers},
              std::tuple{"big.querka.test", BigAddresses(), BigMailExchangers()}}) {
            SCOPED_TRACE(domain);
            LookupStateRecord state;
            TextPanel panel;
            RunLookup(state, panel, domain, row.server);
            EXPECT_TRUE(ResultsFrom(panel.Status, row.shown));
            EXPECT_EQ(panel.Entries(IpAddressesList), addresses);
            EXPECT_EQ(panel.Entries(MxServersList), mailExchangers);
            EXPECT_EQ(panel.Entries(NameServersList), kZoneNameServers);
            EXPECT_TRUE(panel.Messages.empty());
        }
    }
}

// Host names go through the system's resolver, here pointed at the test
// server. dns.querka.test has an IPv6 address too (::1): the IPv4 one is taken.
TEST_F(NsdLookup, ServerTextsThatNameTheTestServer) {
    for (const char* server : {"127.53.0.1", " 127.53.0.1\t", "127.053.000.001", "127.53.0.1.", "dns.querka.test",
                               "1dns.querka.test", "  DNS.querka.test. "}) {
        SCOPED_TRACE(server);
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, "querka.test", server);
        EXPECT_TRUE(ResultsFrom(panel.Status, "127.53.0.1"));
        EXPECT_EQ(state.ServerAddress, net::IPv4Address(0x7F350001));
        EXPECT_EQ(panel.Entries(IpAddressesList), kZoneAddresses);
        EXPECT_TRUE(panel.Messages.empty());
    }
}

// What the test server answers to the options querka-cli may set: its NSID
// as dig shows it (dig +nsid: 6e 73 31 2e 71 75 65 72 6b 61 2e 74 65 73 74
// ("ns1.querka.test")), the signatures of a signed zone with DO alone, and its
// version in class CH.
TEST_F(NsdLookup, WhatTheServerAnswersToTheOptions) {
    const auto answers = [](const QueryRecord& query) {
        MessageHeader header;
        EXPECT_TRUE(MessageCursor(query.Reply).ReadHeader(header));
        return header.AnswerCount;
    };
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "NSID asked" : "NSID not asked");
        LookupOptions options;
        options.Edns.Nsid = asked;
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, "querka.test", kNsdAddress, options);
        EXPECT_TRUE(ResultsFrom(panel.Status, kNsdAddress));
        for (const QueryRecord& query : PlannedQueries(state)) {
            EdnsReading reading;
            ASSERT_TRUE(ReadEdns(query.Reply, reading));
            EXPECT_EQ(reading.Nsid, asked);
            if (asked) {
                EXPECT_EQ(NsidHex(reading, true), "6e 73 31 2e 71 75 65 72 6b 61 2e 74 65 73 74");
                EXPECT_EQ(NsidText(reading), "ns1.querka.test");
            }
        }
    }
    const std::uint16_t a[] = {kTypeA};
    for (const bool dnssec : {false, true}) {
        SCOPED_TRACE(dnssec ? "DO set" : "DO clear");
        LookupOptions options;
        options.Types = a;
        options.Edns.Dnssec = dnssec;
        LookupStateRecord state;
        TextPanel panel;
        RunLookup(state, panel, "signed.test", kNsdAddress, options);
        EdnsReading reading;
        ASSERT_TRUE(ReadEdns(state.Queries[0].Reply, reading));
        EXPECT_EQ(reading.Dnssec, dnssec) << "DO comes back as it went";
        EXPECT_EQ(answers(state.Queries[0]), dnssec ? 2 : 1) << "the A record, and its RRSIG with DO";
        EXPECT_EQ(panel.Entries(IpAddressesList), Entries{"192.0.2.90"});
    }
    const std::uint16_t txt[] = {kTypeTXT};
    LookupOptions options;
    options.Types = txt;
    options.Shape.Class = kClassCH;
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "version.bind", kNsdAddress, options);
    EXPECT_TRUE(ResultsFrom(panel.Status, kNsdAddress));
    EXPECT_EQ(answers(state.Queries[0]), 1);
    const std::string reply(state.Queries[0].Reply.begin(), state.Queries[0].Reply.end());
    EXPECT_NE(reply.find("NSD "), std::string::npos) << "the version text";
}

TEST_F(NsdLookup, HostNameThatResolvesToNothingShowsABox) {
    LookupStateRecord state;
    TextPanel panel;
    RunLookup(state, panel, "querka.test", "nothing.querka.test");
    ASSERT_EQ(panel.Messages.size(), 1u);
    EXPECT_EQ(panel.Messages[0].Text, "Error performing DNS lookup");
    EXPECT_EQ(panel.Messages[0].Caption, "Connection Problem");
    EXPECT_EQ(panel.Status, "Sending Request");
    EXPECT_EQ(panel.IpAddresses, "");
}

}  // namespace
}  // namespace querka::test
