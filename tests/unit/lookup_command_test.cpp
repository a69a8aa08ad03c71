// The Lookup command's states, and the worker's ends that need no server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/text_panel.h"

namespace querka {
namespace {

int Starts = 0;

// Claims success but runs no worker, so LookupInProgress stays set after the command. A test that
// looks up again must clear the flag itself.
bool CountStart(LookupStateRecord&, ResultPanel&) {
    ++Starts;
    return true;
}

// Returning false tells the command that no worker runs, so the command itself has to end the
// lookup.
bool FailStart(LookupStateRecord&, ResultPanel&) {
    ++Starts;
    return false;
}

// Runs the worker on the caller's thread: the command returns when it ends.
bool RunInline(LookupStateRecord& state, ResultPanel& panel) {
    ++Starts;
    LookupWorker(state, panel);
    return true;
}

void FillResults(TextPanel& panel) {
    for (ListId list : {IpAddressesList, MxServersList, AliasNamesList, NameServersList}) {
        panel.AppendEntry(list, "old");
    }
    panel.SetField(ExpiresField, "old");
    panel.SetField(NsAdminField, "old");
}

// One text serves all six results because FillResults gives each list a single entry: "old" means
// untouched, "" means cleared.
void ExpectResults(const TextPanel& panel, const std::string& text) {
    EXPECT_EQ(panel.IpAddresses, text);
    EXPECT_EQ(panel.MxServers, text);
    EXPECT_EQ(panel.AliasNames, text);
    EXPECT_EQ(panel.NameServers, text);
    EXPECT_EQ(panel.Expires, text);
    EXPECT_EQ(panel.NsAdmin, text);
}

class LookupCommandTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so state and panel start fresh, but
    // Starts lives outside it and must be reset here.
    void SetUp() override {
        Starts = 0;
        FillResults(panel);
        panel.DomainInput = "example.com";
        panel.ServerInput = "192.0.2.53";
    }
    // The limit is 0 seconds and 50,000 microseconds, that is 50 ms; the first test finds the same
    // two numbers in the state.
    void Run(WorkerStarter start) { LookupCommand(state, panel, {TimeLimit{0, 50000}, start, {}}); }

    LookupStateRecord state;
    TextPanel panel;
};

TEST_F(LookupCommandTest, AcceptedLookupClearsResultsAndStartsOneWorker) {
    Run(CountStart);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(panel.Status, "Sending Request");
    ExpectResults(panel, "");
    EXPECT_TRUE(state.LookupInProgress.load());
    EXPECT_EQ(state.LookupDeadline.Seconds, 0);
    EXPECT_EQ(state.LookupDeadline.Microseconds, 50000);
    EXPECT_STREQ(state.DomainText.data(), "example.com");
}

// Starts no lookup: it only reads the defaults, including that the starter is the real thread
// function.
TEST_F(LookupCommandTest, ProductWaitsTwentySecondsPerLookup) {
    LookupOptions defaults;
    EXPECT_EQ(defaults.LookupDeadline.Seconds, 20);
    EXPECT_EQ(defaults.LookupDeadline.Microseconds, 0);
    EXPECT_EQ(defaults.StartWorker, &StartWorkerThread);
}

TEST_F(LookupCommandTest, RefusalsStartNothingAndKeepTheResults) {
    struct Row {
        const char* domain;
        bool running;
        const char* status;
    };
    // One byte over the 63 a label may hold. The rows keep only c_str() pointers, so this string
    // and the next must outlive the table and stay unchanged once it is built.
    const std::string longLabel(64, 'a');
    std::string longUnicodeLabel;
    // Punycode spends at least one digit on each non-ASCII character, so 60 of them plus the
    // prefix "xn--" make at least 64 bytes.
    for (int i = 0; i < 60; ++i) longUnicodeLabel += "\xC3\xBC";  // 60 times u-umlaut
    longUnicodeLabel += ".example";
    // An empty domain is reported even while a lookup runs, so that check comes before the one for
    // a running lookup.
    const Row rows[] = {
        {"", false, "Please select a domain"},
        {"", true, "Please select a domain"},
        {" \t ", false, "Please select a domain"},
        {"example.com", true, "Request in Progress"},
        {"example..com", false, "Invalid domain name"},
        {".example.com", false, "Invalid domain name"},
        {longLabel.c_str(), false, "Invalid domain name"},
        // Names with characters outside ASCII that have no A-label form.
        {"b\xFC"
         "cher.example",
         false, "Invalid domain name"},                            // Latin-1, not UTF-8
        {longUnicodeLabel.c_str(), false, "Invalid domain name"},  // its A-label is over 63
        {"a\xE2\x80\xAE"
         "b.example",
         false, "Invalid domain name"},  // a direction override
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain);
        SCOPED_TRACE(row.running);
        // Stands in for a lookup already under way. A refusal must leave the flag as it was:
        // clearing it would let a second worker start beside the first, and setting it would block
        // later lookups.
        state.LookupInProgress = row.running;
        panel.DomainInput = row.domain;
        Run(CountStart);
        // Never reset within the loop, so this covers the earlier rows as well.
        EXPECT_EQ(Starts, 0);
        EXPECT_EQ(panel.Status, row.status);
        EXPECT_EQ(state.LookupInProgress.load(), row.running);
        ExpectResults(panel, "old");
    }
}

// The name as it goes out: blanks around it trimmed, plain ASCII as typed,
// anything else in A-labels.
TEST_F(LookupCommandTest, DomainAsSent) {
    const std::pair<const char*, const char*> rows[] = {
        {"  acme.test \t", "acme.test"},
        {"WWW.Example.COM", "WWW.Example.COM"},
        {"b\xC3\xBC"
         "cher.example",
         "xn--bcher-kva.example"},
        {"B\xC3\xBC"
         "cher.example.",
         "xn--bcher-kva.example."},
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.example", "xn--e1afmkfd.example"},
        {"\tm\xC3\xBCnchen.test ", "xn--mnchen-3ya.test"},
    };
    for (const auto& [typed, sent] : rows) {
        SCOPED_TRACE(typed);
        // CountStart leaves the lookup running, so without this the second row would be refused
        // with "Request in Progress".
        state.LookupInProgress = false;
        panel.DomainInput = typed;
        Run(CountStart);
        EXPECT_EQ(panel.Status, "Sending Request");
        EXPECT_STREQ(state.DomainText.data(), sent);
    }
}

TEST_F(LookupCommandTest, ThreadThatCannotStartLeavesNoLookupRunning) {
    Run(FailStart);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(panel.Status, "Lookup Failed");
    EXPECT_FALSE(state.LookupInProgress.load());
    // Nothing is reset in between: the second start succeeds only because the failed one cleared
    // LookupInProgress.
    Run(CountStart);
    EXPECT_EQ(Starts, 2);
    EXPECT_EQ(panel.Status, "Sending Request");
}

TEST_F(LookupCommandTest, ServerTextThatGivesNoAddressShowsABoxAndSendsNothing) {
    struct Row {
        const char* server;
        const char* message;
    };
    const Row rows[] = {
        {"", "Please enter a valid server address"},      {"  \t ", "Please enter a valid server address"},
        {"300.1.2.3", "Error performing DNS lookup"},     {"10.0.1", "Error performing DNS lookup"},
        {"[2001:db8::1]", "Error performing DNS lookup"}, {"fe80::1%nosuch0", "Error performing DNS lookup"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.server);
        panel.ServerInput = row.server;
        // Messages from the previous row would otherwise add up and break the count of one.
        panel.Messages.clear();
        Run(RunInline);
        ASSERT_EQ(panel.Messages.size(), 1u);
        EXPECT_EQ(panel.Messages[0].Text, row.message);
        EXPECT_EQ(panel.Messages[0].Caption, "Connection Problem");
        // The worker reports these failures in a message box only, so the status keeps the text
        // set when the lookup was accepted.
        EXPECT_EQ(panel.Status, "Sending Request");
        EXPECT_FALSE(state.LookupInProgress.load());
        EXPECT_EQ(net::OpenSocketCount(), 0);
    }
    EXPECT_EQ(Starts, 6);  // each lookup after the first was accepted
}

TEST_F(LookupCommandTest, SocketThatCannotOpenEndsTheLookup) {
    // Lower the descriptor limit to the lowest free descriptor, so that the
    // next socket cannot be opened.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // open returns the lowest free descriptor, which is the number the next socket would get.
    int lowest = open("/dev/null", O_RDONLY);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = saved;
    // The limit is one more than the highest number allowed: if the lowest free one is 5, a limit
    // of 5 permits 0 to 4, all taken. Only the soft limit drops, so it can be raised again without
    // privileges.
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Run(RunInline);
    // Restored before any check, since the limit holds for the whole process and later tests need
    // descriptors. The worker has already finished, as RunInline does not return earlier.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(panel.Status, "Unable to Open Network Socket");
    EXPECT_TRUE(panel.Messages.empty());
    EXPECT_FALSE(state.LookupInProgress.load());
    EXPECT_EQ(state.ServerAddress, net::IPv4Address(0xC0000235));
    EXPECT_EQ(net::OpenSocketCount(), 0);
}

}  // namespace
}  // namespace querka
