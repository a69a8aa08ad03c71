// querka-cli end to end against the test name server and the scripted
// responder: its exact output, its exit status, its usage errors and its
// default server.
#include <stdlib.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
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
    double cpuSeconds = -1;  // user and system time of the run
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

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs querka-cli; with `resolvConf`, in a mount namespace of its own where
// /etc/resolv.conf holds that text.
CliRun RunCli(std::vector<std::string> arguments, std::optional<std::string> resolvConf = {}) {
    std::string outPath, errPath, confPath;
    const int out = TempFile(outPath);
    const int err = TempFile(errPath);
    const int conf = resolvConf ? TempFile(confPath) : -2;
    std::vector<char*> argv = {const_cast<char*>(QK_CLI)};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    CliRun run;
    if (out < 0 || err < 0 || conf == -1) {
        ADD_FAILURE() << "cannot make the output files";
        return run;
    }
    if (resolvConf) {
        std::ofstream(confPath) << *resolvConf;
        close(conf);
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (resolvConf && (unshare(CLONE_NEWNS) != 0 ||
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                           mount(confPath.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)) {
            _exit(126);
        }
        dup2(out, 1);
        dup2(err, 2);
        execv(QK_CLI, argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
        run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    if (resolvConf) unlink(confPath.c_str());
    return run;
}

// The Expires line holds the time of the lookup; everything else is fixed.
std::string MaskExpires(const std::string& out) {
    static const std::regex expires(
        "\nExpires: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");
    return std::regex_replace(out, expires, "\nExpires: <time>\n");
}

// What dig shows for querka.test, A, MX and AAAA, asked of the test server at `server`.
std::string ZoneOutput(const std::string& server) {
    return "Status: Results From " + server + "\n" +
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
           "  ns1.querka.test (127.53.0.11, fd00:53::11)\n"
           "  ns2.querka.test (127.53.0.12)\n";
}
const std::string kZoneOutput = ZoneOutput("127.53.0.1");

// What querka-cli prints when no reply was read: the status and empty results.
std::string NoResults(const std::string& status) {
    return "Status: " + status + "\n" +
           "Expires: \n"
           "NS Admin: \n"
           "IP Addresses:\n"
           "MX Servers:\n"
           "Alias Names:\n"
           "Name Servers:\n";
}

const std::string kUsageText = "Usage: querka-cli DOMAIN [SERVER]\n";

// Exit statuses: 0 a reply was read, 1 an error answered or a name refused,
// 3 no reply or a network failure.
TEST(QuerkaCli, PrintsTheLookupAndItsOutcome) {
    struct Row {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {{"querka.test", "127.53.0.1"}, 0, kZoneOutput, ""},
        {{"querka.test", "fd00:53::1"}, 0, ZoneOutput("fd00:53::1"), ""},
        // A zone on an address that needs none: the reply comes back without it.
        {{"querka.test", "::1%1"}, 0, ZoneOutput("::1%1"), ""},
        // The default server is the first of the (test) resolver configuration.
        {{"querka.test"}, 0, kZoneOutput, ""},
        {{"nomx.querka.test", "dns.querka.test"}, 0,
         "Status: Results From 127.53.0.1\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  198.51.100.7\n  2001:db8::7\nMX Servers:\nAlias Names:\nName Servers:\n"
         "  ns1.querka.test (127.53.0.11, fd00:53::11)\n  ns2.querka.test (127.53.0.12)\n",
         ""},
        {{"v6only.querka.test", "127.53.0.1"}, 0,
         "Status: Results From 127.53.0.1\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  2001:db8::6\nMX Servers:\nAlias Names:\nName Servers:\n",
         ""},
        // The server's answer is an error: the window's text, and its code on stderr.
        {{"missing.querka.test", "127.53.0.1"}, 1, NoResults("Lookup Failed"),
         "querka-cli: the server answered NXDOMAIN\n"},
        // Names that the Lookup command refuses.
        {{"a..b", "127.53.0.1"}, 1, NoResults("Invalid domain name"), ""},
        {{"", "127.53.0.1"}, 1, NoResults("Please select a domain"), ""},
        // No server to ask.
        {{"querka.test", "300.1.2.3"}, 3, NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "nosuch.querka.test"}, 3, NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "[::1]"}, 3, NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "fd00:53::9"}, 3, NoResults("Network Failed"), ""},
        // A link-local address needs its zone: the system cannot send to it.
        {{"querka.test", "fe80::53"}, 3, NoResults("Network Failed"), ""},
        {{"querka.test", ""}, 3, NoResults("Sending Request"),
         "Connection Problem: Please enter a valid server address\n"},
        // Options end at "--": what follows is the domain, whatever it looks like.
        {{"--", "-h.querka.test", "127.53.0.1"}, 1, NoResults("Lookup Failed"),
         "querka-cli: the server answered NXDOMAIN\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_EQ(MaskExpires(run.out), row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(QuerkaCli, ResponseCodesByName) {
    const std::pair<std::uint8_t, std::string> codes[] = {
        {2, "SERVFAIL"}, {5, "REFUSED"}, {9, "NOTAUTH"}, {12, "response code 12"}};
    for (const auto& [code, name] : codes) {
        SCOPED_TRACE(name);
        ScriptedServer server({Answer({Record(kQnamePtr, rr::A, {192, 0, 2, 1})}, code)});
        ASSERT_TRUE(server.Ready());
        CliRun run = RunCli({"querka.test", kScriptedAddress});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, NoResults("Lookup Failed"));
        EXPECT_EQ(run.err, "querka-cli: the server answered " + name + "\n");
    }
}

// The whole wait of a silent server (20 seconds) is spent blocked, not polling.
TEST(QuerkaCli, SilentServerCostsNoCpu) {
    ScriptedServer server({});
    ASSERT_TRUE(server.Ready());
    CliRun run = RunCli({"querka.test", kScriptedAddress});
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.out, NoResults("Server Failed to Respond"));
    EXPECT_EQ(run.err, "");
    // Start-up takes a few hundredths of a second even under the sanitizers;
    // polling the worker over the wait took about 2 seconds.
    EXPECT_LT(run.cpuSeconds, 0.5);
    EXPECT_EQ(server.Queries().size(), 1u);
}

// A server that answers every datagram with TC set and then, over TCP, with
// 65,535 bytes whose every name leads into a chain of some 8,150 pointers
// (the reply reader's hostile fuzz seeds; they answer a question of
// example.com's length). Each lookup used to hold a core for 0.1 s to over
// two minutes.
TEST(QuerkaCli, HostileRepliesOverTcpEndQuickly) {
    for (const char* kind : {"ns", "cname", "mx", "soa", "a"}) {
        SCOPED_TRACE(kind);
        const ReplySeed seed = LoadReplySeed(std::string("hostile_") + kind);
        ASSERT_EQ(seed.reply.size(), 65535u);
        const Bytes records(seed.reply.begin() + seed.queryLength, seed.reply.end());
        const StreamScript hostile = [&seed, records](const Bytes& q) -> std::optional<Bytes> {
            Bytes reply = Reply(q, {records});
            std::copy_n(seed.reply.begin() + 6, 6, reply.begin() + 6);  // the seed's record counts
            return Framed(reply);
        };
        ScriptedServer server({Truncated({}, 0), Truncated({}, 0), Answer({})}, {hostile, hostile});
        ASSERT_TRUE(server.Ready());
        const auto start = std::chrono::steady_clock::now();
        CliRun run = RunCli({"example.com", kScriptedAddress});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        EXPECT_EQ(run.exitStatus, 0);
        // The sound address and exchanger in front of the chain, the
        // exchanger from both replies.
        EXPECT_EQ(MaskExpires(run.out),
                  "Status: Results From 127.53.0.2\nExpires: <time>\nNS Admin: \n"
                  "IP Addresses:\n  192.0.2.1\n"
                  "MX Servers:\n  mail.example.com (Preference 10)\n  mail.example.com (Preference 10)\n"
                  "Alias Names:\nName Servers:\n");
        EXPECT_EQ(server.StreamQueries().size(), 2u);
    }
}

TEST(QuerkaCli, DefaultServerIsTheFirstOfEitherFamily) {
    const std::pair<const char*, const char*> rows[] = {
        {"nameserver ::1\nnameserver 127.53.0.1\n", "::1"},
        {"search querka.test\nnameserver fd00:53:0::1 # test server\nnameserver 127.53.0.9\n", "fd00:53::1"},
        {"nameserver 127.53.0.1\nnameserver ::1\n", "127.53.0.1"},
    };
    for (const auto& [file, server] : rows) {
        SCOPED_TRACE(file);
        CliRun run = RunCli({"querka.test"}, file);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(MaskExpires(run.out), ZoneOutput(server));
    }
}

TEST(QuerkaCli, NoServerConfigured) {
    CliRun run = RunCli({"querka.test"}, "# no server here\nsearch querka.test\n");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "querka-cli: no DNS server is configured (no nameserver line in /etc/resolv.conf); "
              "give one: querka-cli DOMAIN SERVER\n");
}

TEST(QuerkaCli, Usage) {
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        for (std::vector<std::string> arguments :
             {std::vector<std::string>{option}, {"querka.test", option, "127.53.0.1"}}) {
            CliRun help = RunCli(arguments);
            EXPECT_EQ(help.exitStatus, 0);
            EXPECT_TRUE(help.out.starts_with(kUsageText)) << help.out;
            EXPECT_NE(help.out.find("Exit status:"), std::string::npos) << help.out;
            EXPECT_EQ(help.err, "");
        }
    }

    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{}, "no DOMAIN given"},
        {{"-x", "querka.test"}, "unknown option -x"},
        {{"querka.test", "--server"}, "unknown option --server"},
        {{"querka.test", "127.53.0.1", "extra"}, "unexpected argument extra"},
    };
    for (const auto& [arguments, reason] : errors) {
        SCOPED_TRACE(reason);
        CliRun wrong = RunCli(arguments);
        EXPECT_EQ(wrong.exitStatus, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_TRUE(wrong.err.starts_with("querka-cli: " + reason + "\n" + kUsageText)) << wrong.err;
    }
}

}  // namespace
}  // namespace querka::test
