// querka-cli's command line: the words read into the run's arguments, or
// the reason of the usage error, and the usage that the options table writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "dns/mnemonic.h"

namespace querka::cli {
namespace {

// 17 distinct types; the first 16 of them fill a run.
const std::vector<std::string> kSeventeenTypes = {"A",      "NS",   "CNAME", "SOA",   "PTR",   "MX",
                                                  "TXT",    "AAAA", "SRV",   "DS",    "RRSIG", "NSEC",
                                                  "DNSKEY", "TLSA", "SVCB",  "HTTPS", "CAA"};

std::vector<std::string> TypeWords(std::size_t count) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) words.insert(words.end(), {"-t", kSeventeenTypes[i]});
    return words;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Servers(std::size_t count) {
    std::vector<std::string> servers;
    for (std::size_t i = 1; i <= count; ++i) servers.push_back("127.53.0." + std::to_string(i));
    return servers;
}

std::variant<Arguments, UsageError> Parse(const std::vector<std::string>& words) {
    const std::vector<std::string_view> views(words.begin(), words.end());
    return ParseArguments(views);
}

// The arguments in one line, for comparing: the flags, the domain, the
// types by name and the servers.
std::string Described(const Arguments& arguments) {
    std::string out;
    if (arguments.Help) out += "help ";
    if (arguments.Json) out += "json ";
    if (arguments.PlainQueries) out += "plain ";
    out += arguments.Domain ? "[" + *arguments.Domain + "]" : std::string("no-domain");
    for (const std::uint16_t type : arguments.Types) {
        char name[kMnemonicTextSize];
        out += " -t " + std::string(name, TypeText(type, name, sizeof name));
    }
    for (const std::string& server : arguments.Servers) out += " @" + server;
    return out;
}

std::string Described(const std::vector<std::string>& types) {
    std::string out;
    for (const std::string& type : types) out += " -t " + type;
    return out;
}

TEST(CliArguments, WordsReadInOrder) {
    const std::vector<std::string> sixteen = TypeWords(16);
    const std::string sixteenTypes =
        Described(std::vector<std::string>(kSeventeenTypes.begin(), kSeventeenTypes.begin() + 16));
    std::vector<std::string> seventeenA = {"querka.test"};
    for (int i = 0; i < 17; ++i) seventeenA.insert(seventeenA.end(), {"-t", "A"});

    const struct {
        std::vector<std::string> words;
        std::string read;  // Described, or the usage error's reason
    } cases[] = {
        {{"querka.test"}, "[querka.test]"},
        {{"--json", "--no-edns", "querka.test"}, "json plain [querka.test]"},
        // Types: in any case, each once, in the order first given.
        {{"-t", "mx", "--type", "A", "-t", "MX", "-t", "TYPE1", "querka.test"}, "[querka.test] -t MX -t A"},
        {{"querka.test", "-t", "TYPE65280"}, "[querka.test] -t TYPE65280"},
        // The count is of distinct types, checked after the type is read.
        {Joined(sixteen, {"-t", "A", "querka.test"}), "[querka.test]" + sixteenTypes},
        {seventeenA, "[querka.test] -t A"},
        {Joined(TypeWords(17), {"querka.test"}), "more than 16 types"},
        {Joined(sixteen, {"-t", "FOO", "querka.test"}), "unknown type FOO"},
        {{"-t", "FOO", "querka.test"}, "unknown type FOO"},
        {{"querka.test", "--type", "TYPE65536"}, "unknown type TYPE65536"},
        // A value is the next word, whatever it looks like.
        {{"-t", "--json", "querka.test"}, "unknown type --json"},
        {{"querka.test", "-t"}, "-t needs a TYPE"},
        {{"querka.test", "--type"}, "--type needs a TYPE"},
        // Servers: @SERVER before or after the domain; a lone @ is an operand.
        {{"@127.53.0.1", "querka.test", "::1", "@host.test"}, "[querka.test] @127.53.0.1 @::1 @host.test"},
        {{"@", "@"}, "[@] @@"},
        {Joined({"querka.test"}, Servers(16)), "[querka.test]" +
                                                   [] {
                                                       std::string out;
                                                       for (const std::string& server : Servers(16))
                                                           out += " @" + server;
                                                       return out;
                                                   }()},
        {Joined({"querka.test"}, Servers(17)), "more than 16 servers"},
        {Joined({"querka.test", "--jsonx"}, Servers(17)), "unknown option --jsonx"},
        {{"@127.53.0.1"}, "no DOMAIN given"},
        {{}, "no DOMAIN given"},
        {{"--json"}, "no DOMAIN given"},
        // "--": every word after it is an operand, @ kept; a lone "-" always is one.
        {{"--", "-h", "@127.53.0.1", "--"}, "[-h] @@127.53.0.1 @--"},
        {{"-t", "A", "--"}, "no DOMAIN given"},
        {{"-", "--json"}, "json [-]"},
        {{"-x", "querka.test"}, "unknown option -x"},
        {{"querka.test", "--server"}, "unknown option --server"},
        // -h ends the reading; an error before it stands.
        {{"-h"}, "help no-domain"},
        {Joined({"querka.test", "--help", "-x", "-t"}, Servers(17)), "help [querka.test]"},
        {{"-x", "-h"}, "unknown option -x"},
        {{"-t", "-h"}, "unknown type -h"},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += " " + word;
        SCOPED_TRACE(words);
        const auto parsed = Parse(c.words);
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            EXPECT_EQ(error->Reason, c.read);
        } else {
            EXPECT_EQ(Described(std::get<Arguments>(parsed)), c.read);
        }
    }
}

// The options' part of the usage, written from the table: the names, then
// the text from column 14 (or two spaces after longer names), its further
// lines indented to that column, and the limits as they are.
TEST(CliArguments, UsageListsTheOptions) {
    const std::string usage = UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: querka-cli [--json] [--no-edns] [-t TYPE]... DOMAIN [SERVER]...\n"));
    EXPECT_NE(usage.find("that is an IPv4 or IPv6 address is asked for its host names (PTR). Up to 16\n"
                         "SERVERs are asked at once, each printed in turn, and their answers compared.\n"
                         "  -t, --type TYPE  ask for records of TYPE instead (a name such as TXT, CAA,\n"
                         "              HTTPS or ANY, in any case, or TYPEnnn), and print each record\n"
                         "              as a zone file writes it; up to 16 times, one query each\n"
                         "  --json      write one JSON document instead of the text, whatever the\n"
                         "              outcome (the exit status stays the same)\n"
                         "  --no-edns   send plain queries, without EDNS (no OPT record, no cookie,\n"
                         "              no AD bit), for a server that takes no others\n"
                         "  -h, --help  show this help and exit\n"
                         "  --          end of the options (for a DOMAIN that begins with -)\n"
                         "Exit status:\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("more than 16 types or\n     more than 16 servers\n"), std::string::npos) << usage;
    // Every line fits a terminal of 80 columns.
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace querka::cli
