// The in-memory result panel: list layout, clearing, bounded input reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/text_panel.h"

namespace querka {
namespace {

using Entries = std::vector<std::string>;

// The line break goes before an entry and not after it, so a list of n entries holds n - 1 breaks.
TEST(TextPanel, ListsHoldOneEntryPerLine) {
    TextPanel panel;
    EXPECT_EQ(panel.Entries(NameServersList), Entries{});
    panel.AppendEntry(NameServersList, "ns1.example.com");
    // AppendText continues the last entry without a break, which is how an address gets behind its
    // name server.
    panel.AppendText(NameServersList, " (198.51.100.5)");
    panel.AppendEntry(NameServersList, "ns2.example.com");
    // An empty entry still counts: it adds only its break, so the text ends in "\r\n" and Entries
    // gives back three items. A list that was never filled gives none.
    panel.AppendEntry(NameServersList, "");
    panel.AppendEntry(IpAddressesList, "192.0.2.1");

    EXPECT_EQ(panel.NameServers, "ns1.example.com (198.51.100.5)\r\nns2.example.com\r\n");
    EXPECT_EQ(panel.Entries(NameServersList), (Entries{"ns1.example.com (198.51.100.5)", "ns2.example.com", ""}));
    EXPECT_EQ(panel.IpAddresses, "192.0.2.1");
    EXPECT_EQ(panel.MxServers, "");
}

TEST(TextPanel, ClearResultsEmptiesListsAndFieldsButNotTheStatus) {
    TextPanel panel;
    panel.SetStatus("Results From 192.0.2.53");
    panel.SetField(ExpiresField, "Sat Jan 01 00:00:00 2000");
    panel.SetField(NsAdminField, "hostmaster@example.com");
    for (ListId list : {IpAddressesList, MxServersList, AliasNamesList, NameServersList}) {
        panel.AppendEntry(list, "old");
    }
    panel.ClearResults();

    EXPECT_EQ(panel.Status, "Results From 192.0.2.53");
    EXPECT_EQ(panel.Expires, "");
    EXPECT_EQ(panel.NsAdmin, "");
    for (ListId list : {IpAddressesList, MxServersList, AliasNamesList, NameServersList}) {
        SCOPED_TRACE(list);
        // Clearing must also reset whatever tells a list that it has entries. Otherwise the next
        // append would put its break first and give "\r\nnew".
        EXPECT_FALSE(panel.HasEntry(list));
        panel.AppendEntry(list, "new");
        EXPECT_EQ(panel.List(list), "new") << "no line break before the first entry";
    }
}

TEST(TextPanel, InputsAreReadWithinTheirBound) {
    TextPanel panel;
    panel.DomainInput = "example.com";
    // The explicit length keeps the embedded null: 10 characters of address, the null and 4 more
    // make 15. Without it, the string would end at the address and the read below would prove
    // nothing about the null.
    panel.ServerInput = std::string("192.0.2.53\0junk", 15);
    char out[8];
    // Eight bytes hold seven characters and the terminator, so "example.com" is cut to "example".
    // The result is the length copied, not the length of the input.
    EXPECT_EQ(panel.ReadDomainText(out, sizeof out), 7u);
    EXPECT_STREQ(out, "example");
    // With a size of 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(panel.ReadServerText(out, 0), 0u);
    char server[32];
    EXPECT_EQ(panel.ReadServerText(server, sizeof server), 10u);
    EXPECT_STREQ(server, "192.0.2.53");

    panel.ShowMessage("Could not reach the server", "Connection Problem");
    // An assertion and not an expectation, because the next lines index the first message.
    ASSERT_EQ(panel.Messages.size(), 1u);
    EXPECT_EQ(panel.Messages[0].Caption, "Connection Problem");
    EXPECT_EQ(panel.Messages[0].Text, "Could not reach the server");
}

}  // namespace
}  // namespace querka
