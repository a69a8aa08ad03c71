// querka-cli end to end against the test name server and the scripted
// responder: its exact output, its exit status, its usage errors and its
// default server; its JSON document against its text.
#include <stdlib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "lookup/server_text.h"
#include "system/tls.h"
#include "test_support.h"

namespace querka::test {
namespace {

struct CliRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
    long wakes = -1;    // the times the run blocked and woke again (voluntary context switches)
    long peakKiB = -1;  // the most memory it held at once (maximum resident set)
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

// querka-cli runs in a zone five and a half hours east of UTC, so that its
// local times and UTC differ in hours and in minutes.
constexpr const char* kCliZone = "<+0530>-5:30";

// A querka-cli that has been started, and the files of its output.
struct StartedCli {
    pid_t pid = -1;
    std::string outPath, errPath, confPath;
};

// Starts querka-cli; with `resolvConf`, in a mount namespace of its own where
// /etc/resolv.conf holds that text.
StartedCli StartCli(std::vector<std::string> arguments, std::optional<std::string> resolvConf = {}) {
    StartedCli cli;
    const int out = TempFile(cli.outPath);
    const int err = TempFile(cli.errPath);
    const int conf = resolvConf ? TempFile(cli.confPath) : -2;
    std::vector<char*> argv = {const_cast<char*>(QK_CLI)};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (out < 0 || err < 0 || conf == -1) {
        ADD_FAILURE() << "cannot make the output files";
        return cli;
    }
    if (resolvConf) {
        std::ofstream(cli.confPath) << *resolvConf;
        close(conf);
    }
    cli.pid = fork();
    if (cli.pid == 0) {
        if (resolvConf &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(cli.confPath.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)) {
            _exit(126);
        }
        dup2(out, 1);
        dup2(err, 2);
        setenv("TZ", kCliZone, 1);
        execv(QK_CLI, argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    return cli;
}

// Waits for a started querka-cli to end.
CliRun FinishCli(const StartedCli& cli) {
    CliRun run;
    int status = 0;
    rusage usage{};
    if (cli.pid > 0 && wait4(cli.pid, &status, 0, &usage) == cli.pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
        run.wakes = usage.ru_nvcsw;
        run.peakKiB = usage.ru_maxrss;
    }
    run.out = ReadFile(cli.outPath);
    run.err = ReadFile(cli.errPath);
    unlink(cli.outPath.c_str());
    unlink(cli.errPath.c_str());
    if (!cli.confPath.empty()) unlink(cli.confPath.c_str());
    return run;
}

CliRun RunCli(std::vector<std::string> arguments, std::optional<std::string> resolvConf = {}) {
    return FinishCli(StartCli(std::move(arguments), std::move(resolvConf)));
}

// The lookup's time on the status line, "in 23 ms", as "in <ms> ms".
std::string MaskMilliseconds(const std::string& status) {
    static const std::regex milliseconds("^(Status: )?(Results From [^\n]+) in [0-9]+ ms(\n|$)");
    return std::regex_replace(status, milliseconds, "$1$2 in <ms> ms$3");
}

// The Expires line holds the time of the lookup, and the status line how
// long it took; everything else is fixed.
std::string MaskExpires(const std::string& out) {
    static const std::regex expires(
        "\nExpires: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");
    return MaskMilliseconds(std::regex_replace(out, expires, "\nExpires: <time>\n"));
}

// What dig shows for querka.test, A, MX and AAAA, asked of the test server at `server`.
std::string ZoneOutput(const std::string& server) {
    return "Status: Results From " + server + " in <ms> ms\n" +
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

using Json = nlohmann::json;

// A query's object in the document when its one datagram was answered with
// NOERROR, its time masked.
Json Answered(const char* type, bool edns, bool ad = false) {
    return {{"type", type}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
            {"sends", 1},   {"tcp", false},       {"edns", edns},       {"ad", ad}};
}

// Each key of `expected` has its value in `doc`, times masked (below).
void ExpectValues(const Json& doc, const Json& expected);

const std::string kUsageText = "Usage: querka-cli [OUTPUT]... [QUERY]... [TRANSPORT]... DOMAIN [SERVER]...\n";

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
        {{"@127.53.0.1", "querka.test"}, 0, kZoneOutput, ""},
        {{"nomx.querka.test", "dns.querka.test"},
         0,
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  198.51.100.7\n  2001:db8::7\nMX Servers:\nAlias Names:\nName Servers:\n"
         "  ns1.querka.test (127.53.0.11, fd00:53::11)\n  ns2.querka.test (127.53.0.12)\n",
         ""},
        {{"v6only.querka.test", "127.53.0.1"},
         0,
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  2001:db8::6\nMX Servers:\nAlias Names:\nName Servers:\n",
         ""},
        // The server's answer is an error: the window's text, and its code on stderr.
        {{"missing.querka.test", "127.53.0.1"},
         1,
         NoResults("Lookup Failed"),
         "querka-cli: the server answered NXDOMAIN\n"},
        // Names that the Lookup command refuses.
        {{"a..b", "127.53.0.1"}, 1, NoResults("Invalid domain name"), ""},
        {{"", "127.53.0.1"}, 1, NoResults("Please select a domain"), ""},
        // No server to ask.
        {{"querka.test", "300.1.2.3"},
         3,
         NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "nosuch.querka.test"},
         3,
         NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "[::1]"},
         3,
         NoResults("Sending Request"),
         "Connection Problem: Error performing DNS lookup\n"},
        {{"querka.test", "fd00:53::9"}, 3, NoResults("Network Failed"), ""},
        // A link-local address needs its zone: the system cannot send to it.
        {{"querka.test", "fe80::53"}, 3, NoResults("Network Failed"), ""},
        {{"querka.test", ""},
         3,
         NoResults("Sending Request"),
         "Connection Problem: Please enter a valid server address\n"},
        // Options end at "--": what follows is the domain, whatever it looks like.
        {{"--", "-h.querka.test", "127.53.0.1"},
         1,
         NoResults("Lookup Failed"),
         "querka-cli: the server answered NXDOMAIN\n"},
        // An address as the domain: its host names, under their own heading.
        {{"192.0.2.65", "127.53.0.1"},
         0,
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: \n"
         "Host Names:\n  host65.querka.test\nMX Servers:\nAlias Names:\n  65.64-127.2.0.192.in-addr.arpa\n"
         "Name Servers:\n  ns1.querka.test\n",
         ""},
        {{"192.0.2.99", "127.53.0.1"},
         1,
         "Status: Lookup Failed\nExpires: \nNS Admin: \nHost Names:\nMX Servers:\nAlias Names:\nName Servers:\n",
         "querka-cli: the server answered NXDOMAIN\n"},
        // With a trailing dot, the same digits are a name.
        {{"192.0.2.10.", "127.53.0.1"}, 1, NoResults("Lookup Failed"), "querka-cli: the server answered REFUSED\n"},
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
    const std::pair<std::uint8_t, std::string> codes[] = {{2, "SERVFAIL"},
                                                          {5, "REFUSED"},
                                                          {9, "NOTAUTH"},
                                                          {12, "RCODE12"}};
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

Json ParseDocument(const std::string& out);
std::string TextOf(const Json& doc);

// The whole wait of a silent server (20 seconds, the sends again
// included) is spent blocked, not polling; a --json run beside the text run
// ends the same.
TEST(QuerkaCli, SilentServerWaitsBlocked) {
    ScriptedServer server({});
    ASSERT_TRUE(server.Ready());
    const StartedCli startedJson = StartCli({"querka.test", "--json", kScriptedAddress});
    const CliRun run = RunCli({"querka.test", kScriptedAddress});
    const CliRun json = FinishCli(startedJson);
    for (const CliRun* r : {&run, &json}) {
        EXPECT_EQ(r->exitStatus, 3);
        EXPECT_EQ(r->err, "");
        // The wait wakes for each send and the one reply, and start-up and
        // exit block a few times more: about ten wakes, under the sanitizers
        // too. A front end that polled the worker even every 0.2 s would
        // wake a hundred times over the wait (every 0.1 ms: 96,000 times).
        EXPECT_LT(r->wakes, 100);
    }
    EXPECT_EQ(run.out, NoResults("Server Failed to Respond"));
    const Json doc = ParseDocument(json.out);
    EXPECT_EQ(TextOf(doc), NoResults("Server Failed to Respond"));
    EXPECT_EQ(doc.value("outcome", ""), "no-reply");
    EXPECT_EQ(doc.value("server", ""), kScriptedAddress);
    // Each run: A and MX sent five times, as many as the fixed schedule
    // has in 20 s (0, 1, 3, 7 and 15 s), here at the pace of the AAAA
    // reply; AAAA once, as the responder answers it.
    EXPECT_EQ(server.Queries().size(), 22u);
    ExpectValues(doc, {{"elapsed_ms", "<ms>"},
                       {"queries",
                        {{{"type", "A"},
                          {"outcome", "no-reply"},
                          {"rcode", nullptr},
                          {"ms", nullptr},
                          {"sends", 5},
                          {"tcp", false},
                          {"edns", false},
                          {"ad", false}},
                         {{"type", "MX"},
                          {"outcome", "no-reply"},
                          {"rcode", nullptr},
                          {"ms", nullptr},
                          {"sends", 5},
                          {"tcp", false},
                          {"edns", false},
                          {"ad", false}},
                         Answered("AAAA", false)}}});
    // At the deadline, with room for a sanitizer build on a busy machine; a
    // deadline counted from the last send would end at 35 s.
    EXPECT_GE(doc.value("elapsed_ms", 0), 20000);
    EXPECT_LT(doc.value("elapsed_ms", 0), 25000);
}

// A server that answers every datagram with TC set and then, over TCP, with
// 65,535 bytes whose every name leads into a chain of some 8,150 pointers
// (the reply reader's hostile fuzz seeds; they answer a question of
// example.com's length). The lookup ends once both are read, long before its
// deadline of 20 s. What reading them costs is counted by the unit test
// ReaderTest.HostileRepliesReadInLinearWork and timed in bench/.
TEST(QuerkaCli, HostileRepliesOverTcpEndWithTheirReading) {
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
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
        EXPECT_EQ(run.exitStatus, 0);
        // The sound address and exchanger in front of the chain, the
        // exchanger from both replies.
        EXPECT_EQ(MaskExpires(run.out),
                  "Status: Results From 127.53.0.2 in <ms> ms\nExpires: <time>\nNS Admin: \n"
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
            EXPECT_NE(help.out.find("  --json "), std::string::npos) << help.out;
            EXPECT_NE(help.out.find("  -t, --type TYPE "), std::string::npos) << help.out;
            EXPECT_EQ(help.err, "");
        }
    }

    std::vector<std::string> seventeenTypes = {"querka.test"};
    for (const char* type : {"A", "NS", "CNAME", "SOA", "PTR", "MX", "TXT", "AAAA", "SRV", "DS", "RRSIG", "NSEC",
                             "DNSKEY", "TLSA", "SVCB", "HTTPS", "CAA"}) {
        seventeenTypes.insert(seventeenTypes.end(), {"-t", type});
    }
    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{}, "no DOMAIN given"},
        // Types: the name as given; TYPEnnn up to 65535; at most 16.
        {{"-t", "FOO", "querka.test"}, "unknown type FOO"},
        {{"querka.test", "--type", "TYPE65536"}, "unknown type TYPE65536"},
        {{"querka.test", "-t"}, "-t needs a TYPE"},
        {{"querka.test", "--type"}, "--type needs a TYPE"},
        {seventeenTypes, "more than 16 types"},
        {{"-z", "querka.test"}, "unknown option -z"},
        {{"querka.test", "--server"}, "unknown option --server"},
        // dig's forms: an unknown +word is never a domain or a server, and a
        // bad value sends nothing.
        {{"+short2", "querka.test", "@127.53.0.1"}, "unknown option +short2"},
        {{"querka.test", "-p", "0"}, "the port 0 is not 1 to 65535"},
        {{"querka.test", "+bufsize=100"}, "the buffer size 100 is not 512 to 4096"},
        {{"querka.test", "-c", "XX"}, "unknown class XX"},
        {{"querka.test", "+subnet=192.0.2.0/40"}, "the subnet 192.0.2.0/40 has a prefix longer than its address"},
        {{"querka.test", "+time=0"}, "the time-out 0 is not 1 to 60 seconds"},
        {{"querka.test", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"},
         "more than 16 servers"},
        // With --json too, usage errors are text on stderr alone.
        {{"--json"}, "no DOMAIN given"},
        {{"--json", "querka.test", "--jsonx"}, "unknown option --jsonx"},
        {{"@127.53.0.1"}, "no DOMAIN given"},
    };
    for (const auto& [arguments, reason] : errors) {
        SCOPED_TRACE(reason);
        CliRun wrong = RunCli(arguments);
        EXPECT_EQ(wrong.exitStatus, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_TRUE(wrong.err.starts_with("querka-cli: " + reason + "\n" + kUsageText)) << wrong.err;
    }
}

// --- -t TYPE ---------------------------------------------------------------

// The records of the zone rr.test on the test server
// (tests/data/zones/rr.test.zone): one of every type that has a form of its
// own, and one of a type without a name, each as a zone file writes it.
struct ZoneRecord {
    std::string name;
    std::string type;
    std::uint32_t ttl;
    std::string data;
};

const std::string kSoaText = "ns.rr.test. hostmaster.rr.test. 2026121601 7200 900 1209600 300";
const std::string kDsText = "60485 5 1 2BB183AF5F22588179A53B0A98631FAD1A292118";
const std::string kTlsaDigest = "D2ABDE240D7CD3EE6B4B28C54DF034B97983A1D16E8A410E4561CB106618E971";
const std::string kHash = "c93f1e400f26708f98cb19d936620da35eec8f72e57f9eec01c1afd6";

const ZoneRecord kZoneRecords[] = {
    {"rr.test.", "A", 3600, "192.0.2.80"},
    {"rr.test.", "NS", 3600, "ns.rr.test."},
    {"rr.test.", "SOA", 3600, kSoaText},
    {"rr.test.", "PTR", 3600, "host.rr.test."},
    {"rr.test.", "HINFO", 3600, R"("DEC-2060" "TOPS20")"},
    {"rr.test.", "MX", 3600, "10 mail.rr.test."},
    {"rr.test.", "TXT", 3600, R"("only text")"},
    {"rr.test.", "TXT", 3600, R"("first" "second string" "third")"},
    {"rr.test.", "TXT", 3600, R"("quote\" backslash\\ tab\009 caf\195\169 del\127")"},
    // Split at 255 bytes, read back whole.
    {"rr.test.", "TXT", 3600, "\"" + std::string(255, 'x') + "\" \"tail\""},
    {"rr.test.", "RP", 3600, "admin.rr.test. info.rr.test."},
    {"rr.test.", "AFSDB", 3600, "1 afs.rr.test."},
    {"rr.test.", "AAAA", 3600, "2001:db8::80"},
    {"rr.test.", "LOC", 3600, "42 21 54.000 N 71 6 18.000 W -24.00m 30m 10000m 10m"},
    {"rr.test.", "NAPTR", 3600, R"(100 10 "u" "E2U+sip" "!^.*$!sip:information@foo.se!i" .)"},
    {"rr.test.", "KX", 3600, "10 kx.rr.test."},
    {"rr.test.", "CERT", 3600, "PKIX 12345 RSASHA256 AAEC"},
    {"rr.test.", "SPF", 3600, R"("v=spf1 -all")"},
    {"rr.test.", "URI", 3600, R"(10 1 "ftp://ftp1.example.com/public")"},
    {"rr.test.", "CAA", 300, R"(0 issue "ca.example.net")"},
    {"rr.test.", "SSHFP", 3600, "2 1 123456789ABCDEF67890123456789ABCDEF67890"},
    {"rr.test.", "DNSKEY", 3600,
     "256 3 5 AQPSKmynfzW4kyBv015MUG2DeIQ3Cbl+BBZH4b/0PY1kxkmvHjcZc8nokfzj31GajIQKY+5CptLr3buXA10hWqTkF7H6RfoRqXQeog"
     "mMHfpftf6zMv1LyBUgia7za6ZEzOJBOztyvhjL742iU/TpPSEDhm2SNKLijfUppn1UaNvv4w=="},
    {"rr.test.", "RRSIG", 3600,
     "A 5 2 3600 20270101000000 20261201000000 2642 rr.test. oJB1W6WNGv+ldvQ3WDG0MQkg5IEhjRip8WTrPYGv07h108dUKGMeDPKi"
     "jVCHX3DDKdfb+v6oB9wfuh3DTJXUAfI/M0zmO/zz8bW0Rznl8O3tGNazPwQKkRN20XPXV6nwwfoXmJQbsLNrLfkGJ5D6fwFm8nN+6pBzeDQfsS3"
     "Ap3o="},
    {"rr.test.", "NSEC", 3600, "host.rr.test. A NS SOA MX TXT AAAA RRSIG NSEC DNSKEY TYPE1234"},
    {"rr.test.", "NSEC3PARAM", 3600, "1 0 12 AABBCCDD"},
    {"rr.test.", "CDS", 3600, kDsText},
    {"rr.test.", "CDNSKEY", 3600, "0 3 0 AA=="},
    {"rr.test.", "CSYNC", 3600, "2026121601 3 A NS AAAA"},
    {"rr.test.", "ZONEMD", 3600,
     "2026121601 1 1 C68090D90A7AED716BC459F9340E3D7C1370D4D24B7E2FC3A1DDC0B9A87153B9A9713B3C9AE5CC27777F98B8E730044C"},
    {"rr.test.", "SVCB", 3600, "0 svc.rr.test."},
    // The parameters in the order of their keys, whatever the zone file's.
    {"rr.test.", "HTTPS", 3600,
     R"(1 . mandatory=alpn,port alpn="h2,h3" no-default-alpn port=8443 ipv4hint=192.0.2.1,192.0.2.2 ech=AAEC )"
     R"(ipv6hint=2001:db8::1 key65000="x y")"},
    {"rr.test.", "EUI48", 3600, "00-00-5e-00-53-2a"},
    {"rr.test.", "EUI64", 3600, "00-00-5e-ef-10-00-00-2a"},
    {"rr.test.", "TYPE65280", 3600, R"(\# 3 ABCDEF)"},
    {"www.rr.test.", "CNAME", 3600, "rr.test."},
    {"dname.rr.test.", "DNAME", 3600, "example.net."},
    {"_sip._udp.rr.test.", "SRV", 3600, "0 5 5060 sip.rr.test."},
    {"_443._tcp.rr.test.", "TLSA", 3600, "0 0 1 " + kTlsaDigest},
    {"_dmarc.rr.test.", "TXT", 3600, R"("v=DMARC1; p=reject; rua=mailto:dmarc@rr.test")"},
    {kHash + "._smimecert.rr.test.", "SMIMEA", 3600, "3 0 1 " + kTlsaDigest},
    {kHash + "._openpgpkey.rr.test.", "OPENPGPKEY", 3600, "AAEC/w=="},
    {"sec.rr.test.", "DS", 3600, kDsText},
};

// A record of the document, as ParseDocument has checked its keys.
Json RecordObject(const std::string& query, const std::string& section, const std::string& name,
                  const std::string& type, std::uint32_t ttl, const std::string& data) {
    return {{"query", query}, {"section", section}, {"name", name}, {"type", type},
            {"class", "IN"},  {"ttl", ttl},         {"data", data}};
}

// The records of a document's `section`, in an order of their own (a
// server may give the records of a set in any order).
Json SortedRecords(const Json& doc, const std::string& section) {
    std::vector<Json> found;
    for (const Json& record : doc["records"]) {
        if (record["section"] == section) found.push_back(record);
    }
    std::sort(found.begin(), found.end(), [](const Json& a, const Json& b) { return a.dump() < b.dump(); });
    return found;
}

// The arguments asking `types` of `domain` at the test server.
std::vector<std::string> TypeArguments(std::vector<std::string> leading, const std::string& domain,
                                       const std::vector<std::string>& types) {
    for (const std::string& type : types) {
        leading.push_back("-t");
        leading.push_back(type);
    }
    leading.push_back(domain);
    leading.push_back(kNsdAddress);
    return leading;
}

// Every record of the zone, asked by its type of its owner (16 types at most
// a run, the runs side by side), read back through the document: each
// query's answer holds exactly the records of its type, with their owner,
// type, class, TTL and text.
TEST(QuerkaCliTypes, EveryTypeReadsBackAsTheZoneHoldsIt) {
    struct Run {
        std::string domain;
        std::vector<std::string> types;
        Json expected = Json::array();
        StartedCli started;
    };
    std::vector<Run> runs;
    for (const ZoneRecord& record : kZoneRecords) {
        const std::string domain = record.name.substr(0, record.name.size() - 1);
        auto run = std::find_if(runs.begin(), runs.end(), [&](const Run& r) {
            return r.domain == domain &&
                   (r.types.size() < 16 || std::find(r.types.begin(), r.types.end(), record.type) != r.types.end());
        });
        if (run == runs.end()) {
            run = runs.insert(runs.end(), Run());
            run->domain = domain;
        }
        if (std::find(run->types.begin(), run->types.end(), record.type) == run->types.end()) {
            run->types.push_back(record.type);
        }
        run->expected.push_back(RecordObject(record.type, "answer", record.name, record.type, record.ttl, record.data));
    }
    for (Run& run : runs) run.started = StartCli(TypeArguments({"--json"}, run.domain, run.types));
    for (Run& run : runs) {
        SCOPED_TRACE(run.domain + " " + testing::PrintToString(run.types));
        const CliRun cli = FinishCli(run.started);
        EXPECT_EQ(cli.exitStatus, 0);
        EXPECT_EQ(cli.err, "");
        const Json doc = ParseDocument(cli.out);
        if (doc.is_null()) continue;
        EXPECT_EQ(doc["outcome"], "reply");
        std::vector<std::string> asked;
        for (const Json& query : doc["queries"]) {
            asked.push_back(query["type"]);
            EXPECT_EQ(query["rcode"], "NOERROR");
        }
        EXPECT_EQ(asked, run.types);
        const Json answers = SortedRecords(doc, "answer");
        EXPECT_EQ(answers.size(), run.expected.size());
        for (const Json& record : run.expected) {
            EXPECT_NE(std::find(answers.begin(), answers.end(), record), answers.end()) << record.dump();
        }
    }
}

// The records of the other sections: a negative answer's SOA, with the
// negative TTL, for each query; a referral's name server and its address.
TEST(QuerkaCliTypes, AuthorityAndAdditionalRecords) {
    const Json soa = RecordObject("CAA", "authority", "rr.test.", "SOA", 300, kSoaText);
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        Json authority;
        Json additional;
    } rows[] = {
        // No such name: the first query decides the outcome.
        {TypeArguments({"--json"}, "nosuch.rr.test", {"CAA", "TXT"}),
         1,
         {soa, RecordObject("TXT", "authority", "rr.test.", "SOA", 300, kSoaText)},
         Json::array()},
        // No record of the type.
        {TypeArguments({"--json"}, "ns.rr.test", {"CAA"}), 0, {soa}, Json::array()},
        {TypeArguments({"--json"}, "sec.rr.test", {"MX"}),
         0,
         {RecordObject("MX", "authority", "sec.rr.test.", "NS", 3600, "ns.sec.rr.test.")},
         {RecordObject("MX", "additional", "ns.sec.rr.test.", "A", 3600, "127.53.0.21")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        const Json doc = ParseDocument(run.out);
        if (doc.is_null()) continue;
        EXPECT_EQ(SortedRecords(doc, "answer"), Json::array());
        EXPECT_EQ(SortedRecords(doc, "authority"), row.authority);
        EXPECT_EQ(SortedRecords(doc, "additional"), row.additional);
    }
}

// Each query's time, "in 12 ms", as "in <ms> ms".
std::string MaskAllMilliseconds(const std::string& out) {
    static const std::regex milliseconds(" in [0-9]+ ms(,|\n)");
    return std::regex_replace(out, milliseconds, " in <ms> ms$1");
}

// A run of querka-cli and what it ends with.
struct CliCase {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;  // as `mask` leaves it
    std::string err;
};

void ExpectRuns(std::span<const CliCase> cases, std::string (*mask)(const std::string&)) {
    for (const CliCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(mask(run.out), c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// The text: a heading line for each query, its answer records, or its
// authority records under their own heading when it has no answer; then
// the Status line.
TEST(QuerkaCliTypes, TextOutput) {
    const std::string soa = "    rr.test. 300 IN SOA " + kSoaText + "\n";
    const CliCase cases[] = {
        {TypeArguments({}, "rr.test", {"CAA", "HINFO"}), 0,
         "CAA: NOERROR in <ms> ms\n"
         "  rr.test. 300 IN CAA 0 issue \"ca.example.net\"\n"
         "HINFO: NOERROR in <ms> ms\n"
         "  rr.test. 3600 IN HINFO \"DEC-2060\" \"TOPS20\"\n"
         "Status: Results From 127.53.0.1 in <ms> ms\n",
         ""},
        // An alias, followed by the server.
        {TypeArguments({}, "www.rr.test", {"MX"}), 0,
         "MX: NOERROR in <ms> ms\n"
         "  www.rr.test. 3600 IN CNAME rr.test.\n"
         "  rr.test. 3600 IN MX 10 mail.rr.test.\n"
         "Status: Results From 127.53.0.1 in <ms> ms\n",
         ""},
        // No record of the type, and a referral.
        {TypeArguments({}, "sec.rr.test", {"DS", "MX"}), 0,
         "DS: NOERROR in <ms> ms\n"
         "  sec.rr.test. 3600 IN DS " +
             kDsText +
             "\n"
             "MX: NOERROR in <ms> ms\n"
             "  Authority:\n"
             "    sec.rr.test. 3600 IN NS ns.sec.rr.test.\n"
             "Status: Results From 127.53.0.1 in <ms> ms\n",
         ""},
        {TypeArguments({}, "ns.rr.test", {"CAA"}), 0,
         "CAA: NOERROR in <ms> ms\n  Authority:\n" + soa + "Status: Results From 127.53.0.1 in <ms> ms\n", ""},
        {TypeArguments({}, "nosuch.rr.test", {"TXT", "A"}), 1,
         "TXT: NXDOMAIN in <ms> ms\n  Authority:\n" + soa + "A: NXDOMAIN in <ms> ms\n  Authority:\n" + soa +
             "Status: Lookup Failed\n",
         "querka-cli: the server answered NXDOMAIN\n"},
        // No reply.
        {{"-t", "TXT", "rr.test", "fd00:53::9"}, 3, "TXT: no reply\nStatus: Network Failed\n", ""},
    };
    ExpectRuns(cases, MaskAllMilliseconds);
}

// How the types and the server are given: a type in any case or by number,
// given twice and asked once; the server before or after DOMAIN, with -t or
// without.
TEST(QuerkaCliTypes, TypesAndServerAsGiven) {
    const Json caa = RecordObject("CAA", "answer", "rr.test.", "CAA", 300, R"(0 issue "ca.example.net")");
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> asked;
        Json answers;
    } rows[] = {
        {{"--json", "-t", "type65280", "--type", "CAA", "-t", "TYPE65280", "rr.test", "127.53.0.1"},
         {"TYPE65280", "CAA"},
         {caa, RecordObject("TYPE65280", "answer", "rr.test.", "TYPE65280", 3600, R"(\# 3 ABCDEF)")}},
        {{"--json", "-t", "caa", "@127.53.0.1", "rr.test"}, {"CAA"}, {caa}},
        {{"--json", "-t", "Caa", "rr.test", "@127.53.0.1"}, {"CAA"}, {caa}},
        // Without -t, the window's queries, their records in the document too.
        {{"--json", "rr.test", "@127.53.0.1"},
         {"A", "MX", "AAAA"},
         {RecordObject("MX", "answer", "rr.test.", "MX", 3600, "10 mail.rr.test."),
          RecordObject("A", "answer", "rr.test.", "A", 3600, "192.0.2.80"),
          RecordObject("AAAA", "answer", "rr.test.", "AAAA", 3600, "2001:db8::80")}},
        {{"--json", "-t", "txt", "_dmarc.rr.test", "127.53.0.1"},
         {"TXT"},
         {RecordObject("TXT", "answer", "_dmarc.rr.test.", "TXT", 3600,
                       R"("v=DMARC1; p=reject; rua=mailto:dmarc@rr.test")")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        const Json doc = ParseDocument(run.out);
        if (doc.is_null()) continue;
        EXPECT_EQ(doc["server"], "127.53.0.1");
        std::vector<std::string> asked;
        for (const Json& query : doc["queries"]) asked.push_back(query["type"]);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(SortedRecords(doc, "answer"), row.answers);
    }
}

// An address as DOMAIN: the types are asked of its reverse name.
TEST(QuerkaCliTypes, ReverseLookup) {
    const CliRun run = RunCli({"--json", "-t", "PTR", "-t", "NS", "192.0.2.10", "@127.53.0.1"});
    EXPECT_EQ(run.exitStatus, 0);
    const Json doc = ParseDocument(run.out);
    if (doc.is_null()) return;
    EXPECT_EQ(doc["reverse_name"], "10.2.0.192.in-addr.arpa");
    ExpectValues(doc, {{"queries", {Answered("PTR", true), Answered("NS", true)}}});
    EXPECT_EQ(SortedRecords(doc, "answer"),
              Json::array(
                  {RecordObject("PTR", "answer", "10.2.0.192.in-addr.arpa.", "PTR", 3600, "querka.test."),
                   RecordObject("PTR", "answer", "10.2.0.192.in-addr.arpa.", "PTR", 3600, "web.querka.test.")}));
    // The reverse name has no name servers of its own: its zone's SOA.
    Json negative = Json::array();
    for (const Json& record : SortedRecords(doc, "authority")) {
        if (record["query"] == "NS") negative.push_back(record);
    }
    EXPECT_EQ(negative,
              Json::array({RecordObject("NS", "authority", "2.0.192.in-addr.arpa.", "SOA", 300,
                                        "ns1.querka.test. hostmaster.querka.test. 2026121601 7200 900 1209600 300")}));
}

// --- --json ---------------------------------------------------------------

// The arguments of the text run that matches a --json run: the same without
// "--json" (which counts only before "--").
std::vector<std::string> WithoutJson(std::vector<std::string> arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    arguments.erase(std::remove(arguments.begin(), end, "--json"), end);
    return arguments;
}

// The calendar time that an Expires of the document stands for; -1 for a text
// that is not ISO 8601 with an offset.
std::int64_t InstantOf(const std::string& iso) {
    static const std::regex form(
        R"(([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})([+-])([0-9]{2}):([0-9]{2}))");
    std::smatch m;
    if (!std::regex_match(iso, m, form)) return -1;
    const auto field = [&m](int i) { return std::stoi(m[i].str()); };
    std::tm utc{};
    utc.tm_year = field(1) - 1900;
    utc.tm_mon = field(2) - 1;
    utc.tm_mday = field(3);
    utc.tm_hour = field(4);
    utc.tm_min = field(5);
    utc.tm_sec = field(6);
    const int offset = (m[7] == "-" ? -1 : 1) * (field(8) * 3600 + field(9) * 60);
    return static_cast<std::int64_t>(timegm(&utc)) - offset;
}

bool IsStringArray(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
}

using Check = std::function<bool(const Json&)>;

// Whether `value` is an array of objects with exactly these two keys, each
// value passing its check.
bool IsObjectArray(const Json& value, const char* key1, const Check& check1, const char* key2, const Check& check2) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [&](const Json& item) {
               return item.is_object() && item.size() == 2 && item.contains(key1) && check1(item[key1]) &&
                      item.contains(key2) && check2(item[key2]);
           });
}

// The options of a lookup in its document: recurse, cd, class, edns, cookie,
// bufsize, dnssec, nsid, subnet, port, tcp, timeout.
constexpr std::size_t kOptionKeys = 12;

// The document that a --json run wrote: one line and its newline, every key
// with a value of its type. A failure leaves a document that matches nothing.
Json ParseDocument(const std::string& out) {
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        ADD_FAILURE() << "not one line: " << out;
        return Json();
    }
    const Json doc = Json::parse(out, nullptr, false);
    const auto stringOrNull = [](const Json& v) { return v.is_string() || v.is_null(); };
    const auto isString = [](const Json& v) { return v.is_string(); };
    const auto isCount = [](const Json& v) { return v.is_number_unsigned(); };
    const std::pair<const char*, Check> keys[] = {
        {"domain", isString},
        {"server", stringOrNull},
        {"transport", [](const Json& v) { return v == "udp" || v == "tcp" || v == "tls"; }},
        {"port", [&](const Json& v) { return isCount(v) || v.is_null(); }},
        {"tls",
         [&](const Json& v) {
             return v.is_null() ||
                    (v.is_object() && v.size() == 5 && stringOrNull(v.value("version", Json(0))) &&
                     isString(v.value("authentication_name", Json())) && v.value("verified", Json()).is_boolean() &&
                     (v.value("pin_matched", Json(0)).is_boolean() || v.value("pin_matched", Json(0)).is_null()) &&
                     stringOrNull(v.value("error", Json(0))));
         }},
        {"status", isString},
        {"outcome", [](const Json& v) { return v == "reply" || v == "error" || v == "no-reply"; }},
        {"rcode", stringOrNull},
        {"expires", stringOrNull},
        {"ttl", [&](const Json& v) { return isCount(v) || v.is_null(); }},
        {"ns_admin", [](const Json& v) { return v.is_null() || (v.is_string() && v != ""); }},
        {"reverse_name", stringOrNull},
        {"ip_addresses", IsStringArray},
        {"host_names", IsStringArray},
        {"mx_servers", [&](const Json& v) { return IsObjectArray(v, "name", isString, "preference", isCount); }},
        {"alias_names", IsStringArray},
        {"name_servers", [&](const Json& v) { return IsObjectArray(v, "name", isString, "addresses", IsStringArray); }},
        {"nsid",
         [&](const Json& v) {
             return v.is_null() || IsObjectArray(Json::array({v}), "hex", isString, "text", isString);
         }},
        {"client_subnet",
         [&](const Json& v) {
             return v.is_null() ||
                    (v.is_object() && v.size() == 3 && isString(v.value("address", Json())) &&
                     isCount(v.value("source_prefix", Json())) && isCount(v.value("scope_prefix", Json())));
         }},
        {"options", [](const Json& v) { return v.is_object() && v.size() == kOptionKeys; }},
        {"elapsed_ms", [&](const Json& v) { return isCount(v) || v.is_null(); }},
        {"queries",
         [&](const Json& v) {
             return v.is_array() && std::all_of(v.begin(), v.end(), [&](const Json& q) {
                        const bool answered = q.value("outcome", "") == "reply" || q.value("outcome", "") == "error";
                        return q.is_object() && q.size() == 9 && q.contains("type") && q["type"].is_string() &&
                               (answered || q.value("outcome", "") == "no-reply" ||
                                q.value("outcome", "") == "not-sent") &&
                               q.contains("rcode") && (answered ? q["rcode"].is_string() : q["rcode"].is_null()) &&
                               q.contains("ms") && (answered ? isCount(q["ms"]) : q["ms"].is_null()) &&
                               q.contains("sends") && isCount(q["sends"]) &&
                               (q["sends"] == 0) == (q["outcome"] == "not-sent") && q.contains("tcp") &&
                               q["tcp"].is_boolean() && q.contains("edns") && q["edns"].is_boolean() &&
                               q.contains("ad") && q["ad"].is_boolean() && IsStringArray(q.value("flags", Json())) &&
                               (answered || (q["edns"] == false && q["ad"] == false && q["flags"].empty()));
                    });
         }},
        {"records",
         [&](const Json& v) {
             return v.is_array() && std::all_of(v.begin(), v.end(), [&](const Json& r) {
                        const std::string section = r.value("section", "");
                        return r.is_object() && r.size() == 7 && isString(r.value("query", Json())) &&
                               (section == "answer" || section == "authority" || section == "additional") &&
                               r.value("name", "").ends_with(".") && isString(r.value("type", Json())) &&
                               isString(r.value("class", Json())) && isCount(r.value("ttl", Json())) &&
                               isString(r.value("data", Json()));
                    });
         }},
        {"messages", [&](const Json& v) { return IsObjectArray(v, "caption", isString, "text", isString); }},
    };
    if (!doc.is_object() || doc.size() != std::size(keys)) {
        ADD_FAILURE() << "not an object of " << std::size(keys) << " keys: " << out;
        return Json();
    }
    for (const auto& [key, check] : keys) {
        if (!doc.contains(key) || !check(doc[key])) {
            ADD_FAILURE() << "key " << key << " missing or of another type: " << out;
            return Json();
        }
    }
    return doc;
}

// The text output that says what the document says, Expires masked.
std::string TextOf(const Json& doc) {
    const auto text = [](const Json& v) { return v.is_null() ? std::string() : v.get<std::string>(); };
    std::string out = "Status: " + MaskMilliseconds(text(doc["status"])) + "\n" +
                      "Expires: " + (doc["expires"].is_null() ? "" : "<time>") + "\n" +
                      "NS Admin: " + text(doc["ns_admin"]) + "\n";
    // A reverse lookup lists host names where a forward one lists addresses.
    const bool reverse = doc["reverse_name"].is_string();
    EXPECT_TRUE(reverse || doc["host_names"].empty());
    EXPECT_TRUE(!reverse || doc["ip_addresses"].empty());
    out += reverse ? "Host Names:\n" : "IP Addresses:\n";
    for (const Json& address : doc[reverse ? "host_names" : "ip_addresses"]) out += "  " + text(address) + "\n";
    out += "MX Servers:\n";
    for (const Json& mx : doc["mx_servers"]) {
        out += "  " + text(mx["name"]) + " (Preference " + mx["preference"].dump() + ")\n";
    }
    out += "Alias Names:\n";
    for (const Json& alias : doc["alias_names"]) out += "  " + text(alias) + "\n";
    out += "Name Servers:\n";
    for (const Json& ns : doc["name_servers"]) {
        out += "  " + text(ns["name"]);
        for (std::size_t i = 0; i < ns["addresses"].size(); ++i) {
            out += (i == 0 ? " (" : ", ") + text(ns["addresses"][i]);
        }
        out += ns["addresses"].empty() ? "\n" : ")\n";
    }
    return out;
}

// Runs the --json `arguments` and the text run without "--json" side by side
// and checks that they tell the same lookup: the document parses, has every
// key, and holds the text's status, fields, lists and message boxes, the
// outcome of its exit status and an Expires of now plus the TTL in the run's
// zone. Returns the document for the checks of the case.
Json ExpectSameAsText(const std::vector<std::string>& arguments, std::optional<std::string> resolvConf = {}) {
    const std::time_t before = std::time(nullptr);
    const StartedCli startedJson = StartCli(arguments, resolvConf);
    const StartedCli startedText = StartCli(WithoutJson(arguments), resolvConf);
    const CliRun json = FinishCli(startedJson);
    const CliRun text = FinishCli(startedText);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(json.exitStatus, text.exitStatus);
    EXPECT_EQ(json.err, text.err);
    const Json doc = ParseDocument(json.out);
    if (doc.is_null()) return doc;
    EXPECT_EQ(TextOf(doc), MaskExpires(text.out));
    const std::map<int, std::string> outcomes = {{0, "reply"}, {1, "error"}, {3, "no-reply"}};
    EXPECT_EQ(doc["outcome"], outcomes.count(json.exitStatus) ? outcomes.at(json.exitStatus) : "?");
    // The message boxes go to stderr first, then any line of querka-cli's own.
    std::string boxes;
    for (const Json& m : doc["messages"]) {
        boxes += m["caption"].get<std::string>() + ": " + m["text"].get<std::string>() + "\n";
    }
    EXPECT_TRUE(text.err.starts_with(boxes)) << text.err;
    const std::string rest = text.err.substr(std::min(boxes.size(), text.err.size()));
    EXPECT_TRUE(rest.empty() || rest.starts_with("querka-cli: ")) << text.err;
    // Expires: the last address's (or host name's) TTL from a now within the
    // run, in the zone's offset.
    EXPECT_EQ(doc["ttl"].is_null(), doc["ip_addresses"].empty() && doc["host_names"].empty());
    EXPECT_EQ(doc["expires"].is_null(), doc["ttl"].is_null());
    if (doc["expires"].is_string()) {
        const std::string expires = doc["expires"];
        const std::int64_t ttl = doc["ttl"];
        EXPECT_TRUE(expires.ends_with("+05:30")) << expires;
        EXPECT_GE(InstantOf(expires), before + ttl) << expires;
        EXPECT_LE(InstantOf(expires), after + ttl) << expires;
    }
    return doc;
}

// Each key of `expected` has its value in `doc`, times masked: the status
// line's "in <ms> ms", and each query's "ms" as "<ms>" when it has one; a
// query's "flags" only where `expected` has them.
void ExpectValues(const Json& doc, const Json& expected) {
    for (const auto& [key, value] : expected.items()) {
        Json found = doc.value(key, Json("<missing>"));
        if (key == "status" && found.is_string()) found = MaskMilliseconds(found.get<std::string>());
        if (key == "elapsed_ms" && found.is_number()) found = "<ms>";
        if (key == "queries" && found.is_array()) {
            for (std::size_t i = 0; i < found.size(); ++i) {
                Json& query = found[i];
                if (query["ms"].is_number()) query["ms"] = "<ms>";
                // A query's flags count only where the case gives them.
                if (!(value.is_array() && i < value.size() && value[i].contains("flags"))) query.erase("flags");
            }
        }
        EXPECT_EQ(found, value) << key;
    }
}

TEST(QuerkaCliJson, SaysWhatTheTextSays) {
    const Json kZoneLists = {
        {"ttl", 3600},
        {"ip_addresses", {"192.0.2.10", "192.0.2.11", "192.0.2.12"}},
        {"mx_servers",
         {{{"name", "mail.querka.test"}, {"preference", 10}},
          {{"name", "mail2.querka.test"}, {"preference", 20}},
          {{"name", "backup.mail.querka.test"}, {"preference", 20}}}},
        {"alias_names", Json::array()},
        {"name_servers",
         {{{"name", "ns1.querka.test"}, {"addresses", {"127.53.0.11", "fd00:53::11"}}},
          {{"name", "ns2.querka.test"}, {"addresses", {"127.53.0.12"}}}}},
    };
    const auto with = [](Json values, const Json& more) {
        values.update(more);
        return values;
    };
    const Json kNoResults = {
        {"rcode", nullptr},
        {"expires", nullptr},
        {"ttl", nullptr},
        {"ns_admin", nullptr},
        {"ip_addresses", Json::array()},
        {"mx_servers", Json::array()},
        {"alias_names", Json::array()},
        {"name_servers", Json::array()},
    };
    const auto noReply = [&](const char* server, const char* status, Json messages) {
        return with(kNoResults, {{"server", server ? Json(server) : Json()},
                                 {"status", status},
                                 {"outcome", "no-reply"},
                                 {"messages", messages}});
    };
    const Json kConnectionProblem = {{{"caption", "Connection Problem"}, {"text", "Error performing DNS lookup"}}};
    const std::pair<std::vector<std::string>, Json> rows[] = {
        // A reply read; an empty NS Admin; a name server with two addresses.
        {{"--json", "querka.test", "127.53.0.1"},
         with(kZoneLists, {{"domain", "querka.test"},
                           {"server", "127.53.0.1"},
                           {"status", "Results From 127.53.0.1 in <ms> ms"},
                           {"outcome", "reply"},
                           {"rcode", "NOERROR"},
                           {"ns_admin", nullptr},
                           {"messages", Json::array()},
                           {"elapsed_ms", "<ms>"},
                           {"reverse_name", nullptr},
                           {"host_names", Json::array()},
                           {"queries", {Answered("A", true), Answered("MX", true), Answered("AAAA", true)}}})},
        // --json anywhere before "--"; the domain with its blanks trimmed.
        {{" querka.test\t", "--json", "fd00:53::1"},
         with(kZoneLists, {{"domain", "querka.test"}, {"server", "fd00:53::1"}})},
        {{"querka.test", "::1%1", "--json"}, {{"server", "::1%1"}}},
        // The server given as a name; addresses of both families, IPv4 first.
        {{"--json", "nomx.querka.test", "dns.querka.test"},
         {{"server", "127.53.0.1"},
          {"ns_admin", "hostmaster@querka.test"},
          {"ip_addresses", {"198.51.100.7", "2001:db8::7"}},
          {"mx_servers", Json::array()}}},
        {{"--json", "v6only.querka.test", "127.53.0.1"},
         {{"ip_addresses", {"2001:db8::6"}}, {"ttl", 3600}, {"name_servers", Json::array()}}},
        // The server's error; after "--" the domain, whatever it looks like.
        {{"--json", "missing.querka.test", "127.53.0.1"},
         with(kNoResults,
              {{"server", "127.53.0.1"}, {"status", "Lookup Failed"}, {"outcome", "error"}, {"rcode", "NXDOMAIN"}})},
        {{"--json", "--", "-h.querka.test", "127.53.0.1"},
         {{"domain", "-h.querka.test"}, {"outcome", "error"}, {"rcode", "NXDOMAIN"}}},
        // The Domain text as typed, not its A-label form.
        {{"--json",
          "b\xC3\xBC"
          "cher.querka.test",
          "127.53.0.1"},
         {{"domain",
           "b\xC3\xBC"
           "cher.querka.test"},
          {"rcode", "NXDOMAIN"}}},
        // An address as the domain: one PTR query for its reverse name.
        {{"--json", "2001:db8::7", "127.53.0.1"},
         {{"reverse_name", "7.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
          {"host_names", {"nomx.querka.test", "mail6.querka.test"}},
          {"ip_addresses", Json::array()},
          {"ttl", 3600},
          {"outcome", "reply"},
          {"rcode", "NOERROR"},
          {"mx_servers", Json::array()},
          {"queries", {Answered("PTR", true)}}}},
        {{"--json", "192.0.2.99", "127.53.0.1"},
         with(kNoResults, {{"reverse_name", "99.2.0.192.in-addr.arpa"},
                           {"outcome", "error"},
                           {"rcode", "NXDOMAIN"},
                           {"host_names", Json::array()}})},
        // Names the Lookup command refuses: no server asked.
        {{"--json", "a..b", "127.53.0.1"},
         with(kNoResults, {{"domain", "a..b"},
                           {"server", nullptr},
                           {"status", "Invalid domain name"},
                           {"outcome", "error"},
                           {"elapsed_ms", nullptr},
                           {"queries", Json::array()}})},
        {{"--json", "", "127.53.0.1"}, {{"domain", ""}, {"server", nullptr}, {"status", "Please select a domain"}}},
        // A byte that is not UTF-8 is written as \u00XX (read back, U+00C3).
        {{"--json", "caf\xC3", "127.53.0.1"}, {{"domain", "caf\xC3\x83"}, {"outcome", "error"}}},
        // No server to ask, and a network failure.
        {{"--json", "querka.test", "300.1.2.3"},
         with(noReply(nullptr, "Sending Request", kConnectionProblem), {{"elapsed_ms", nullptr},
                                                                        {"queries",
                                                                         {{{"type", "A"},
                                                                           {"outcome", "not-sent"},
                                                                           {"rcode", nullptr},
                                                                           {"ms", nullptr},
                                                                           {"sends", 0},
                                                                           {"tcp", false},
                                                                           {"edns", false},
                                                                           {"ad", false}},
                                                                          {{"type", "MX"},
                                                                           {"outcome", "not-sent"},
                                                                           {"rcode", nullptr},
                                                                           {"ms", nullptr},
                                                                           {"sends", 0},
                                                                           {"tcp", false},
                                                                           {"edns", false},
                                                                           {"ad", false}},
                                                                          {{"type", "AAAA"},
                                                                           {"outcome", "not-sent"},
                                                                           {"rcode", nullptr},
                                                                           {"ms", nullptr},
                                                                           {"sends", 0},
                                                                           {"tcp", false},
                                                                           {"edns", false},
                                                                           {"ad", false}}}}})},
        {{"--json", "querka.test", "nosuch.querka.test"}, noReply(nullptr, "Sending Request", kConnectionProblem)},
        {{"--json", "querka.test", " "},
         noReply(nullptr, "Sending Request",
                 {{{"caption", "Connection Problem"}, {"text", "Please enter a valid server address"}}})},
        {{"--json", "querka.test", "fd00:53::9"},
         with(noReply("fd00:53::9", "Network Failed", Json::array()), {{"elapsed_ms", "<ms>"}})},
    };
    for (const auto& [arguments, expected] : rows) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        ExpectValues(ExpectSameAsText(arguments), expected);
    }
}

// Replies of the scripted responder: every query answered by its type.
Script ByType(std::map<std::uint16_t, std::vector<Bytes>> records, std::uint8_t rcode = 0) {
    return [records, rcode](const Bytes& query) {
        const auto found = records.find(QueryType(query));
        return std::vector<Datagram>{
            {Reply(query, found == records.end() ? std::vector<Bytes>{} : found->second, rcode)}};
    };
}

TEST(QuerkaCliJson, EscapedNamesAndResponseCodes) {
    // A label with a blank, a quote, a backslash and a byte above 0x7E, in
    // the window's escapes, which the document escapes once more.
    const Bytes odd = Name("a b\"c\\\xC3.example");
    const std::string shown = "a\\032b\"c\\\\\\195.example";
    const std::pair<Script, Json> rows[] = {
        {ByType(
             {{rr::A, {Record(kQnamePtr, rr::A, {192, 0, 2, 1}, 60), Record(kQnamePtr, rr::CNAME, odd)}},
              {rr::MX, {Record(kQnamePtr, rr::MX, Mx(5, odd))}},
              {rr::AAAA,
               {Record(kQnamePtr, rr::AAAA, Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 120)}}}),
         {{"outcome", "reply"},
          {"rcode", "NOERROR"},
          {"alias_names", {shown}},
          {"mx_servers", {{{"name", shown}, {"preference", 5}}}},
          {"ip_addresses", {"192.0.2.1", "2001:db8::1"}},
          {"ttl", 120}}},
        // Response codes by name, and one without a name.
        {ByType({}, 5), {{"outcome", "error"}, {"rcode", "REFUSED"}}},
        {ByType({}, 12), {{"outcome", "error"}, {"rcode", "RCODE12"}}},
    };
    for (const auto& [script, expected] : rows) {
        SCOPED_TRACE(expected.dump());
        ScriptedServer server(std::vector<Script>(6, script));
        ASSERT_TRUE(server.Ready());
        const Json doc = ExpectSameAsText({"--json", "querka.test", kScriptedAddress});
        ExpectValues(doc, expected);
    }
}

// What each query's reply carried: "edns" for an OPT record, "ad" for AD;
// --no-edns sends plain queries (no OPT record, no AD bit), and a BADVERS
// answer is named on stderr.
TEST(QuerkaCliJson, EdnsAndPlainQueries) {
    const Script withOpt = [](const Bytes& q) {
        Bytes reply = WithAdditional(Reply(q, {}), Opt());
        if (QueryType(q) != rr::MX) reply[3] |= 0x20;  // AD
        return std::vector<Datagram>{{reply}};
    };
    {
        ScriptedServer server(std::vector<Script>(3, withOpt));
        ASSERT_TRUE(server.Ready());
        const CliRun run = RunCli({"--json", "querka.test", kScriptedAddress});
        EXPECT_EQ(run.exitStatus, 0);
        const Json doc = ParseDocument(run.out);
        ExpectValues(doc,
                     {{"queries", {Answered("A", true, true), Answered("MX", true), Answered("AAAA", true, true)}}});
    }
    {
        SCOPED_TRACE("--no-edns");
        ScriptedServer server({Answer({}), Answer({}), Answer({})});
        ASSERT_TRUE(server.Ready());
        const CliRun run = RunCli({"--no-edns", "--json", "querka.test", kScriptedAddress});
        EXPECT_EQ(run.exitStatus, 0);
        const Json doc = ParseDocument(run.out);
        for (const Json& query : doc["queries"]) {
            EXPECT_EQ(query["edns"], false);
            EXPECT_EQ(query["ad"], false);
        }
        const std::vector<Bytes> queries = server.Queries();
        ASSERT_EQ(queries.size(), 3u);
        for (const Bytes& query : queries) {
            EXPECT_FALSE(ReadQueryOpt(query).present);
            EXPECT_EQ(Bytes(query.begin() + 2, query.begin() + 4), (Bytes{0x01, 0x00}));
            EXPECT_EQ(query[11], 0) << "ARCOUNT";
        }
    }
    {
        SCOPED_TRACE("BADVERS");
        const Script badVersion = [](const Bytes& q) {
            return std::vector<Datagram>{{WithAdditional(Reply(q, {}), Opt({}, 1))}};
        };
        ScriptedServer server({badVersion, badVersion, badVersion});
        ASSERT_TRUE(server.Ready());
        const CliRun run = RunCli({"--json", "querka.test", kScriptedAddress});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "querka-cli: the server answered BADVERS\n");
        ExpectValues(ParseDocument(run.out), {{"rcode", "BADVERS"}, {"status", "Lookup Failed"}});
    }
    {
        SCOPED_TRACE("-t: a reply with two OPT records is a FORMERR, and none of its records is shown");
        const Script twoOpts = [](const Bytes& q) {
            const Bytes reply = WithAdditional(Reply(q, {Record(kQnamePtr, rr::A, {192, 0, 2, 1})}), Opt());
            return std::vector<Datagram>{{WithAdditional(reply, Opt())}};
        };
        ScriptedServer server({twoOpts});
        ASSERT_TRUE(server.Ready());
        const CliRun run = RunCli({"--json", "-t", "A", "querka.test", kScriptedAddress});
        EXPECT_EQ(run.exitStatus, 1);
        const Json doc = ParseDocument(run.out);
        ExpectValues(doc, {{"rcode", "FORMERR"}, {"records", Json::array()}});
    }
}

// No lookup runs: the document of an empty window, and the reason on stderr.
TEST(QuerkaCliJson, NoServerConfigured) {
    const CliRun run = RunCli({"--json", "querka.test"}, "search querka.test\n");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(run.err.starts_with("querka-cli: no DNS server is configured")) << run.err;
    const Json doc = ParseDocument(run.out);
    EXPECT_EQ(TextOf(doc), NoResults(""));
    ExpectValues(doc, {{"domain", "querka.test"},
                       {"server", nullptr},
                       {"outcome", "no-reply"},
                       {"rcode", nullptr},
                       {"messages", Json::array()}});
}

// --- dig's output as the reference ------------------------------------------

// What dig showed of the same query of the test server
// (tests/data/dig/make_reference.sh writes these files).
std::string DigReference(const std::string& file) {
    EXPECT_TRUE(std::filesystem::exists(QK_DIG_REFERENCE + file)) << file;
    return ReadFile(QK_DIG_REFERENCE + file);
}

// --short prints what dig +short +nosplit prints: each query's answer
// records in the order asked, the data alone, an alias's target once per
// reply, every form of RDATA as -t writes it.
TEST(QuerkaCliShort, AsDigShortPrintsIt) {
    const std::vector<std::string> kTypes = {"SOA",    "HINFO", "MX",    "TXT",      "LOC",   "NAPTR",
                                             "CERT",   "CAA",   "SSHFP", "DNSKEY",   "RRSIG", "NSEC",
                                             "ZONEMD", "HTTPS", "EUI48", "TYPE65280"};
    const std::pair<std::vector<std::string>, const char*> rows[] = {
        {{"--short", "querka.test", "@127.53.0.1"}, "short_zone.txt"},
        {{"ftp.querka.test", "+short", "127.53.0.1"}, "short_alias.txt"},
        {{"+short", "nomx.querka.test", "127.53.0.1"}, "short_nomx.txt"},
        {{"--short", "192.0.2.65", "127.53.0.1"}, "short_reverse.txt"},
        {{"--short", "-x", "192.0.2.65", "127.53.0.1"}, "short_reverse.txt"},
        {TypeArguments({"--short"}, "rr.test", kTypes), "short_types.txt"},
        {{"+short", "+dnssec", "www.signed.test", "127.53.0.1"}, "short_dnssec.txt"},
    };
    for (const auto& [arguments, file] : rows) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out, DigReference(file));
        EXPECT_EQ(run.err, "");
    }
}

// A lookup that reads no answer prints nothing with --short: the reason goes
// to stderr, with the exit status of the text. Several servers print their
// lines under their Server lines, and the summary as the text does.
TEST(QuerkaCliShort, ErrorsAndSeveralServers) {
    const std::string zone = DigReference("short_zone.txt");
    const CliCase cases[] = {
        {{"--short", "missing.querka.test", "127.53.0.1"}, 1, "", "querka-cli: the server answered NXDOMAIN\n"},
        {{"--short", "-t", "TXT", "nosuch.rr.test", "127.53.0.1"}, 1, "", "querka-cli: the server answered NXDOMAIN\n"},
        // No record of the type: nothing, and no error.
        {{"--short", "-t", "CAA", "ns.rr.test", "127.53.0.1"}, 0, "", ""},
        {{"--short", "querka.test", "fd00:53::9"}, 3, "", "querka-cli: Network Failed\n"},
        {{"--short", "querka.test", "nosuch.querka.test"}, 3, "", "Connection Problem: Error performing DNS lookup\n"},
        {{"--short", "a..b", "127.53.0.1"}, 1, "", "querka-cli: Invalid domain name\n"},
        {{"--short", "querka.test", "127.53.0.1", "fd00:53::1"},
         0,
         "Server: 127.53.0.1\n" + zone + "\nServer: fd00:53::1\n" + zone + "\nAnswers agree\n",
         ""},
        {{"+short", "querka.test", "127.53.0.1", "fd00:53::9"},
         3,
         "Server: 127.53.0.1\n" + zone +
             "\nServer: fd00:53::9\n\nAnswers not compared: fewer than two servers answered\n"
             "No reply from fd00:53::9\n",
         "querka-cli: fd00:53::9: Network Failed\n"},
    };
    ExpectRuns(cases, [](const std::string& out) { return out; });
    // The JSON document stays whole.
    const CliRun json = RunCli({"--short", "--json", "querka.test", "127.53.0.1"});
    EXPECT_EQ(json.exitStatus, 0);
    ExpectValues(ParseDocument(json.out), {{"ip_addresses", {"192.0.2.10", "192.0.2.11", "192.0.2.12"}}});
}

// The words of each line of `text`, one blank between them: a record as dig
// writes it in columns, as querka-cli writes it on one line.
std::vector<std::string> RecordLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty()) lines.push_back(joined);
    }
    return lines;
}

// --dnssec: the RRSIG, NSEC and NSEC3 records of each section come as dig
// shows them, in the JSON document's records and in the text of -t (its
// answers, or its authority section when it has none).
TEST(QuerkaCliDnssec, RecordsAsDigShowsThem) {
    const struct {
        const char* reference;
        const char* domain;
        const char* type;
        int exitStatus;
    } rows[] = {
        {"dnssec_answer", "signed.test", "A", 0},      {"dnssec_alias", "www.signed.test", "A", 0},
        {"dnssec_nsec", "nosuch.signed.test", "A", 1}, {"dnssec_nsec3", "nosuch.nsec3.test", "A", 1},
        {"dnssec_nodata", "nsec3.test", "MX", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reference);
        const std::vector<std::string> answer = RecordLines(DigReference(row.reference + std::string(".answer.txt")));
        const std::vector<std::string> authority =
            RecordLines(DigReference(row.reference + std::string(".authority.txt")));
        const CliRun json = RunCli(TypeArguments({"--json", "--dnssec"}, row.domain, {row.type}));
        EXPECT_EQ(json.exitStatus, row.exitStatus);
        const Json doc = ParseDocument(json.out);
        if (doc.is_null()) continue;
        std::map<std::string, std::vector<std::string>> sections;
        for (const Json& record : doc["records"]) {
            sections[record["section"]].push_back(record["name"].get<std::string>() + " " + record["ttl"].dump() + " " +
                                                  record["class"].get<std::string>() + " " +
                                                  record["type"].get<std::string>() + " " +
                                                  record["data"].get<std::string>());
        }
        EXPECT_EQ(sections["answer"], answer);
        EXPECT_EQ(sections["authority"], authority);

        const CliRun text = RunCli(TypeArguments({"--dnssec"}, row.domain, {row.type}));
        EXPECT_EQ(text.exitStatus, row.exitStatus);
        std::string shown;
        for (const std::string& line : answer.empty() ? authority : answer) {
            shown += (answer.empty() ? "    " : "  ") + line + "\n";
        }
        if (answer.empty()) shown = "  Authority:\n" + shown;
        const std::string out = MaskAllMilliseconds(text.out);
        EXPECT_EQ(out.substr(0, out.rfind("Status: ")), std::string(row.type) + ": " +
                                                            (row.exitStatus == 0 ? "NOERROR" : "NXDOMAIN") +
                                                            " in <ms> ms\n" + shown);
    }
}

// What the server answered to --nsid and --subnet: a line of the text after
// the Status line, as dig shows it, and the document's nsid and
// client_subnet; each query's header flags and the options in force in the
// document.
TEST(QuerkaCliOptions, WhatTheServerAnsweredAndTheOptionsInForce) {
    // dig's line, without its "; ".
    const std::string nsidLine = DigReference("nsid.txt").substr(2);
    const std::string status = "Status: Results From 127.53.0.1 in <ms> ms\n";
    const CliRun text = RunCli({"+nsid", "querka.test", "127.53.0.1"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(MaskExpires(text.out), status + nsidLine + kZoneOutput.substr(status.size()));
    const CliRun typed = RunCli({"--nsid", "-t", "A", "signed.test", "127.53.0.1"});
    EXPECT_EQ(MaskAllMilliseconds(typed.out),
              "A: NOERROR in <ms> ms\n  signed.test. 3600 IN A 192.0.2.90\n" + status + nsidLine);

    const Json nsid = {{"hex", "6e73312e717565726b612e74657374"}, {"text", "ns1.querka.test"}};
    const Json defaults = {{"recurse", true},   {"cd", false},     {"class", "IN"},   {"edns", true},
                           {"cookie", true},    {"bufsize", 1232}, {"dnssec", false}, {"nsid", false},
                           {"subnet", nullptr}, {"port", 53},      {"tcp", false},    {"timeout", 20}};
    const auto with = [](Json values, const Json& more) {
        values.update(more);
        return values;
    };
    const auto flagged = [](const char* type, const Json& flags) {
        Json query = Answered(type, true);
        query["flags"] = flags;
        return query;
    };
    const struct {
        std::vector<std::string> arguments;
        Json expected;
    } rows[] = {
        {{"--json", "querka.test", "127.53.0.1"},
         {{"nsid", nullptr},
          {"client_subnet", nullptr},
          {"options", defaults},
          {"queries",
           {flagged("A", {"qr", "aa", "rd"}), flagged("MX", {"qr", "aa", "rd"}),
            flagged("AAAA", {"qr", "aa", "rd"})}}}},
        {{"--json", "+nsid", "+norec", "--cd", "+dnssec", "+nocookie", "+bufsize=4096", "+time=5", "-t", "A",
          "signed.test", "127.53.0.1"},
         {{"nsid", nsid},
          {"options", with(defaults, {{"recurse", false},
                                      {"cd", true},
                                      {"cookie", false},
                                      {"bufsize", 4096},
                                      {"dnssec", true},
                                      {"nsid", true},
                                      {"timeout", 5}})},
          // NSD does not copy CD into its reply (dig shows "qr aa" too).
          {"queries", {flagged("A", {"qr", "aa"})}}}},
        {{"--json", "--no-edns", "-c", "CH", "--subnet", "192.0.2.77/24", "-t", "TXT", "version.bind", "127.53.0.1"},
         {{"options", with(defaults, {{"edns", false}, {"class", "CH"}, {"subnet", "192.0.2.0/24"}})},
          {"client_subnet", nullptr}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        ExpectValues(ParseDocument(run.out), row.expected);
    }

    // A Client Subnet answered, with the scope the server chose; the NSID of
    // bytes that are not all printable.
    const Script withOptions = [](const Bytes& q) {
        const Bytes options =
            Cat({U16(3), U16(5), {'n', 's', 0x01, '-', '1'}, U16(8), U16(7), {0, 1, 24, 16, 192, 0, 2}});
        return std::vector<Datagram>{{WithAdditional(Reply(q, {}), Opt(options))}};
    };
    for (const bool json : {false, true}) {
        ScriptedServer server(std::vector<Script>(3, withOptions));
        ASSERT_TRUE(server.Ready());
        std::vector<std::string> arguments = {"--subnet", "192.0.2.77/24", "--nsid",        "-t",
                                              "TXT",      "querka.test",   kScriptedAddress};
        if (!json) {
            EXPECT_EQ(MaskAllMilliseconds(RunCli(arguments).out),
                      "TXT: NOERROR in <ms> ms\nStatus: Results From 127.53.0.2 in <ms> ms\n"
                      "NSID: 6e 73 01 2d 31 (\"ns.-1\")\nClient Subnet: 192.0.2.0/24/16\n");
            continue;
        }
        arguments.insert(arguments.begin(), "--json");
        ExpectValues(ParseDocument(RunCli(arguments).out),
                     {{"nsid", {{"hex", "6e73012d31"}, {"text", "ns.-1"}}},
                      {"client_subnet", {{"address", "192.0.2.0"}, {"source_prefix", 24}, {"scope_prefix", 16}}}});
    }
}

// --tcp and its dig forms: every query over TCP, one connection for the
// lookup, none over UDP; a server text's own transport wins, and +notcp
// undoes it. JSON says it of the options and of each query.
TEST(QuerkaCliOptions, TcpAsksEveryQueryOverTcp) {
    const Bytes answer = Record(kQnamePtr, rr::A, {192, 0, 2, 1});
    const StreamScript whole = [answer](const Bytes& q) -> std::optional<StreamReply> {
        return Framed(Reply(q, {answer}));
    };
    const struct {
        std::vector<std::string> words;
        std::string server;
        bool overTcp;
        bool option;  // what the options say
    } rows[] = {
        {{"--tcp"}, kScriptedAddress, true, true},    {{"+tcp"}, kScriptedAddress, true, true},
        {{"+vc"}, kScriptedAddress, true, true},      {{"+tcp", "+notcp"}, kScriptedAddress, false, false},
        {{"--tcp"}, "udp://127.53.0.2", false, true}, {{"+notcp"}, "tcp://127.53.0.2", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.words) + " " + row.server);
        ScriptedServer server({Answer({answer})}, {whole});
        ASSERT_TRUE(server.Ready());
        std::vector<std::string> words = {"--json", "-t", "A", "querka.test", row.server};
        words.insert(words.end(), row.words.begin(), row.words.end());
        const CliRun run = RunCli(words);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(server.StreamQueries().size(), row.overTcp ? 1u : 0u);
        EXPECT_EQ(server.Queries().size(), row.overTcp ? 0u : 1u);
        const Json doc = ParseDocument(run.out);
        EXPECT_EQ(doc.value("transport", ""), row.overTcp ? "tcp" : "udp");
        EXPECT_EQ(doc["options"].value("tcp", !row.option), row.option);
        ASSERT_EQ(doc.value("queries", Json::array()).size(), 1u);
        EXPECT_EQ(doc["queries"][0].value("tcp", !row.overTcp), row.overTcp);
        EXPECT_EQ(doc["records"].size(), 1u);
    }
}

// --- Several servers --------------------------------------------------------

// A folder of the test zones in which one zone file (querka.test's unless
// named) is rewritten line by line by `edit`; removed with the object.
class EditedZones {
public:
    explicit EditedZones(const std::function<std::string(const std::string&)>& edit,
                         const std::string& file = "querka.test.zone") {
        char folder[] = "/tmp/querka-zones-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        const std::filesystem::path source = std::filesystem::path(QK_NSD_SCRIPT).parent_path() / "zones";
        for (const auto& zone : std::filesystem::directory_iterator(source)) {
            std::ifstream in(zone.path());
            std::ofstream out(folder_ + "/" + zone.path().filename().string());
            const bool edited = zone.path().filename() == file;
            for (std::string line; std::getline(in, line);) out << (edited ? edit(line) : line) << "\n";
        }
    }
    ~EditedZones() {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

// The zone with one address and one mail exchanger of querka.test changed,
// and the zone with its addresses and mail exchangers in another order.
std::string OneAddressOneMxChanged(const std::string& line) {
    if (line.find("192.0.2.12") != std::string::npos)
        return std::regex_replace(line, std::regex("192\\.0\\.2\\.12"), "192.0.2.99");
    if (line.starts_with("@       IN MX   20 mail2")) return "@       IN MX   30 mail2";
    return line;
}

// Each line of querka.test's own A and MX records waits; the records come
// back, in reverse order, behind the rest of the zone. Its name server ns2
// has a second address, given first: the glue the window shows beside ns2
// is another, and ns2 is still the same name server.
class Reordered {
public:
    std::string operator()(const std::string& line) {
        if (line.starts_with("ns2     IN A")) return "ns2     IN A    127.53.0.13\n" + line;
        if (line.starts_with("@       IN A ") || line.starts_with("@       IN MX ")) {
            held_->insert(held_->begin(), line);
            return ";";
        }
        if (line.starts_with("mail    IN A")) {  // after the last held line
            std::string out;
            for (const std::string& h : *held_) out += h + "\n";
            return out + line;
        }
        return line;
    }

private:
    std::shared_ptr<std::vector<std::string>> held_ = std::make_shared<std::vector<std::string>>();
};

constexpr const char* kOtherNsd = "127.53.0.21";
constexpr const char* kReorderedNsd = "127.53.0.22";

TEST(QuerkaCliServers, DifferencesAreReportedAndNothingElse) {
    EditedZones changed(OneAddressOneMxChanged);
    NsdServer other(kOtherNsd, changed.Folder());
    ASSERT_TRUE(other.Ready());

    const CliRun run = RunCli({"--json", "querka.test", kNsdAddress, std::string("@") + kOtherNsd});
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    const Json doc = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.out;
    EXPECT_EQ(doc["servers"].size(), 2u);
    EXPECT_EQ(doc["agree"], false);
    const Json expected = Json::parse(R"json([
        {"field": "ip_addresses", "values": [
            {"servers": ["127.53.0.1"], "values": ["192.0.2.10", "192.0.2.11", "192.0.2.12"]},
            {"servers": ["127.53.0.21"], "values": ["192.0.2.10", "192.0.2.11", "192.0.2.99"]}]},
        {"field": "mx_servers", "values": [
            {"servers": ["127.53.0.1"], "values": ["backup.mail.querka.test (Preference 20)",
                "mail.querka.test (Preference 10)", "mail2.querka.test (Preference 20)"]},
            {"servers": ["127.53.0.21"], "values": ["backup.mail.querka.test (Preference 20)",
                "mail.querka.test (Preference 10)", "mail2.querka.test (Preference 30)"]}]}])json");
    EXPECT_EQ(doc["differences"], expected) << doc["differences"].dump();
    for (const Json& server : doc["servers"]) EXPECT_EQ(server.value("outcome", ""), "reply");

    // The text: one block per server, then the lines that differ.
    const CliRun text = RunCli({"querka.test", kNsdAddress, kOtherNsd});
    EXPECT_EQ(text.exitStatus, 4);
    EXPECT_TRUE(text.out.starts_with("Server: 127.53.0.1\nStatus: Results From 127.53.0.1 in ")) << text.out;
    EXPECT_NE(text.out.find("\n\nServer: 127.53.0.21\nStatus: Results From 127.53.0.21 in "), std::string::npos);
    EXPECT_TRUE(
        text.out.ends_with("\nAnswers differ:\n"
                           "  IP Addresses: 192.0.2.12 from 127.53.0.1; 192.0.2.99 from 127.53.0.21 (and 2 in common)\n"
                           "  MX Servers: mail2.querka.test (Preference 20) from 127.53.0.1; "
                           "mail2.querka.test (Preference 30) from 127.53.0.21 (and 2 in common)\n"))
        << text.out;

    // Asked by type, the RDATA sets differ the same way.
    const CliRun typed = RunCli({"--json", "-t", "A", "-t", "MX", "-t", "NS", "querka.test", kNsdAddress, kOtherNsd});
    EXPECT_EQ(typed.exitStatus, 4);
    const Json typedDoc = Json::parse(typed.out, nullptr, false);
    ASSERT_TRUE(typedDoc.is_object()) << typed.out;
    std::vector<std::string> fields;
    for (const Json& d : typedDoc["differences"]) fields.push_back(d.value("field", ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"A", "MX"}));
}

// The same zone with its records in another order: the answers agree, on
// their own and beside a silent server, which costs only its own part.
TEST(QuerkaCliServers, SameAnswersInAnotherOrderAgree) {
    EditedZones reordered{Reordered()};
    NsdServer other(kReorderedNsd, reordered.Folder());
    ASSERT_TRUE(other.Ready());

    const CliRun run = RunCli({"querka.test", kNsdAddress, kReorderedNsd});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The second server does give its records in another order.
    EXPECT_NE(run.out.find("IP Addresses:\n  192.0.2.12\n  192.0.2.11\n  192.0.2.10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  ns2.querka.test (127.53.0.13)\n"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nAnswers agree\n")) << run.out;

    // Two silent servers among four: the responder answers nothing at
    // 127.53.0.2, and reads nothing at 127.53.0.3, where it only sends from.
    // The JSON and the text run at once.
    ScriptedServer silent({});
    ASSERT_TRUE(silent.Ready());
    constexpr const char* kAlsoSilent = "127.53.0.3";
    const auto start = std::chrono::steady_clock::now();
    const StartedCli jsonCli =
        StartCli({"--json", "querka.test", kNsdAddress, kScriptedAddress, kAlsoSilent, kReorderedNsd});
    const StartedCli textCli = StartCli({"querka.test", kNsdAddress, kScriptedAddress, kAlsoSilent, kReorderedNsd});
    const CliRun four = FinishCli(jsonCli);
    const CliRun text = FinishCli(textCli);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(four.exitStatus, 3);
    // The run's one deadline, never sooner: not one for each silent server,
    // which would take 40 s. Two programs of four lookups each run side by
    // side here, so the room of one late lookup is taken three times.
    EXPECT_GE(seconds, 20.0);
    EXPECT_LT(seconds, 20.0 + 3 * kLateRoom);
    const Json doc = Json::parse(four.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << four.out;
    EXPECT_EQ(doc["agree"], true);
    EXPECT_EQ(doc["differences"], Json::array());
    // A silent server's time counts from its own first send, a little after
    // the run's start, to the run's deadline.
    for (const std::size_t i : {1, 2}) {
        EXPECT_EQ(doc["servers"][i].value("outcome", ""), "no-reply");
        EXPECT_GE(doc["servers"][i].value("elapsed_ms", 0), 20000 - 1000);
    }
    EXPECT_EQ(doc["servers"][0].value("outcome", ""), "reply");
    EXPECT_EQ(text.exitStatus, 3);
    EXPECT_TRUE(text.out.ends_with("\nAnswers agree\nNo reply from 127.53.0.2, 127.53.0.3\n")) << text.out;
}

// NXDOMAIN and an empty NOERROR (NODATA) hold the same records, none, and
// still differ: the response codes are compared first.
TEST(QuerkaCliServers, ResponseCodesDiffer) {
    ScriptedServer nodata({Answer({})});
    ASSERT_TRUE(nodata.Ready());
    const CliRun run = RunCli({"--json", "-t", "TXT", "nosuch.querka.test", kNsdAddress, kScriptedAddress});
    EXPECT_EQ(run.exitStatus, 1) << run.err;  // the worst: NXDOMAIN
    const Json doc = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.out;
    EXPECT_EQ(doc["agree"], false);
    const Json expected = Json::parse(R"json([{"field": "response_codes", "values": [
        {"servers": ["127.53.0.1"], "values": ["TXT NXDOMAIN"]},
        {"servers": ["127.53.0.2"], "values": ["TXT NOERROR"]}]}])json");
    EXPECT_EQ(doc["differences"], expected) << doc["differences"].dump();
}

// A reverse lookup compares the host names: 192.0.2.10 has web.querka.test
// on one server and www.querka.test on the other, querka.test on both.
TEST(QuerkaCliServers, ReverseLookupComparesHostNames) {
    EditedZones changed(
        [](const std::string& line) {
            return line.starts_with("10      IN PTR  web.") ? "10      IN PTR  www.querka.test." : line;
        },
        "2.0.192.in-addr.arpa.zone");
    constexpr const char* kReverseNsd = "127.53.0.23";
    NsdServer other(kReverseNsd, changed.Folder());
    ASSERT_TRUE(other.Ready());
    const CliRun run = RunCli({"192.0.2.10", kNsdAddress, kReverseNsd});
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_TRUE(
        run.out.ends_with("\nAnswers differ:\n"
                          "  Host Names: web.querka.test from 127.53.0.1; www.querka.test from 127.53.0.23"
                          " (and 1 in common)\n"))
        << run.out;
}

// A server whose name does not resolve is its own failure: it is named, and
// the others are compared.
TEST(QuerkaCliServers, UnresolvableServerName) {
    const CliRun run = RunCli({"querka.test", kNsdAddress, "nosuch.invalid", "@dns.querka.test"});
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.err, "nosuch.invalid: Connection Problem: Error performing DNS lookup\n");
    EXPECT_TRUE(run.out.ends_with("\nAnswers agree\nNo reply from nosuch.invalid\n")) << run.out;

    const CliRun alone = RunCli({"--json", "querka.test", "nosuch.invalid", "nosuch2.invalid"});
    EXPECT_EQ(alone.exitStatus, 3);
    const Json doc = Json::parse(alone.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << alone.out;
    EXPECT_TRUE(doc["agree"].is_null());

    // A domain DNS cannot carry asks no server: none of them is blamed.
    const CliRun refused = RunCli({"a..b", kNsdAddress, kScriptedAddress});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(refused.out.ends_with("\nAnswers not compared: fewer than two servers answered\n")) << refused.out;
}

// --- A file of lookups (-f) ------------------------------------------------

// A file of the run's own holding `text`; its path.
std::string FileOf(const std::string& text) {
    std::string path;
    const int fd = TempFile(path);
    if (fd < 0) ADD_FAILURE() << "cannot make " << path;
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Every time a run of several lookups prints: each Expires and each "in N ms".
std::string MaskTimes(const std::string& out) {
    static const std::regex expires(
        "Expires: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n");
    static const std::regex milliseconds(" in [0-9]+ ms\n");
    return std::regex_replace(std::regex_replace(out, expires, "Expires: <time>\n"), milliseconds, " in <ms> ms\n");
}

// The summary without its time.
std::string MaskSummary(const std::string& err) {
    static const std::regex time(" lookups? in [0-9]+\\.[0-9][0-9] s: ");
    return std::regex_replace(err, time, " lookups in <t> s: ");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A slow first line holds the others back; each looked-up line's block is
// what querka-cli prints for it alone, under its Domain line, in the file's
// order; a bad line is told on stderr with its number and has no block, and
// the run's status is the worst of the lines'.
TEST(QuerkaCliFile, EachLineAsAloneInTheFilesOrder) {
    const Bytes answer = Record(kQnamePtr, rr::A, {192, 0, 2, 1});
    const Script slowA = [answer](const Bytes& query) {
        return std::vector<Datagram>{{Reply(query, {answer}), Sender::Server, std::chrono::milliseconds(400)}};
    };
    std::string alone;
    {
        ScriptedServer server({Answer({answer}), Answer({})});
        ASSERT_TRUE(server.Ready());
        alone = MaskTimes(RunCli({"querka.test", kScriptedAddress}).out);
    }
    const std::vector<std::string> lines = {
        "querka.test @127.53.0.2",
        "querka.test",
        "# a note, then a blank line",
        "",
        "  missing.querka.test\t",
        "querka.test -z",
        "a..b",
        std::string(4097, 'a'),
        "192.0.2.65 # its host names",
        "'querka.test' -t MX @127.53.0.1 @fd00:53::1",
        "querka.test --no-edns -t A \"-t\" TXT",
        "querka.test --json",
        "querka.test 'unclosed",
    };
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    ScriptedServer server({slowA, Answer({})});
    ASSERT_TRUE(server.Ready());
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = RunCli({"-f", FileOf(file), "--parallel", "3", "127.53.0.1"});
    EXPECT_GE(SecondsSince(start), 0.4);

    std::string expected = "Domain: querka.test\n" + alone + "\n";
    std::string expectedErr;
    for (const std::vector<std::string>& alike : std::vector<std::vector<std::string>>{
             {"querka.test", "127.53.0.1"},
             {"missing.querka.test", "127.53.0.1"},
             {"a..b", "127.53.0.1"},
             {"192.0.2.65", "127.53.0.1"},
             {"querka.test", "-t", "MX", "127.53.0.1", "fd00:53::1"},
             {"querka.test", "--no-edns", "-t", "A", "-t", "TXT", "127.53.0.1"},
         }) {
        const CliRun one = RunCli(alike);
        expected += "Domain: " + alike.front() + "\n" + MaskTimes(one.out) + "\n";
        expectedErr += one.err;
        if (alike.front() == "missing.querka.test") {
            expectedErr += "querka-cli: line 6: unknown option -z\n";
        } else if (alike.front() == "a..b") {
            expectedErr += "querka-cli: line 8: longer than 4096 bytes\n";
        }
    }
    expectedErr +=
        "querka-cli: line 12: --json is an option of the whole run, not of a line\n"
        "querka-cli: line 13: an unclosed '\n"
        "querka-cli: 7 lookups in <t> s: 5 answered, 2 errors, 0 no reply; 4 lines not looked up\n";
    EXPECT_EQ(MaskTimes(run.out), expected);
    EXPECT_EQ(MaskSummary(run.err), expectedErr);
    EXPECT_EQ(run.exitStatus, 2);
}

// --json: one document a lookup, each on a line of its own and each as the
// lookup alone writes it, in the file's order; the first is out while the
// file is still open for writing.
TEST(QuerkaCliFile, JsonLinesWhileTheRunGoesOn) {
    const std::string fifo = testing::TempDir() + "querka_cli_fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const StartedCli started = StartCli({"--json", "@127.53.0.1", "-f", fifo});
    std::ofstream names(fifo);
    names << "querka.test\n" << std::flush;
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    while (out.find('\n') == std::string::npos && SecondsSince(start) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = ReadFile(started.outPath);
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    names << "missing.querka.test\nquerka.test -t MX 127.53.0.1 fd00:53::1\n";
    names.close();
    const CliRun run = FinishCli(started);
    unlink(fifo.c_str());
    EXPECT_EQ(run.exitStatus, 1);
    std::istringstream lines(run.out);
    std::vector<Json> docs;
    for (std::string line; std::getline(lines, line);) docs.push_back(Json::parse(line, nullptr, false));
    ASSERT_EQ(docs.size(), 3u) << run.out;
    EXPECT_EQ(ParseDocument(run.out.substr(0, run.out.find('\n') + 1)), docs[0]);
    EXPECT_EQ(docs[0].value("domain", ""), "querka.test");
    EXPECT_EQ(docs[0].value("outcome", ""), "reply");
    EXPECT_EQ(TextOf(docs[0]), kZoneOutput);
    EXPECT_EQ(docs[1].value("domain", ""), "missing.querka.test");
    EXPECT_EQ(docs[1].value("outcome", ""), "error");
    EXPECT_EQ(docs[2]["servers"].size(), 2u);
    EXPECT_EQ(docs[2].value("agree", false), true);
}

// 100,000 lookups hold no more memory than 10,000: the run's memory is
// bounded by --parallel and the window, not by the file.
TEST(QuerkaCliFile, MemoryDoesNotGrowWithTheFile) {
    std::map<std::size_t, long> peak;
    for (const std::size_t count : {10000u, 100000u}) {
        std::string names;
        for (std::size_t i = 0; i < count; ++i) names += "querka.test -t A\n";
        const std::string path = FileOf(names);
        const CliRun run = RunCli({"-f", path, "127.53.0.1"});
        unlink(path.c_str());
        EXPECT_EQ(run.exitStatus, 0);
        const std::string n = std::to_string(count);
        EXPECT_EQ(MaskSummary(run.err),
                  "querka-cli: " + n + " lookups in <t> s: " + n + " answered, 0 errors, 0 no reply\n");
        std::size_t blocks = 0;
        for (std::size_t at = run.out.find("Domain: "); at != std::string::npos;
             at = run.out.find("Domain: ", at + 1)) {
            ++blocks;
        }
        EXPECT_EQ(blocks, count);
        peak[count] = run.peakKiB;
    }
    EXPECT_GT(peak[10000], 0);
    // Room for the allocator's own growth; a run that kept each result
    // would hold some 20 MB more.
    EXPECT_LT(static_cast<double>(peak[100000]), 1.25 * static_cast<double>(peak[10000]))
        << peak[10000] << " KiB, then " << peak[100000] << " KiB";
}

// One silent server among many: its line waits its 20 s, the others go on
// and are written in their places, and the run says no reply (3).
TEST(QuerkaCliFile, ASilentServerAmongMany) {
    ScriptedServer silent({});
    ASSERT_TRUE(silent.Ready());
    std::string names;
    for (int i = 1; i <= 24; ++i) names += i == 5 ? "querka.test @127.53.0.2\n" : "querka.test\n";
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = RunCli({"-f", FileOf(names), "--parallel", "4", "@127.53.0.1"});
    const double seconds = SecondsSince(start);
    EXPECT_GE(seconds, 20.0);
    EXPECT_LT(seconds, 20.0 + kLateRoom);
    EXPECT_EQ(run.exitStatus, 3);
    std::string expected;
    for (int i = 1; i <= 24; ++i) {
        expected += "Domain: querka.test\n" + (i == 5 ? NoResults("Server Failed to Respond") : kZoneOutput) + "\n";
    }
    EXPECT_EQ(MaskTimes(run.out), expected);
    EXPECT_EQ(MaskSummary(run.err), "querka-cli: 24 lookups in <t> s: 23 answered, 0 errors, 1 no reply\n");
}

// Ctrl+C: nothing more is sent, the blocks of what ended are written in
// their order, then the summary, and the status is 130.
TEST(QuerkaCliFile, CtrlCWritesWhatEndedAndStops) {
    ScriptedServer silent({});
    ASSERT_TRUE(silent.Ready());
    const std::string path = FileOf("querka.test\nquerka.test @127.53.0.2\nmissing.querka.test\n");
    const auto start = std::chrono::steady_clock::now();
    const StartedCli started = StartCli({"-f", path, "127.53.0.1"});
    while (silent.Queries().size() < 3 && SecondsSince(start) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The lookups at the test server end meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(started.pid, SIGINT);
    const CliRun run = FinishCli(started);
    EXPECT_LT(SecondsSince(start), 1.0 + kLateRoom);
    EXPECT_EQ(run.exitStatus, 130);
    EXPECT_EQ(MaskTimes(run.out), "Domain: querka.test\n" + kZoneOutput + "\nDomain: missing.querka.test\n" +
                                      NoResults("Lookup Failed") + "\n");
    EXPECT_EQ(MaskSummary(run.err),
              "querka-cli: the server answered NXDOMAIN\n"
              "querka-cli: interrupted\n"
              "querka-cli: 2 lookups in <t> s: 1 answered, 1 error, 0 no reply\n");
}

// --rate Q: in any one second the responder gets at most Q queries (room for
// one more, for the jitter of arrival), however many lookups are at once.
TEST(QuerkaCliFile, RateBoundsTheQueriesOfEverySecond) {
    constexpr int kRate = 20;
    constexpr int kLookups = 20;
    ScriptedServer server(std::vector<Script>(3 * kLookups, Answer({})));
    ASSERT_TRUE(server.Ready());
    std::string names;
    for (int i = 0; i < kLookups; ++i) names += "querka.test\n";
    const CliRun run =
        RunCli({"-f", FileOf(names), "--parallel", "16", "--rate", std::to_string(kRate), kScriptedAddress});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto arrivals = server.ArrivalTimes();
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(3 * kLookups));
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const auto inSecond = std::count_if(arrivals.begin() + static_cast<long>(i), arrivals.end(),
                                            [&](auto t) { return t - arrivals[i] < std::chrono::seconds(1); });
        EXPECT_LE(inSecond, kRate + 1) << "from query " << i;
    }
    // 59 gaps of 1/20 s at least, less the jitter.
    EXPECT_GE(std::chrono::duration<double>(arrivals.back() - arrivals.front()).count(), 2.9);
}

// A line's types and --no-edns add to the command line's, its servers
// replace the command line's, and 16 types together are the most.
TEST(QuerkaCliFile, ALinesOptionsAddToTheRunsAndItsServersReplaceThem) {
    std::string sixteen = "querka.test";
    for (const char* type : {"NS", "CNAME", "SOA", "PTR", "TXT", "AAAA", "SRV", "DS", "RRSIG", "NSEC", "DNSKEY", "TLSA",
                             "SVCB", "HTTPS"}) {
        sixteen += std::string(" -t ") + type;
    }
    // A type given again counts once.
    sixteen += " -t a";
    const std::string path =
        FileOf("querka.test -t MX\nquerka.test --no-edns 127.53.0.1\n" + sixteen + "\n" + sixteen + " -t CAA\n");
    // The scripted responder answers the first and third lines' 18 queries.
    ScriptedServer server(std::vector<Script>(18, Answer({})));
    ASSERT_TRUE(server.Ready());
    const CliRun run = RunCli({"-f", path, "--json", "-t", "A", "-t", "MX", kScriptedAddress});
    EXPECT_EQ(run.exitStatus, 2);
    std::istringstream lines(run.out);
    std::vector<Json> docs;
    for (std::string line; std::getline(lines, line);) docs.push_back(Json::parse(line, nullptr, false));
    ASSERT_EQ(docs.size(), 3u) << run.out;
    const auto types = [](const Json& doc) {
        std::string out;
        for (const Json& query : doc["queries"]) out += query.value("type", "") + " ";
        return out;
    };
    EXPECT_EQ(docs[0].value("outcome", ""), "reply");
    EXPECT_EQ(docs[0].value("server", ""), kScriptedAddress);
    EXPECT_EQ(types(docs[0]), "A MX ");
    EXPECT_EQ(docs[1].value("server", ""), "127.53.0.1");
    EXPECT_EQ(types(docs[1]), "A MX ");
    EXPECT_EQ(docs[1]["queries"][0].value("edns", true), false);
    EXPECT_EQ(docs[2].value("outcome", ""), "reply");
    EXPECT_EQ(types(docs[2]), "A MX NS CNAME SOA PTR TXT AAAA SRV DS RRSIG NSEC DNSKEY TLSA SVCB HTTPS ");
    EXPECT_EQ(docs[2].value("server", ""), kScriptedAddress);
    EXPECT_NE(run.err.find("querka-cli: line 4: more than 16 types\n"), std::string::npos) << run.err;
}

// A value given on a line wins over the command line's: its port here.
TEST(QuerkaCliFile, ALinesValueWinsOverTheCommandLines) {
    const CliRun run = RunCli({"-p", "5353", "-f", FileOf("querka.test -p 53 @127.53.0.1\n")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(MaskTimes(run.out), "Domain: querka.test\n" + kZoneOutput + "\n");
}

// A line's server text that does not read as one is that line's usage
// error, as on the command line: its number and reason, no block, nothing
// sent for it, and the other lines still run.
TEST(QuerkaCliFile, ALinesServerTextThatDoesNotRead) {
    ScriptedServer server({Answer({Record(kQnamePtr, rr::A, {192, 0, 2, 1})}), Answer({})});
    ASSERT_TRUE(server.Ready());
    const std::string lines =
        "querka.test @tls://127.53.0.2:0\n"
        "querka.test @tcp://\n"
        "querka.test @127.53.0.2#dot.test\n"
        "querka.test -t A @127.53.0.1 @https://127.53.0.2\n"
        "querka.test\n";
    const CliRun run = RunCli({"-f", FileOf(lines), kScriptedAddress});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(MaskTimes(run.out).starts_with("Domain: querka.test\nStatus: Results From 127.53.0.2")) << run.out;
    EXPECT_EQ(run.out.find("Domain:", 1), std::string::npos) << run.out;
    EXPECT_EQ(
        MaskSummary(run.err),
        "querka-cli: line 1: server tls://127.53.0.2:0: " + std::string(ServerTextErrorText(ServerTextError::BadPort)) +
            "\n" + "querka-cli: line 2: server tcp://: " + ServerTextErrorText(ServerTextError::EmptyHost) + "\n" +
            "querka-cli: line 3: server 127.53.0.2#dot.test: " + ServerTextErrorText(ServerTextError::NameWithoutTls) +
            "\n" +
            "querka-cli: line 4: server https://127.53.0.2: " + ServerTextErrorText(ServerTextError::UnknownScheme) +
            "\n" + "querka-cli: 1 lookups in <t> s: 1 answered, 0 errors, 0 no reply; 4 lines not looked up\n");
    // The last line's queries alone: A, MX and AAAA.
    EXPECT_EQ(server.Queries().size(), 3u);
}

// --short, on the command line or on a line: each line of data with its
// domain and a blank in front, in the file's order, no Domain line; a
// lookup without answers writes nothing there and its reason on stderr with
// its domain named (a blank in it escaped, so that the first blank ends the
// name). Several servers keep their Server lines and the summary.
TEST(QuerkaCliFile, ShortPutsTheDomainInFront) {
    const auto named = [](const std::string& name, const std::string& text) {
        std::istringstream lines(text);
        std::string out;
        for (std::string line; std::getline(lines, line);) out += name + " " + line + "\n";
        return out;
    };
    const std::string zone = named("querka.test", DigReference("short_zone.txt"));
    const std::vector<std::string> lines = {
        "querka.test",
        "missing.querka.test",
        "querka.test -t MX",
        "'a b.querka.test'",
        "querka.test @127.53.0.1 @fd00:53::9",
        "querka.test @nosuch.invalid",
        "a..b",
        "rr.test -t TXT @127.53.0.1 @fd00:53::1",
    };
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    const CliRun run = RunCli({"-f", FileOf(file), "--short", "--parallel", "4", "127.53.0.1"});
    const std::string txt = named("rr.test", RunCli({"+short", "-t", "TXT", "rr.test", "127.53.0.1"}).out);
    ASSERT_NE(txt, "rr.test ");
    EXPECT_EQ(run.out, zone +
                           "querka.test 10 mail.querka.test.\n"
                           "querka.test 20 mail2.querka.test.\n"
                           "querka.test 20 backup.mail.querka.test.\n"
                           "Server: 127.53.0.1\n" +
                           zone +
                           "\nServer: fd00:53::9\n\nAnswers not compared: fewer than two servers answered\n"
                           "No reply from fd00:53::9\n"
                           "Server: 127.53.0.1\n" +
                           txt + "\nServer: fd00:53::1\n" + txt + "\nAnswers agree\n");
    EXPECT_EQ(MaskSummary(run.err),
              "querka-cli: missing.querka.test: the server answered NXDOMAIN\n"
              "querka-cli: a\\032b.querka.test: the server answered NXDOMAIN\n"
              "querka-cli: querka.test: fd00:53::9: Network Failed\n"
              "querka.test: Connection Problem: Error performing DNS lookup\n"
              "querka-cli: a..b: Invalid domain name\n"
              "querka-cli: 8 lookups in <t> s: 3 answered, 3 errors, 2 no reply\n");
    EXPECT_EQ(run.exitStatus, 3);

    // --short on one line alone: the other keeps its block.
    const CliRun mixed = RunCli({"-f", FileOf("querka.test +short\nquerka.test\n"), "127.53.0.1"});
    EXPECT_EQ(MaskTimes(mixed.out), zone + "Domain: querka.test\n" + kZoneOutput + "\n");
    EXPECT_EQ(mixed.exitStatus, 0) << mixed.err;
}

// While standard error is a terminal (script(1) gives the run one), the
// progress line is written over in place and wiped before the summary; the
// other runs here, with standard error in a file, show none.
TEST(QuerkaCliFile, ProgressLineOnlyOnATerminal) {
    std::string names;
    for (int i = 0; i < 10; ++i) names += "querka.test\n";
    const std::string path = FileOf(names);
    std::string typescript;
    close(TempFile(typescript));
    // 30 queries at 20 a second: a second and a half, several draws.
    const std::string command = std::string(QK_CLI) + " -f " + path + " --rate 20 127.53.0.1 >/dev/null";
    ASSERT_EQ(std::system(("script -qec '" + command + "' " + typescript + " >/dev/null").c_str()), 0);
    const std::string shown = ReadFile(typescript);
    unlink(typescript.c_str());
    static const std::regex progress("\r[0-9]+ done, [0-9]+ in flight, [0-9]+ lookups a second");
    EXPECT_TRUE(std::regex_search(shown, progress)) << shown;
    const std::size_t summary = shown.find("querka-cli: 10 lookups in ");
    ASSERT_NE(summary, std::string::npos) << shown;
    // Wiped: blanks over the last line, and the cursor back at its start.
    EXPECT_TRUE(std::regex_search(shown.substr(0, summary), std::regex("\r +\r$"))) << shown;
}

// A folder or a file that cannot be opened: exit 2 with the reason, nothing
// looked up.
TEST(QuerkaCliFile, AFolderOrAMissingFile) {
    const std::string folder = testing::TempDir();
    const CliRun dir = RunCli({"-f", folder, "127.53.0.1"});
    EXPECT_EQ(dir.exitStatus, 2);
    EXPECT_EQ(dir.out, "");
    EXPECT_EQ(dir.err, "querka-cli: cannot read " + folder + ": Is a directory\n");
    const CliRun missing = RunCli({"-f", folder + "no-such-file", "127.53.0.1"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.err, "querka-cli: cannot open " + folder + "no-such-file: No such file or directory\n");
    const CliRun alone = RunCli({"querka.test", "--parallel", "4"});
    EXPECT_EQ(alone.exitStatus, 2);
    EXPECT_TRUE(alone.err.starts_with("querka-cli: --parallel needs -f\n")) << alone.err;
}

}  // namespace
}  // namespace querka::test

namespace querka::test {
namespace {

// The test root, and the pin of the good certificate's key in base64.
std::string TestRoot() {
    const std::string* folder = DotServerFolder();
    return folder == nullptr ? std::string() : *folder + "/ca.pem";
}

std::string Base64Pin(const std::string& key) {
    const std::string* folder = DotServerFolder();
    if (folder == nullptr) return {};
    const std::string command = "openssl pkey -in '" + *folder + "/" + key +
                                "' -pubout -outform DER | openssl dgst -sha256 -binary | openssl base64";
    std::string out(64, '\0');
    FILE* pipe = popen(command.c_str(), "r");
    const std::size_t got = pipe == nullptr ? 0 : fread(out.data(), 1, out.size(), pipe);
    if (pipe != nullptr) pclose(pipe);
    out.resize(got);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A TLS server in the text and the JSON document: the Transport line, and
// the tls object with what was checked and how it held.
TEST(QuerkaCliTls, SaysHowTheServerWasReachedAndChecked) {
    const std::string root = TestRoot();
    ASSERT_FALSE(root.empty());
    const std::string pin = Base64Pin("good.key");
    ASSERT_EQ(pin.size(), 44u);
    CliRun text = RunCli({"--tls-ca", root, "querka.test", "tls://127.80.0.1#dot.test"});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_TRUE(
        text.out.starts_with("Transport: TLS 1.3 to 127.80.0.1, certificate of dot.test verified\n"
                             "Status: Results From tls://127.80.0.1#dot.test in "))
        << text.out;
    EXPECT_EQ(text.err, "");

    struct Row {
        std::vector<std::string> words;
        int exitStatus;
        Json tls;
        std::string err;
    };
    const Row rows[] = {
        {{"--tls-ca", root, "tls://127.80.0.1#dot.test"},
         0,
         {{"version", "TLS 1.3"},
          {"authentication_name", "dot.test"},
          {"verified", true},
          {"pin_matched", nullptr},
          {"error", nullptr}},
         ""},
        {{"--tls-ca", root, "--tls-pin", pin, "tls://127.80.0.6#dot.test"},
         0,
         {{"version", "TLS 1.2"},
          {"authentication_name", "dot.test"},
          {"verified", true},
          {"pin_matched", true},
          {"error", nullptr}},
         ""},
        {{"--tls-pin", pin, "tls://127.80.0.1:853"},
         0,
         {{"version", "TLS 1.3"},
          {"authentication_name", "127.80.0.1"},
          {"verified", false},
          {"pin_matched", true},
          {"error", nullptr}},
         ""},
        {{"--tls-ca", root, "tls://127.80.0.5"},
         0,
         {{"version", "TLS 1.3"},
          {"authentication_name", "127.80.0.5"},
          {"verified", true},
          {"pin_matched", nullptr},
          {"error", nullptr}},
         ""},
        {{"--tls-insecure", "tls://127.80.0.4#dot.test"},
         0,
         {{"version", "TLS 1.3"},
          {"authentication_name", "dot.test"},
          {"verified", false},
          {"pin_matched", nullptr},
          {"error", nullptr}},
         "querka-cli: --tls-insecure: the certificates of tls:// servers are not checked\n"},
        {{"--tls-ca", root, "tls://127.80.0.2#dot.test"},
         3,
         {{"version", "TLS 1.3"},
          {"authentication_name", "dot.test"},
          {"verified", false},
          {"pin_matched", nullptr},
          {"error", TlsErrorText(TlsError::NameMismatch)}},
         std::string("Connection Problem: ") + TlsErrorText(TlsError::NameMismatch) + "\n"},
        {{"--tls-pin", Base64Pin("self.key"), "tls://127.80.0.1#dot.test"},
         3,
         {{"version", "TLS 1.3"},
          {"authentication_name", "dot.test"},
          {"verified", false},
          {"pin_matched", false},
          {"error", TlsErrorText(TlsError::PinMismatch)}},
         std::string("Connection Problem: ") + TlsErrorText(TlsError::PinMismatch) + "\n"},
        {{"tls://127.80.0.3#dot.test"},  // the system's roots know no test root
         3,
         {{"version", "TLS 1.3"},
          {"authentication_name", "dot.test"},
          {"verified", false},
          {"pin_matched", nullptr},
          {"error", TlsErrorText(TlsError::UntrustedRoot)}},
         std::string("Connection Problem: ") + TlsErrorText(TlsError::UntrustedRoot) + "\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> words = {"--json", "querka.test"};
        words.insert(words.end(), row.words.begin(), row.words.end());
        SCOPED_TRACE(row.words.back());
        const CliRun run = RunCli(words);
        EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
        EXPECT_EQ(run.err, row.err);
        const Json doc = ParseDocument(run.out);
        EXPECT_EQ(doc.value("transport", ""), "tls");
        EXPECT_EQ(doc.value("port", 0), 853);
        EXPECT_EQ(doc.value("tls", Json()), row.tls);
    }
}

// A TCP server: its Transport line, every query over the one connection.
TEST(QuerkaCliTls, AsksOverTcp) {
    ASSERT_NE(DotServerFolder(), nullptr);
    const CliRun run = RunCli({"--json", "querka.test", "tcp://127.80.0.7:853"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const Json doc = ParseDocument(run.out);
    EXPECT_EQ(doc.value("transport", ""), "tcp");
    EXPECT_EQ(doc.value("port", 0), 853);
    EXPECT_TRUE(doc.value("tls", Json(0)).is_null());
    for (const Json& query : doc.value("queries", Json::array())) EXPECT_EQ(query.value("sends", 0), 1);
}

// -p gives the port of a server text without one, and yields to one that
// gives its own.
TEST(QuerkaCliTls, PortOfTheTextBeforeTheOption) {
    ASSERT_NE(DotServerFolder(), nullptr);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-p", "853", "tcp://127.80.0.7"}, {"-p", "9", "tcp://127.80.0.7:853"}}) {
        SCOPED_TRACE(words.back());
        std::vector<std::string> all = {"--json", "querka.test"};
        all.insert(all.end(), words.begin(), words.end());
        const CliRun run = RunCli(all);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(ParseDocument(run.out).value("port", 0), 853);
    }
}

// A server text that does not read as one: its reason and the usage, exit 2,
// nothing sent.
TEST(QuerkaCliTls, RefusesAServerTextThatDoesNotRead) {
    const std::pair<const char*, ServerTextError> rows[] = {
        {"192.0.2.1:0", ServerTextError::BadPort},
        {"https://dot.test", ServerTextError::UnknownScheme},
        {"192.0.2.1#dot.test", ServerTextError::NameWithoutTls},
        {"tls://", ServerTextError::EmptyHost},
    };
    for (const auto& [server, error] : rows) {
        SCOPED_TRACE(server);
        const CliRun run = RunCli({"querka.test", kNsdAddress, server});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_TRUE(run.err.starts_with("querka-cli: server " + std::string(server) + ": " +
                                        ServerTextErrorText(error) + "\nUsage: "))
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace querka::test
