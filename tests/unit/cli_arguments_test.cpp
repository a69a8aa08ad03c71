// querka-cli's command line: the words read into the run's arguments, or
// the reason of the usage error, and the usage that the options table writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "dns/edns.h"
#include "dns/mnemonic.h"

namespace querka::cli {
namespace {

// 17 distinct types; the first 16 of them fill a run.
const std::vector<std::string> kSeventeenTypes = {"A",      "NS",   "CNAME", "SOA",   "PTR",   "MX",
                                                  "TXT",    "AAAA", "SRV",   "DS",    "RRSIG", "NSEC",
                                                  "DNSKEY", "TLSA", "SVCB",  "HTTPS", "CAA"};

// Gives the words of `count` -t options, the types taken from the front of kSeventeenTypes: a
// count of 2 gives -t A -t NS. The index is not checked, so `count` may be 17 at most. 16 fills a
// run, and 17 is the first count to be refused.
std::vector<std::string> TypeWords(std::size_t count) {
    std::vector<std::string> words;
    // Option and value go in as a pair, because the parser takes the word after -t as its TYPE,
    // whatever that word is.
    for (std::size_t i = 0; i < count; ++i) words.insert(words.end(), {"-t", kSeventeenTypes[i]});
    return words;
}

// `a` is taken by value and extended, so the caller's list stays as it was and several rows can
// build on the same `sixteen`. The order counts: the words of `b` are read after those of `a`.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Servers(std::size_t count) {
    std::vector<std::string> servers;
    for (std::size_t i = 1; i <= count; ++i) servers.push_back("127.53.0." + std::to_string(i));
    return servers;
}

// Reads a row's words as ParseArguments gets them from a command line, without the program's own
// name. The result holds either the arguments or the usage error, never both.
std::variant<Arguments, UsageError> Parse(const std::vector<std::string>& words) {
    // The views borrow the characters of `words`, which therefore has to outlive the call.
    const std::vector<std::string_view> views(words.begin(), words.end());
    return ParseArguments(views);
}

// The arguments in one line, for comparing: the flags, the domain, the
// types by name and the servers.
std::string Described(const Arguments& arguments) {
    // The marks come in the fixed order of this code, not in the order of the words. A setting at
    // its default leaves no mark, so a row's text also checks that whatever it does not name kept
    // its default: "[querka.test]" alone means that no option took effect.
    std::string out;
    if (arguments.Help) out += "help ";
    if (arguments.Json) out += "json ";
    if (arguments.Short) out += "short ";
    if (arguments.PlainQueries) out += "plain ";
    // Recursion is desired by default, so the mark stands for its absence: "+norec +rec" ends with
    // it on again and shows nothing.
    if (!arguments.Shape.RecursionDesired) out += "norec ";
    if (arguments.Shape.CheckingDisabled) out += "cd ";
    // The class is written as its number, so the names and the CLASSnnn form compare alike: "-c
    // chaos" shows as class3 and "--class CLASS255" as class255.
    if (arguments.Shape.Class != kClassIN) out += "class" + std::to_string(arguments.Shape.Class) + " ";
    if (arguments.Edns.Dnssec) out += "do ";
    if (arguments.Edns.Nsid) out += "nsid ";
    // A size asked for that equals the default cannot be told from no option at all, so a row on
    // this option needs another value, such as the 4096 used below.
    if (arguments.Edns.PayloadSize != kEdnsPayloadSize)
        out += "bufsize" + std::to_string(arguments.Edns.PayloadSize) + " ";
    if (arguments.Edns.Subnet.Family != 0) out += "subnet" + ClientSubnetText(arguments.Edns.Subnet) + " ";
    if (!arguments.SendCookie) out += "nocookie ";
    if (arguments.Port != kDnsPort) out += "port" + std::to_string(arguments.Port) + " ";
    // UDP is the default and leaves no mark, so "+tcp ... +notcp" has to read the same as a line
    // that names no transport.
    if (arguments.Transport != TransportKind::Udp) out += std::string(TransportName(arguments.Transport)) + " ";
    // The default deadline is written out here as 20 seconds. If the parser's default changes,
    // this number has to follow, or a time mark turns up in the text of rows that set no deadline.
    if (arguments.Deadline.Seconds != 20) out += "time" + std::to_string(arguments.Deadline.Seconds) + " ";
    // The path follows the mark with nothing between them, so the file r.pem shows as "car.pem".
    if (!arguments.Tls.CaFile.empty()) out += "ca" + arguments.Tls.CaFile + " ";
    // HasPin, not the bytes, tells whether a pin was given, since the bytes alone have no value
    // set aside for "none".
    if (arguments.Tls.HasPin) {
        out += "pin";
        // Each byte gives two digits, the high four bits first: 0x1f gives "1" and then "f". The
        // comma joins both appends into the one statement that is the loop's body.
        for (const std::uint8_t byte : arguments.Tls.Pin)
            out += "0123456789abcdef"[byte >> 4], out += "0123456789abcdef"[byte & 15];
        out += " ";
    }
    if (arguments.Tls.Insecure) out += "insecure ";
    // Brackets mark where the domain begins and ends and keep a domain such as "-h" or "@" apart
    // from the marks around it. Without a domain, as after -h alone or with -f, the text says
    // no-domain.
    out += arguments.Domain ? "[" + *arguments.Domain + "]" : std::string("no-domain");
    // Types are listed as the parser kept them, so the text shows both the order and the dropping
    // of repeats: mx, A, MX, TYPE1 gives " -t MX -t A".
    for (const std::uint16_t type : arguments.Types) {
        // The result of TypeText bounds the string, so nothing here rests on a terminating NUL in
        // the buffer. A type without a name comes out in the TYPEnnn form, as TYPE65280 does.
        char name[kMnemonicTextSize];
        out += " -t " + std::string(name, TypeText(type, name, sizeof name));
    }
    for (const std::string& server : arguments.Servers) out += " @" + server;
    if (arguments.File) out += " -f " + *arguments.File;
    // Shown only when given on the line. The number used without the option, 32 by the usage text,
    // is not seen here.
    if (arguments.Parallel) out += " --parallel " + std::to_string(*arguments.Parallel);
    if (arguments.Rate) out += " --rate " + std::to_string(*arguments.Rate);
    return out;
}

// Writes type names in the same form as the types in the text above, a blank before each -t, so
// the result can be appended straight to "[querka.test]". The names are copied as they are, so
// they have to be in the spelling that TypeText gives.
std::string Described(const std::vector<std::string>& types) {
    std::string out;
    for (const std::string& type : types) out += " -t " + type;
    return out;
}

// The bytes 0 to 31, in base64 and in hexadecimal.
const std::string kPin = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// The digits are lower case because Described takes them from "0123456789abcdef": 64 digits for
// the 32 bytes that kPin encodes. A change to one of the two constants needs the same change in
// the other.
const std::string kPinHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Each row is a whole command line and the one text it must lead to. Rows with two faults also fix
// which is reported: 16 types followed by FOO give "unknown type FOO", not the limit, because the
// type is read before it is counted.
TEST(CliArguments, WordsReadInOrder) {
    // A run filled to its limit, shared by the rows that add one word more: a repeat of A is
    // accepted, while an unknown type is refused for its name.
    const std::vector<std::string> sixteen = TypeWords(16);
    const std::string sixteenTypes =
        Described(std::vector<std::string>(kSeventeenTypes.begin(), kSeventeenTypes.begin() + 16));
    // 17 -t options but a single distinct type, so a parser that counted options instead of types
    // would refuse this line.
    std::vector<std::string> seventeenA = {"querka.test"};
    for (int i = 0; i < 17; ++i) seventeenA.insert(seventeenA.end(), {"-t", "A"});

    // One text serves for both outcomes. A row does not say which it expects, but the forms
    // differ: arguments always hold a bracketed domain or "no-domain", and the reasons expected
    // below hold neither.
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
        {{"-z", "querka.test"}, "unknown option -z"},
        {{"querka.test", "--server"}, "unknown option --server"},
        // -h ends the reading; an error before it stands.
        {{"-h"}, "help no-domain"},
        {Joined({"querka.test", "--help", "-z", "-t"}, Servers(17)), "help [querka.test]"},
        {{"-z", "-h"}, "unknown option -z"},
        {{"-t", "-h"}, "unknown type -h"},
        // The options of the queries, long and in dig's + forms, anywhere on the line.
        {{"+norecurse", "querka.test", "+cd", "@127.53.0.1", "+dnssec"}, "norec cd do [querka.test] @127.53.0.1"},
        {{"--no-recurse", "--cd", "--dnssec", "--nsid", "querka.test"}, "norec cd do nsid [querka.test]"},
        {{"querka.test", "+norec", "+rec", "+nsid"}, "nsid [querka.test]"},
        {{"-c", "chaos", "-t", "TXT", "version.bind"}, "class3 [version.bind] -t TXT"},
        {{"--class", "CLASS255", "querka.test"}, "class255 [querka.test]"},
        {{"-c", "XX", "querka.test"}, "unknown class XX"},
        {{"querka.test", "-c"}, "-c needs a CLASS"},
        {{"+subnet=192.0.2.77/24", "querka.test"}, "subnet192.0.2.0/24/0 [querka.test]"},
        {{"--subnet", "2001:db8:abcd::1/36", "querka.test"}, "subnet2001:db8:a000::/36/0 [querka.test]"},
        {{"--subnet", "192.0.2.1/33", "querka.test"}, "the subnet 192.0.2.1/33 has a prefix longer than its address"},
        {{"--subnet", "192.0.2.1", "querka.test"}, "the subnet 192.0.2.1 is not ADDRESS/LENGTH"},
        {{"+subnet=host.test/8", "querka.test"}, "the subnet host.test/8 is not ADDRESS/LENGTH"},
        {{"+subnet", "querka.test"}, "+subnet needs =ADDRESS/LENGTH"},
        {{"+noedns", "+edns", "+nocookie", "+bufsize=4096", "querka.test"}, "bufsize4096 nocookie [querka.test]"},
        {{"+noedns", "querka.test"}, "plain [querka.test]"},
        {{"+bufsize=511", "querka.test"}, "the buffer size 511 is not 512 to 4096"},
        {{"+bufsize=4097", "querka.test"}, "the buffer size 4097 is not 512 to 4096"},
        {{"-p", "5353", "querka.test"}, "port5353 [querka.test]"},
        {{"--port", "0", "querka.test"}, "the port 0 is not 1 to 65535"},
        {{"-p", "65536", "querka.test"}, "the port 65536 is not 1 to 65535"},
        {{"-p", "+53", "querka.test"}, "the port +53 is not 1 to 65535"},
        // Every query over TCP, the last word of the three spellings winning.
        {{"--tcp", "querka.test"}, "tcp [querka.test]"},
        {{"querka.test", "+vc", "-p", "5353"}, "port5353 tcp [querka.test]"},
        {{"+tcp", "querka.test", "+notcp"}, "[querka.test]"},
        {{"+notcp", "+tcp", "-f", "names.txt"}, "tcp no-domain -f names.txt"},
        {{"+tcp=1", "querka.test"}, "unknown option +tcp=1"},
        {{"+time=5", "querka.test"}, "time5 [querka.test]"},
        {{"--timeout", "60", "querka.test"}, "time60 [querka.test]"},
        {{"--timeout", "61", "querka.test"}, "the time-out 61 is not 1 to 60 seconds"},
        {{"+time=0", "querka.test"}, "the time-out 0 is not 1 to 60 seconds"},
        // Any other +word is an unknown option, never a domain or a server.
        {{"+short2", "querka.test"}, "unknown option +short2"},
        {{"querka.test", "+short", "@127.53.0.1"}, "short [querka.test] @127.53.0.1"},
        {{"--short", "querka.test"}, "short [querka.test]"},
        {{"+short=1", "querka.test"}, "unknown option +short=1"},
        {{"querka.test", "@127.53.0.1", "+foo"}, "unknown option +foo"},
        {{"+dnssec=1", "querka.test"}, "unknown option +dnssec=1"},
        {{"--", "+foo"}, "[+foo]"},
        {{"+"}, "[+]"},
        // -q and -x give the domain.
        {{"-q", "-odd.test", "@127.53.0.1"}, "[-odd.test] @127.53.0.1"},
        {{"-q", "@at.test"}, "[@at.test]"},
        {{"-x", "192.0.2.1"}, "[192.0.2.1]"},
        {{"-x", "2001:db8::1", "::1"}, "[2001:db8::1] @::1"},
        {{"-x", "querka.test"}, "-x needs an IPv4 or IPv6 address, not querka.test"},
        {{"querka.test", "-q", "other.test"}, "a second DOMAIN other.test"},
        {{"-q", "a.test", "-x", "192.0.2.1"}, "a second DOMAIN 192.0.2.1"},
        {{"-q", "a.test", "b.test", "-t", "MX"}, "[a.test] -t MX @b.test"},
        // -f: no DOMAIN, and every operand is a server, before it or after.
        {{"-f", "names.txt"}, "no-domain -f names.txt"},
        {{"127.53.0.1", "--file", "-", "@::1", "host.test"}, "no-domain @127.53.0.1 @::1 @host.test -f -"},
        {Joined(Joined({"-f", "names.txt"}, Servers(16)), {"--", "-x"}), "more than 16 servers"},
        {Joined(Servers(17), {"-f", "names.txt"}), "more than 16 servers"},
        {{"-f"}, "-f needs a FILE"},
        // The lines give the domains: -q and -x are no servers, before -f or after.
        {{"-q", "querka.test", "-f", "names.txt"}, "-q names a DOMAIN, which the lines of -f give"},
        {{"127.53.0.1", "-f", "names.txt", "-x", "192.0.2.1"}, "-x names a DOMAIN, which the lines of -f give"},
        {{"127.53.0.1", "-q", "querka.test", "--file", "-"}, "-q names a DOMAIN, which the lines of -f give"},
        {{"-f", "names.txt", "--", "-q", "-x"}, "no-domain @-q @-x -f names.txt"},
        {{"-f", "n", "--parallel", "1", "--rate", "1000000"}, "no-domain -f n --parallel 1 --rate 1000000"},
        {{"-f", "n", "--parallel", "256", "--rate", "1"}, "no-domain -f n --parallel 256 --rate 1"},
        {{"-f", "n", "--parallel", "0"}, "--parallel takes 1 to 256, not 0"},
        {{"-f", "n", "--parallel", "257"}, "--parallel takes 1 to 256, not 257"},
        {{"-f", "n", "--parallel", "+8"}, "--parallel takes 1 to 256, not +8"},
        {{"-f", "n", "--parallel", "99999999999999999999"}, "--parallel takes 1 to 256, not 99999999999999999999"},
        {{"-f", "n", "--rate", "0"}, "--rate takes 1 to 1000000, not 0"},
        {{"-f", "n", "--rate", "1000001"}, "--rate takes 1 to 1000000, not 1000001"},
        {{"-f", "n", "--rate", "1e3"}, "--rate takes 1 to 1000000, not 1e3"},
        {{"-f", "n", "--rate"}, "--rate needs a Q"},
        // How a tls:// server is checked; the pin is the base64 of 32 bytes.
        {{"--tls-ca", "/etc/roots.pem", "querka.test"}, "ca/etc/roots.pem [querka.test]"},
        {{"querka.test", "--tls-ca"}, "--tls-ca needs a FILE"},
        {{"--tls-pin", kPin, "--tls-ca", "r.pem", "q.test"}, "car.pem pin" + kPinHex + " [q.test]"},
        {{"--tls-pin", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", "q.test"},
         "the pin AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8 is not the base64 of a SHA-256 (44 characters)"},
        {{"--tls-pin", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=", "q.test"},
         "the pin AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9= is not the base64 of a SHA-256 (44 characters)"},
        {{"--tls-pin", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdH-8=", "q.test"},
         "the pin AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdH-8= is not the base64 of a SHA-256 (44 characters)"},
        {{"--tls-pin", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8==", "q.test"},
         "the pin AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8== is not the base64 of a SHA-256 (44 characters)"},
        {{"--tls-insecure", "q.test", "tls://192.0.2.1"}, "insecure [q.test] @tls://192.0.2.1"},
        {{"--tls-insecure", "--tls-pin", kPin, "q.test"},
         "--tls-insecure checks nothing: not with --tls-ca or --tls-pin"},
        {{"--tls-ca", "r.pem", "q.test", "--tls-insecure"},
         "--tls-insecure checks nothing: not with --tls-ca or --tls-pin"},
    };
    // The checks are EXPECTs, so a row that fails does not keep the later ones from running.
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += " " + word;
        // Adds the row's command line to a failure reported below. The trace ends with this pass
        // of the loop, so a message names only its own row.
        SCOPED_TRACE(words);
        const auto parsed = Parse(c.words);
        // get_if gives null when the result holds Arguments, which is why the std::get in the
        // other branch cannot throw.
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            EXPECT_EQ(error->Reason, c.read);
        } else {
            // An error that was expected but not raised ends up here too, and the failure then
            // shows what the line was read as instead.
            EXPECT_EQ(Described(std::get<Arguments>(parsed)), c.read);
        }
    }
}

// The options' part of the usage, written from the table: the names, then
// the text from column 14 (or two spaces after longer names), its further
// lines indented to that column, and the limits as they are.
TEST(CliArguments, UsageListsTheOptions) {
    // The text is checked in pieces, each searched for on its own. Their order among each other is
    // not checked, only the order within a piece, and a failure prints the whole usage, since a
    // failed search tells nothing of where the texts part.
    const std::string usage = UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: querka-cli [OUTPUT]... [QUERY]... [TRANSPORT]... DOMAIN [SERVER]...\n"));
    // This piece runs across two headings, so it fixes the whole OUTPUT group and its order. It
    // shows both layouts: "  --json" is 8 wide and is padded to column 14, while "  -t, --type
    // TYPE" is 17 wide and is followed by two spaces.
    EXPECT_NE(usage.find("that is an IPv4 or IPv6 address is asked for its host names (PTR). Up to 16\n"
                         "SERVERs are asked at once, each printed in turn, and their answers compared.\n"
                         "Options of the output (OUTPUT):\n"
                         "  -t, --type TYPE  ask for records of TYPE instead (a name such as TXT, CAA,\n"
                         "              HTTPS or ANY, in any case, or TYPEnnn), and print each record\n"
                         "              as a zone file writes it; up to 16 times, one query each\n"
                         "  --json      write one JSON document instead of the text, whatever the\n"
                         "              outcome (the exit status stays the same)\n"
                         "  --short, +short  print only the data of each answer record, one a line, as\n"
                         "              -t writes it (the JSON document stays whole)\n"
                         "Options of the queries (QUERY):\n"),
              std::string::npos)
        << usage;
    // An option and its dig form with a value: the value after the long
    // name, glued to the + form; names too long for the help's first line
    // on a line of their own.
    EXPECT_NE(usage.find("  --subnet ADDRESS/LENGTH, +subnet=ADDRESS/LENGTH\n"
                         "              ask as a client of this subnet (Client Subnet), the\n"
                         "              address cut to LENGTH bits\n"),
              std::string::npos)
        << usage;
    // An option with only a + form. Its name ends at column 12, so two spaces bring the text to
    // column 14 exactly.
    EXPECT_NE(usage.find("  +bufsize=N  the UDP payload size"), std::string::npos) << usage;
    // With the heading in the same piece, -p has to be the first option of its group.
    EXPECT_NE(usage.find("Options of the transport (TRANSPORT):\n  -p, --port PORT  ask each server on PORT"),
              std::string::npos)
        << usage;
    // At 22 columns this pair of names still leaves room for its help on the same line, unlike the
    // 49 columns of --subnet and its + form above.
    EXPECT_NE(usage.find("  --timeout S, +time=S  the lookup's deadline"), std::string::npos) << usage;
    // The piece reaches from this group's heading to the next, so an option added to the group, or
    // moved within it, has to be entered here too. "  --parallel N" ends at column 14 itself and
    // still gets its two spaces, which puts its text at column 16. The limits have to agree with
    // the refusals in WordsReadInOrder: 1 to 256 here, and 0 and 257 refused there.
    EXPECT_NE(usage.find("Options of many lookups:\n"
                         "  -f, --file FILE  look up each line of FILE (- for standard input), many at\n"
                         "              once, each block in the file's order: a line is a DOMAIN\n"
                         "              with its own -t TYPEs, @SERVERs and options of one lookup,\n"
                         "              quoted as in a shell; its servers replace those given here;\n"
                         "              with --short, each line of data is DOMAIN, a blank, the data\n"
                         "  --parallel N  with -f, N lookups at once (1 to 256; 32 by default)\n"
                         "  --rate Q    with -f, at most Q queries on the wire in any one second,\n"
                         "              sends again included (no limit by default)\n"
                         "Other options:\n"),
              std::string::npos)
        << usage;
    // "--" is listed like an option, though it only ends them, and has to be the last entry before
    // the exit statuses.
    EXPECT_NE(usage.find("  -h, --help  show this help and exit\n"
                         "  --          end of the options (for a DOMAIN that begins with -)\n"
                         "Exit status:\n"),
              std::string::npos)
        << usage;
    // The limits are stated a second time under the exit statuses, so a change of either limit has
    // to show in this place as well.
    EXPECT_NE(usage.find("more than 16 types or more than 16 servers;\n     nothing is sent\n"), std::string::npos)
        << usage;
    // Every line fits a terminal of 80 columns.
    std::istringstream lines(usage);
    // getline drops the line break, so the size is that of the shown text alone, and a line of
    // exactly 80 passes. It counts bytes, which equal columns only while the usage is plain ASCII.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace querka::cli
