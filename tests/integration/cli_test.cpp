// querka-cli end to end against the test name server and the scripted
// responder: its exact output, its exit status, its usage errors and its
// default server; its JSON document against its text.
#include <stdlib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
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
        if (resolvConf && (unshare(CLONE_NEWNS) != 0 ||
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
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
        run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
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

// Each key of `expected` has its value in `doc`, times masked (below).
void ExpectValues(const Json& doc, const Json& expected);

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
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
         "IP Addresses:\n  198.51.100.7\n  2001:db8::7\nMX Servers:\nAlias Names:\nName Servers:\n"
         "  ns1.querka.test (127.53.0.11, fd00:53::11)\n  ns2.querka.test (127.53.0.12)\n",
         ""},
        {{"v6only.querka.test", "127.53.0.1"}, 0,
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: hostmaster@querka.test\n"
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
        // An address as the domain: its host names, under their own heading.
        {{"192.0.2.65", "127.53.0.1"}, 0,
         "Status: Results From 127.53.0.1 in <ms> ms\nExpires: <time>\nNS Admin: \n"
         "Host Names:\n  host65.querka.test\nMX Servers:\nAlias Names:\n  65.64-127.2.0.192.in-addr.arpa\n"
         "Name Servers:\n  ns1.querka.test\n",
         ""},
        {{"192.0.2.99", "127.53.0.1"}, 1,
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
    const std::pair<std::uint8_t, std::string> codes[] = {
        {2, "SERVFAIL"}, {5, "REFUSED"}, {9, "NOTAUTH"}, {12, "RCODE12"}};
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
TEST(QuerkaCli, SilentServerCostsNoCpu) {
    ScriptedServer server({});
    ASSERT_TRUE(server.Ready());
    const StartedCli startedJson = StartCli({"querka.test", "--json", kScriptedAddress});
    const CliRun run = RunCli({"querka.test", kScriptedAddress});
    const CliRun json = FinishCli(startedJson);
    for (const CliRun* r : {&run, &json}) {
        EXPECT_EQ(r->exitStatus, 3);
        EXPECT_EQ(r->err, "");
        // Start-up takes a few hundredths of a second even under the sanitizers;
        // a front end that polled the worker over the wait would take seconds.
        EXPECT_LT(r->cpuSeconds, 0.5);
    }
    EXPECT_EQ(run.out, NoResults("Server Failed to Respond"));
    const Json doc = ParseDocument(json.out);
    EXPECT_EQ(TextOf(doc), NoResults("Server Failed to Respond"));
    EXPECT_EQ(doc.value("outcome", ""), "no-reply");
    EXPECT_EQ(doc.value("server", ""), kScriptedAddress);
    // Each run: A and MX sent at 0, 1, 3, 7 and 15 s; AAAA once, as the
    // responder answers it.
    EXPECT_EQ(server.Queries().size(), 22u);
    ExpectValues(doc, {{"elapsed_ms", "<ms>"},
                       {"queries",
                        {{{"type", "A"}, {"outcome", "no-reply"}, {"rcode", nullptr}, {"ms", nullptr},
                          {"sends", 5}, {"tcp", false}, {"edns", false}, {"ad", false}},
                         {{"type", "MX"}, {"outcome", "no-reply"}, {"rcode", nullptr}, {"ms", nullptr},
                          {"sends", 5}, {"tcp", false}, {"edns", false}, {"ad", false}},
                         {{"type", "AAAA"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
                          {"sends", 1}, {"tcp", false}, {"edns", false}, {"ad", false}}}}});
    EXPECT_GE(doc.value("elapsed_ms", 0), 20000);
    EXPECT_LT(doc.value("elapsed_ms", 0), 20500);
}

// A server that answers every datagram with TC set and then, over TCP, with
// 65,535 bytes whose every name leads into a chain of some 8,150 pointers
// (the reply reader's hostile fuzz seeds; they answer a question of
// example.com's length). The reader's bound on the pointers a name follows
// keeps each lookup short (bench/README.md).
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
            EXPECT_EQ(help.err, "");
        }
    }

    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{}, "no DOMAIN given"},
        {{"-x", "querka.test"}, "unknown option -x"},
        {{"querka.test", "--server"}, "unknown option --server"},
        {{"querka.test", "127.53.0.1", "extra"}, "unexpected argument extra"},
        // With --json too, usage errors are text on stderr alone.
        {{"--json"}, "no DOMAIN given"},
        {{"--json", "querka.test", "--jsonx"}, "unknown option --jsonx"},
        {{"querka.test", "127.53.0.1", "--", "--json"}, "unexpected argument --json"},
    };
    for (const auto& [arguments, reason] : errors) {
        SCOPED_TRACE(reason);
        CliRun wrong = RunCli(arguments);
        EXPECT_EQ(wrong.exitStatus, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_TRUE(wrong.err.starts_with("querka-cli: " + reason + "\n" + kUsageText)) << wrong.err;
    }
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
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
}

using Check = std::function<bool(const Json&)>;

// Whether `value` is an array of objects with exactly these two keys, each
// value passing its check.
bool IsObjectArray(const Json& value, const char* key1, const Check& check1, const char* key2,
                   const Check& check2) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [&](const Json& item) {
               return item.is_object() && item.size() == 2 && item.contains(key1) &&
                      check1(item[key1]) && item.contains(key2) && check2(item[key2]);
           });
}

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
        {"status", isString},
        {"outcome", [](const Json& v) { return v == "reply" || v == "error" || v == "no-reply"; }},
        {"rcode", stringOrNull},
        {"expires", stringOrNull},
        {"ttl", [&](const Json& v) { return isCount(v) || v.is_null(); }},
        {"ns_admin", [](const Json& v) { return v.is_null() || (v.is_string() && v != ""); }},
        {"reverse_name", stringOrNull},
        {"ip_addresses", IsStringArray},
        {"host_names", IsStringArray},
        {"mx_servers",
         [&](const Json& v) {
             return IsObjectArray(v, "name", isString, "preference", isCount);
         }},
        {"alias_names", IsStringArray},
        {"name_servers",
         [&](const Json& v) {
             return IsObjectArray(v, "name", isString, "addresses", IsStringArray);
         }},
        {"elapsed_ms", [&](const Json& v) { return isCount(v) || v.is_null(); }},
        {"queries",
         [&](const Json& v) {
             return v.is_array() && std::all_of(v.begin(), v.end(), [&](const Json& q) {
                        const bool answered = q.value("outcome", "") == "reply" || q.value("outcome", "") == "error";
                        return q.is_object() && q.size() == 8 &&
                               (q.value("type", "") == "A" || q.value("type", "") == "MX" ||
                                q.value("type", "") == "AAAA" || q.value("type", "") == "PTR") &&
                               (answered || q.value("outcome", "") == "no-reply" ||
                                q.value("outcome", "") == "not-sent") &&
                               q.contains("rcode") && (answered ? q["rcode"].is_string() : q["rcode"].is_null()) &&
                               q.contains("ms") && (answered ? isCount(q["ms"]) : q["ms"].is_null()) &&
                               q.contains("sends") && isCount(q["sends"]) &&
                               (q["sends"] == 0) == (q["outcome"] == "not-sent") && q.contains("tcp") &&
                               q["tcp"].is_boolean() && q.contains("edns") && q["edns"].is_boolean() &&
                               q.contains("ad") && q["ad"].is_boolean() &&
                               (answered || (q["edns"] == false && q["ad"] == false));
                    });
         }},
        {"messages",
         [&](const Json& v) {
             return IsObjectArray(v, "caption", isString, "text", isString);
         }},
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
Json ExpectSameAsText(const std::vector<std::string>& arguments,
                      std::optional<std::string> resolvConf = {}) {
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
// line's "in <ms> ms", and each query's "ms" as "<ms>" when it has one.
void ExpectValues(const Json& doc, const Json& expected) {
    for (const auto& [key, value] : expected.items()) {
        Json found = doc.value(key, Json("<missing>"));
        if (key == "status" && found.is_string()) found = MaskMilliseconds(found.get<std::string>());
        if (key == "elapsed_ms" && found.is_number()) found = "<ms>";
        if (key == "queries" && found.is_array()) {
            for (Json& query : found) {
                if (query["ms"].is_number()) query["ms"] = "<ms>";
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
        {"rcode", nullptr}, {"expires", nullptr}, {"ttl", nullptr}, {"ns_admin", nullptr},
        {"ip_addresses", Json::array()}, {"mx_servers", Json::array()},
        {"alias_names", Json::array()}, {"name_servers", Json::array()},
    };
    const auto noReply = [&](const char* server, const char* status, Json messages) {
        return with(kNoResults, {{"server", server ? Json(server) : Json()}, {"status", status},
                                 {"outcome", "no-reply"}, {"messages", messages}});
    };
    const Json kConnectionProblem = {
        {{"caption", "Connection Problem"}, {"text", "Error performing DNS lookup"}}};
    const std::pair<std::vector<std::string>, Json> rows[] = {
        // A reply read; an empty NS Admin; a name server with two addresses.
        {{"--json", "querka.test", "127.53.0.1"},
         with(kZoneLists, {{"domain", "querka.test"}, {"server", "127.53.0.1"},
                           {"status", "Results From 127.53.0.1 in <ms> ms"}, {"outcome", "reply"},
                           {"rcode", "NOERROR"}, {"ns_admin", nullptr}, {"messages", Json::array()},
                           {"elapsed_ms", "<ms>"}, {"reverse_name", nullptr}, {"host_names", Json::array()},
                           {"queries",
                            {{{"type", "A"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
                              {"sends", 1}, {"tcp", false}, {"edns", true}, {"ad", false}},
                             {{"type", "MX"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
                              {"sends", 1}, {"tcp", false}, {"edns", true}, {"ad", false}},
                             {{"type", "AAAA"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
                              {"sends", 1}, {"tcp", false}, {"edns", true}, {"ad", false}}}}})},
        // --json anywhere before "--"; the domain with its blanks trimmed.
        {{" querka.test\t", "--json", "fd00:53::1"},
         with(kZoneLists, {{"domain", "querka.test"}, {"server", "fd00:53::1"}})},
        {{"querka.test", "::1%1", "--json"}, {{"server", "::1%1"}}},
        // The server given as a name; addresses of both families, IPv4 first.
        {{"--json", "nomx.querka.test", "dns.querka.test"},
         {{"server", "127.53.0.1"}, {"ns_admin", "hostmaster@querka.test"},
          {"ip_addresses", {"198.51.100.7", "2001:db8::7"}}, {"mx_servers", Json::array()}}},
        {{"--json", "v6only.querka.test", "127.53.0.1"},
         {{"ip_addresses", {"2001:db8::6"}}, {"ttl", 3600}, {"name_servers", Json::array()}}},
        // The server's error; after "--" the domain, whatever it looks like.
        {{"--json", "missing.querka.test", "127.53.0.1"},
         with(kNoResults, {{"server", "127.53.0.1"}, {"status", "Lookup Failed"},
                           {"outcome", "error"}, {"rcode", "NXDOMAIN"}})},
        {{"--json", "--", "-h.querka.test", "127.53.0.1"},
         {{"domain", "-h.querka.test"}, {"outcome", "error"}, {"rcode", "NXDOMAIN"}}},
        // The Domain text as typed, not its A-label form.
        {{"--json", "b\xC3\xBC" "cher.querka.test", "127.53.0.1"},
         {{"domain", "b\xC3\xBC" "cher.querka.test"}, {"rcode", "NXDOMAIN"}}},
        // An address as the domain: one PTR query for its reverse name.
        {{"--json", "2001:db8::7", "127.53.0.1"},
         {{"reverse_name", "7.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
          {"host_names", {"nomx.querka.test", "mail6.querka.test"}}, {"ip_addresses", Json::array()},
          {"ttl", 3600}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"mx_servers", Json::array()},
          {"queries",
           {{{"type", "PTR"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"}, {"sends", 1},
             {"tcp", false}, {"edns", true}, {"ad", false}}}}}},
        {{"--json", "192.0.2.99", "127.53.0.1"},
         with(kNoResults, {{"reverse_name", "99.2.0.192.in-addr.arpa"}, {"outcome", "error"}, {"rcode", "NXDOMAIN"},
                           {"host_names", Json::array()}})},
        // Names the Lookup command refuses: no server asked.
        {{"--json", "a..b", "127.53.0.1"},
         with(kNoResults, {{"domain", "a..b"}, {"server", nullptr}, {"status", "Invalid domain name"},
                           {"outcome", "error"}, {"elapsed_ms", nullptr}, {"queries", Json::array()}})},
        {{"--json", "", "127.53.0.1"},
         {{"domain", ""}, {"server", nullptr}, {"status", "Please select a domain"}}},
        // A byte that is not UTF-8 is written as \u00XX (read back, U+00C3).
        {{"--json", "caf\xC3", "127.53.0.1"}, {{"domain", "caf\xC3\x83"}, {"outcome", "error"}}},
        // No server to ask, and a network failure.
        {{"--json", "querka.test", "300.1.2.3"},
         with(noReply(nullptr, "Sending Request", kConnectionProblem),
              {{"elapsed_ms", nullptr},
               {"queries",
                {{{"type", "A"}, {"outcome", "not-sent"}, {"rcode", nullptr}, {"ms", nullptr}, {"sends", 0},
                  {"tcp", false}, {"edns", false}, {"ad", false}},
                 {{"type", "MX"}, {"outcome", "not-sent"}, {"rcode", nullptr}, {"ms", nullptr}, {"sends", 0},
                  {"tcp", false}, {"edns", false}, {"ad", false}},
                 {{"type", "AAAA"}, {"outcome", "not-sent"}, {"rcode", nullptr}, {"ms", nullptr},
                  {"sends", 0}, {"tcp", false}, {"edns", false}, {"ad", false}}}}})},
        {{"--json", "querka.test", "nosuch.querka.test"},
         noReply(nullptr, "Sending Request", kConnectionProblem)},
        {{"--json", "querka.test", " "},
         noReply(nullptr, "Sending Request",
                 {{{"caption", "Connection Problem"},
                   {"text", "Please enter a valid server address"}}})},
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
        {ByType({{rr::A, {Record(kQnamePtr, rr::A, {192, 0, 2, 1}, 60), Record(kQnamePtr, rr::CNAME, odd)}},
                 {rr::MX, {Record(kQnamePtr, rr::MX, Mx(5, odd))}},
                 {rr::AAAA, {Record(kQnamePtr, rr::AAAA, Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 1}, 120)}}}),
         {{"outcome", "reply"}, {"rcode", "NOERROR"}, {"alias_names", {shown}},
          {"mx_servers", {{{"name", shown}, {"preference", 5}}}},
          {"ip_addresses", {"192.0.2.1", "2001:db8::1"}}, {"ttl", 120}}},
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
        ExpectValues(doc, {{"queries",
                            {{{"type", "A"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"}, {"sends", 1},
                              {"tcp", false}, {"edns", true}, {"ad", true}},
                             {{"type", "MX"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"}, {"sends", 1},
                              {"tcp", false}, {"edns", true}, {"ad", false}},
                             {{"type", "AAAA"}, {"outcome", "reply"}, {"rcode", "NOERROR"}, {"ms", "<ms>"},
                              {"sends", 1}, {"tcp", false}, {"edns", true}, {"ad", true}}}}});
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
}

// No lookup runs: the document of an empty window, and the reason on stderr.
TEST(QuerkaCliJson, NoServerConfigured) {
    const CliRun run = RunCli({"--json", "querka.test"}, "search querka.test\n");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(run.err.starts_with("querka-cli: no DNS server is configured")) << run.err;
    const Json doc = ParseDocument(run.out);
    EXPECT_EQ(TextOf(doc), NoResults(""));
    ExpectValues(doc, {{"domain", "querka.test"}, {"server", nullptr}, {"outcome", "no-reply"},
                       {"rcode", nullptr}, {"messages", Json::array()}});
}

}  // namespace
}  // namespace querka::test
