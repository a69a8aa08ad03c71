// querka-cli end to end against the test name server: its exact output, its
// exit status and its default server.
#include <stdlib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace querka::test {
namespace {

struct CliRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// A fresh file of the run's own, open for writing.
int TempFile(std::string& path) {
    path = testing::TempDir() + "querka_cli_XXXXXX";
    return mkstemp(path.data());
}

CliRun RunCli(std::vector<std::string> arguments) {
    std::string outPath, errPath;
    const int out = TempFile(outPath);
    const int err = TempFile(errPath);
    std::vector<char*> argv = {const_cast<char*>(QK_CLI)};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    CliRun run;
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "cannot make the output files";
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        execv(QK_CLI, argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

// The Expires line holds the time of the lookup; everything else is fixed.
std::string MaskExpires(const std::string& out) {
    static const std::regex expires(
        "\nExpires: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");
    return std::regex_replace(out, expires, "\nExpires: <time>\n");
}

// What dig @127.53.0.1 shows for querka.test, A and MX.
const char* const kZoneOutput =
    "Status: Results From 127.53.0.1\n"
    "Expires: <time>\n"
    "NS Admin: \n"
    "IP Addresses:\n"
    "  192.0.2.10\n"
    "  192.0.2.11\n"
    "  192.0.2.12\n"
    "MX Servers:\n"
    "  mail.querka.test (Preference 10)\n"
    "  mail2.querka.test (Preference 20)\n"
    "  backup.mail.querka.test (Preference 20)\n"
    "Alias Names:\n"
    "Name Servers:\n"
    "  ns1.querka.test (127.53.0.11)\n"
    "  ns2.querka.test (127.53.0.12)\n";

const char* const kEmptyResults =
    "Expires: \n"
    "NS Admin: \n"
    "IP Addresses:\n"
    "MX Servers:\n"
    "Alias Names:\n"
    "Name Servers:\n";

TEST(QuerkaCli, PrintsTheLookupAndItsOutcome) {
    struct Row {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {{"querka.test", "127.53.0.1"}, 0, kZoneOutput, ""},
        // The default server is the first of the (test) resolver configuration.
        {{"querka.test"}, 0, kZoneOutput, ""},
        {{"nomx.querka.test", "dns.querka.test"}, 0,
         "Status: Results From 127.53.0.1\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  198.51.100.7\nMX Servers:\nAlias Names:\nName Servers:\n"
         "  ns1.querka.test (127.53.0.11)\n  ns2.querka.test (127.53.0.12)\n",
         ""},
        {{"missing.querka.test", "127.53.0.1"}, 1, std::string("Status: Lookup Failed\n") + kEmptyResults, ""},
        {{"querka.test", "300.1.2.3"}, 1, std::string("Status: Sending Request\n") + kEmptyResults,
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", ""}, 1, std::string("Status: Sending Request\n") + kEmptyResults,
         "Connection Problem: Please enter a valid server address\n"},
        {{"a..b", "127.53.0.1"}, 1, std::string("Status: Invalid domain name\n") + kEmptyResults, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_EQ(MaskExpires(run.out), row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(QuerkaCli, Usage) {
    CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: querka-cli DOMAIN [SERVER]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    CliRun wrong = RunCli({});
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_TRUE(wrong.err.starts_with("Usage: querka-cli DOMAIN [SERVER]\n")) << wrong.err;
}

}  // namespace
}  // namespace querka::test
