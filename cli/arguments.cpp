#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "dns/mnemonic.h"
#include "net/address.h"

namespace querka::cli {

namespace {

// The arguments as read so far.
struct Reading {
    Arguments Read;
    bool OptionsEnd = false;  // "--" was met
    // The DOMAIN that -q or -x gave, and which of them: it is the domain
    // whatever operand comes before it.
    std::optional<std::string> Named;
    std::string_view NamedBy;
};

// What an option does with its value (empty for an option without one): the
// reason of a usage error, or the empty text.
using OptionHandler = std::string (*)(Reading& reading, std::string_view value);

// Where the usage lists an option.
enum class OptionGroup : std::uint8_t { Output, Query, Transport, Many, Other };

// One option: a row of the table.
struct OptionRow {
    // Its spellings: the short one, the long one, dig's + form; an empty
    // one is none.
    std::array<std::string_view, 3> Names;
    // The name of the value it takes, the word after it ("TYPE"); empty when
    // it takes none.
    std::string_view Value;
    // What the usage says of it, one line at a time ("\n" between lines);
    // "{}" stands for Limit.
    std::string_view Help;
    std::size_t Limit;
    OptionHandler Handle;
    OptionGroup Group;
};

std::string TakeType(Reading& reading, std::string_view name) {
    std::uint16_t type = 0;
    if (!ParseType(name, &type)) return "unknown type " + std::string(name);
    std::vector<std::uint16_t>& types = reading.Read.Types;
    // Each type is asked once: a type given again counts for nothing.
    if (std::find(types.begin(), types.end(), type) != types.end()) return {};
    if (types.size() == kMaxQueries) return "more than " + std::to_string(kMaxQueries) + " types";
    types.push_back(type);
    return {};
}

std::string TakeJson(Reading& reading, std::string_view /*value*/) {
    reading.Read.Json = true;
    return {};
}

std::string TakeShort(Reading& reading, std::string_view /*value*/) {
    reading.Read.Short = true;
    return {};
}

std::string TakePlainQueries(Reading& reading, std::string_view /*value*/) {
    reading.Read.PlainQueries = true;
    return {};
}

std::string TakeEdns(Reading& reading, std::string_view /*value*/) {
    reading.Read.PlainQueries = false;
    return {};
}

std::string TakeNoRecurse(Reading& reading, std::string_view /*value*/) {
    reading.Read.Shape.RecursionDesired = false;
    return {};
}

std::string TakeRecurse(Reading& reading, std::string_view /*value*/) {
    reading.Read.Shape.RecursionDesired = true;
    return {};
}

std::string TakeCheckingDisabled(Reading& reading, std::string_view /*value*/) {
    reading.Read.Shape.CheckingDisabled = true;
    return {};
}

std::string TakeDnssec(Reading& reading, std::string_view /*value*/) {
    reading.Read.Edns.Dnssec = true;
    return {};
}

std::string TakeNsid(Reading& reading, std::string_view /*value*/) {
    reading.Read.Edns.Nsid = true;
    return {};
}

std::string TakeCookie(Reading& reading, std::string_view /*value*/) {
    reading.Read.SendCookie = true;
    return {};
}

std::string TakeNoCookie(Reading& reading, std::string_view /*value*/) {
    reading.Read.SendCookie = false;
    return {};
}

std::string TakeClass(Reading& reading, std::string_view name) {
    if (!ParseClass(name, &reading.Read.Shape.Class)) return "unknown class " + std::string(name);
    return {};
}

// A decimal of `low` to `high` without a sign, or false.
bool ParseNumber(std::string_view text, unsigned low, unsigned high, unsigned* number) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    *number = value;
    return true;
}

// "the port 0 is not 1 to 65535"
std::string OutOfRange(const char* what, std::string_view text, unsigned low, unsigned high) {
    return std::string(what) + " " + std::string(text) + " is not " + std::to_string(low) + " to " +
           std::to_string(high);
}

std::string TakePort(Reading& reading, std::string_view text) {
    unsigned port = 0;
    if (!ParseNumber(text, 1, 65535, &port)) return OutOfRange("the port", text, 1, 65535);
    reading.Read.Port = static_cast<std::uint16_t>(port);
    return {};
}

std::string TakeTcp(Reading& reading, std::string_view /*value*/) {
    reading.Read.Transport = TransportKind::Tcp;
    return {};
}

std::string TakeUdp(Reading& reading, std::string_view /*value*/) {
    reading.Read.Transport = TransportKind::Udp;
    return {};
}

std::string TakeBufferSize(Reading& reading, std::string_view text) {
    unsigned size = 0;
    if (!ParseNumber(text, kMinEdnsPayloadSize, kMaxEdnsPayloadSize, &size)) {
        return OutOfRange("the buffer size", text, kMinEdnsPayloadSize, kMaxEdnsPayloadSize);
    }
    reading.Read.Edns.PayloadSize = static_cast<std::uint16_t>(size);
    return {};
}

// The lookup's deadline, in whole seconds.
constexpr unsigned kMinTimeout = 1;
constexpr unsigned kMaxTimeout = 60;

std::string TakeTimeout(Reading& reading, std::string_view text) {
    unsigned seconds = 0;
    if (!ParseNumber(text, kMinTimeout, kMaxTimeout, &seconds)) {
        return OutOfRange("the time-out", text, kMinTimeout, kMaxTimeout) + " seconds";
    }
    reading.Read.Deadline = TimeLimit{static_cast<long>(seconds), 0};
    return {};
}

// ADDRESS/LENGTH, IPv4 or IPv6 without a zone, the address cut to LENGTH bits.
std::string TakeSubnet(Reading& reading, std::string_view text) {
    const std::size_t slash = text.find('/');
    net::Address address;
    unsigned prefix = 0;
    if (slash == std::string_view::npos || text.find('%') != std::string_view::npos ||
        !net::ParseAddress(text.substr(0, slash), &address) || !ParseNumber(text.substr(slash + 1), 0, 128, &prefix)) {
        return "the subnet " + std::string(text) + " is not ADDRESS/LENGTH";
    }
    const std::uint16_t family = address.Family == net::AddressFamily::IPv4 ? kSubnetFamilyIPv4 : kSubnetFamilyIPv6;
    if (!MakeClientSubnet(family, address.Bytes.data(), prefix, reading.Read.Edns.Subnet)) {
        return "the subnet " + std::string(text) + " has a prefix longer than its address";
    }
    return {};
}

std::string TakeNamed(Reading& reading, std::string_view name, std::string_view option) {
    if (reading.Named) return "a second DOMAIN " + std::string(name);
    reading.Named = std::string(name);
    reading.NamedBy = option;
    return {};
}

// -q NAME: the DOMAIN, whatever it begins with.
std::string TakeDomain(Reading& reading, std::string_view name) { return TakeNamed(reading, name, "-q"); }

// -x ADDRESS: the address as the DOMAIN, which asks for its host names.
std::string TakeReverse(Reading& reading, std::string_view text) {
    net::Address address;
    if (!net::ParseAddress(text, &address) || text.find('%') != std::string_view::npos) {
        return "-x needs an IPv4 or IPv6 address, not " + std::string(text);
    }
    return TakeNamed(reading, text, "-x");
}

std::string TakeTlsCa(Reading& reading, std::string_view file) {
    if (file.empty()) return "--tls-ca needs a FILE";
    reading.Read.Tls.CaFile = std::string(file);
    return {};
}

// The value of one base64 character (RFC 4648 4), or -1.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The pin as RFC 7858 4.2 writes it: the base64 of the 32 bytes of a SHA-256,
// 43 characters and one "=".
std::string TakeTlsPin(Reading& reading, std::string_view text) {
    std::string reason = "the pin " + std::string(text) + " is not the base64 of a SHA-256 (44 characters)";
    constexpr std::size_t kPinTextSize = 44;
    if (text.size() != kPinTextSize || text.back() != '=') return reason;
    std::array<std::uint8_t, 32> pin{};
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t out = 0;
    for (const char c : text.substr(0, kPinTextSize - 1)) {
        const int value = Base64Value(c);
        if (value < 0) return reason;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            pin[out++] = static_cast<std::uint8_t>(bits >> held);
        }
    }
    // The last character carries two bits of padding, zero.
    if ((bits & ((1U << held) - 1)) != 0) return reason;
    reading.Read.Tls.Pin = pin;
    reading.Read.Tls.HasPin = true;
    return {};
}

std::string TakeTlsInsecure(Reading& reading, std::string_view /*value*/) {
    reading.Read.Tls.Insecure = true;
    return {};
}

std::string TakeHelp(Reading& reading, std::string_view /*value*/) {
    reading.Read.Help = true;
    return {};
}

// A whole number from `low` to `high`, in decimal digits alone.
bool ParseCount(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& count) {
    if (text.empty() || text.size() > 9) return false;
    count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count >= low && count <= high;
}

std::string TakeFile(Reading& reading, std::string_view path) {
    reading.Read.File = std::string(path);
    return {};
}

std::string TakeParallel(Reading& reading, std::string_view value) {
    std::uint64_t count = 0;
    if (!ParseCount(value, 1, kMaxParallel, count)) {
        return "--parallel takes 1 to " + std::to_string(kMaxParallel) + ", not " + std::string(value);
    }
    reading.Read.Parallel = static_cast<std::size_t>(count);
    return {};
}

std::string TakeRate(Reading& reading, std::string_view value) {
    std::uint64_t count = 0;
    if (!ParseCount(value, 1, kMaxRate, count)) {
        return "--rate takes 1 to " + std::to_string(kMaxRate) + ", not " + std::string(value);
    }
    reading.Read.Rate = static_cast<std::uint32_t>(count);
    return {};
}

std::string EndOptions(Reading& reading, std::string_view /*value*/) {
    reading.OptionsEnd = true;
    return {};
}

// The options, in the order the usage lists them within their groups.
constexpr OptionRow kOptions[] = {
    {{"-t", "--type"},
     "TYPE",
     "ask for records of TYPE instead (a name such as TXT, CAA,\n"
     "HTTPS or ANY, in any case, or TYPEnnn), and print each record\n"
     "as a zone file writes it; up to {} times, one query each",
     kMaxQueries,
     TakeType,
     OptionGroup::Output},
    {{"", "--json"},
     "",
     "write one JSON document instead of the text, whatever the\n"
     "outcome (the exit status stays the same)",
     0,
     TakeJson,
     OptionGroup::Output},
    {{"", "--short", "+short"},
     "",
     "print only the data of each answer record, one a line, as\n"
     "-t writes it (the JSON document stays whole)",
     0,
     TakeShort,
     OptionGroup::Output},
    {{"-c", "--class"},
     "CLASS",
     "ask in CLASS: IN (the default), CH or CHAOS, HS or HESIOD,\nor CLASSnnn",
     0,
     TakeClass,
     OptionGroup::Query},
    {{"", "--no-recurse", "+norecurse"},
     "",
     "RD clear: ask as a resolver asks (also +norec)",
     0,
     TakeNoRecurse,
     OptionGroup::Query},
    {{"", "+norec"}, "", "the same as --no-recurse", 0, TakeNoRecurse, OptionGroup::Query},
    {{"", "+recurse", "+rec"}, "", "RD set (the default)", 0, TakeRecurse, OptionGroup::Query},
    {{"", "--cd", "+cd"}, "", "CD set: the answer without validation", 0, TakeCheckingDisabled, OptionGroup::Query},
    {{"", "--dnssec", "+dnssec"}, "", "DO set: the DNSSEC records with the answer", 0, TakeDnssec, OptionGroup::Query},
    {{"", "--nsid", "+nsid"}, "", "ask the server's identifier (NSID)", 0, TakeNsid, OptionGroup::Query},
    {{"", "--subnet", "+subnet"},
     "ADDRESS/LENGTH",
     "ask as a client of this subnet (Client Subnet), the\naddress cut to LENGTH bits",
     0,
     TakeSubnet,
     OptionGroup::Query},
    {{"", "--no-edns", "+noedns"},
     "",
     "send plain queries, without EDNS (no OPT record, no\n"
     "cookie, no AD bit), for a server that takes no others",
     0,
     TakePlainQueries,
     OptionGroup::Query},
    {{"", "+edns"}, "", "queries with EDNS (the default)", 0, TakeEdns, OptionGroup::Query},
    {{"", "+cookie"}, "", "send the COOKIE option (the default)", 0, TakeCookie, OptionGroup::Query},
    {{"", "+nocookie"}, "", "send no COOKIE option", 0, TakeNoCookie, OptionGroup::Query},
    {{"", "+bufsize"},
     "N",
     "the UDP payload size asked, 512 to 4096 (default 1232)",
     0,
     TakeBufferSize,
     OptionGroup::Query},
    {{"-p", "--port"}, "PORT", "ask each server on PORT instead of 53", 0, TakePort, OptionGroup::Transport},
    {{"", "--tcp", "+tcp"},
     "",
     "ask every query over TCP, as tcp:// does, of each server\nthat names no transport of its own (also +vc)",
     0,
     TakeTcp,
     OptionGroup::Transport},
    {{"", "+vc"}, "", "the same as --tcp", 0, TakeTcp, OptionGroup::Transport},
    {{"", "+notcp"}, "", "UDP, with TCP for a reply cut short (the default)", 0, TakeUdp, OptionGroup::Transport},
    {{"", "--timeout", "+time"},
     "S",
     "the lookup's deadline, 1 to 60 seconds (default 20)",
     0,
     TakeTimeout,
     OptionGroup::Transport},
    {{"", "--tls-ca"},
     "FILE",
     "check tls:// servers against the PEM roots in FILE instead\nof the system's",
     0,
     TakeTlsCa,
     OptionGroup::Transport},
    {{"", "--tls-pin"},
     "BASE64",
     "take a tls:// server only when the SHA-256 of its public\nkey (SubjectPublicKeyInfo) is BASE64; the whole check\nwithout --tls-ca, with it both must hold",
     0,
     TakeTlsPin,
     OptionGroup::Transport},
    {{"", "--tls-insecure"},
     "",
     "check nothing of a tls:// server: no certificate, no name\n(said on stderr each run)",
     0,
     TakeTlsInsecure,
     OptionGroup::Transport},
    {{"-q", ""}, "NAME", "NAME is the DOMAIN, even when it begins with - or @", 0, TakeDomain, OptionGroup::Other},
    {{"-x", ""}, "ADDRESS", "look up the host names of ADDRESS (a reverse lookup)", 0, TakeReverse, OptionGroup::Other},
    {{"-f", "--file"},
     "FILE",
     "look up each line of FILE (- for standard input), many at\n"
     "once, each block in the file's order: a line is a DOMAIN\n"
     "with its own -t TYPEs, @SERVERs and options of one lookup,\n"
     "quoted as in a shell; its servers replace those given here;\n"
     "with --short, each line of data is DOMAIN, a blank, the data",
     0,
     TakeFile,
     OptionGroup::Many},
    {{"", "--parallel"},
     "N",
     "with -f, N lookups at once (1 to {}; 32 by default)",
     kMaxParallel,
     TakeParallel,
     OptionGroup::Many},
    {{"", "--rate"},
     "Q",
     "with -f, at most Q queries on the wire in any one second,\n"
     "sends again included (no limit by default)",
     0,
     TakeRate,
     OptionGroup::Many},
    {{"-h", "--help"}, "", "show this help and exit", 0, TakeHelp, OptionGroup::Other},
    {{"", "--"}, "", "end of the options (for a DOMAIN that begins with -)", 0, EndOptions, OptionGroup::Other},
};

// The groups in the order the usage lists them, with their headings.
constexpr std::pair<OptionGroup, const char*> kGroups[] = {
    {OptionGroup::Output, "Options of the output (OUTPUT):\n"},
    {OptionGroup::Query, "Options of the queries (QUERY):\n"},
    {OptionGroup::Transport, "Options of the transport (TRANSPORT):\n"},
    {OptionGroup::Many, "Options of many lookups:\n"},
    {OptionGroup::Other, "Other options:\n"},
};

// Whether the option shapes each lookup rather than the run, or gives the
// domain.
bool ShapesEachLookup(const OptionRow& row) {
    constexpr OptionHandler kOfTheRun[] = {TakeJson,     TakeHelp, EndOptions, TakeFile,
                                           TakeParallel, TakeRate, TakeDomain, TakeReverse};
    return std::ranges::none_of(kOfTheRun, [&row](OptionHandler handler) { return row.Handle == handler; });
}

const OptionRow* FindOption(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        for (const std::string_view name : row.Names) {
            if (!name.empty() && name == word) return &row;
        }
    }
    return nullptr;
}

// A word that is no option: the domain or a server.
std::string TakeOperand(Reading& reading, std::string_view word) {
    // A server, also as dig's users type it: @192.0.2.53.
    const bool atServer = !reading.OptionsEnd && word.size() > 1 && word.front() == '@';
    if (!reading.Read.Domain && !reading.Named && !atServer && !reading.Read.File) {
        reading.Read.Domain = std::string(word);
        return {};
    }
    if (reading.Read.Servers.size() == kMaxServers) return "more than " + std::to_string(kMaxServers) + " servers";
    reading.Read.Servers.emplace_back(atServer ? word.substr(1) : word);
    return {};
}

// Where the text of each option's help begins, the room that stays between
// its names and its text at least, and the width of the usage.
constexpr std::size_t kHelpColumn = 14;
constexpr std::size_t kHelpGap = 2;
constexpr std::size_t kUsageWidth = 80;

// "  -p, --port PORT", "  --subnet ADDRESS/LENGTH, +subnet=ADDRESS/LENGTH":
// the value after the long name and glued to the + form by "=".
void AppendOptionHelp(std::string& out, const OptionRow& row) {
    std::string names = "  ";
    for (std::size_t i = 0; i < row.Names.size(); ++i) {
        const std::string_view name = row.Names[i];
        if (name.empty()) continue;
        if (names.size() > 2) names += ", ";
        names += name;
        if (row.Value.empty()) continue;
        const bool plus = name.front() == '+';
        // The short name's value stands after the long name when there is one.
        if (plus || i + 1 == row.Names.size() || row.Names[i + 1].empty() || row.Names[i + 1].front() == '+') {
            names += plus ? '=' : ' ';
            names += row.Value;
        }
    }
    out += names;
    const std::size_t firstLine = std::min(row.Help.find('\n'), row.Help.size());
    if (names.size() + kHelpGap + firstLine > kUsageWidth) {
        out += '\n';
        out.append(kHelpColumn, ' ');
    } else {
        out.append(std::max(kHelpGap, kHelpColumn - std::min(kHelpColumn, names.size())), ' ');
    }
    for (std::size_t i = 0; i < row.Help.size(); ++i) {
        if (row.Help.compare(i, 2, "{}") == 0) {
            out += std::to_string(row.Limit);
            ++i;
        } else {
            out += row.Help[i];
            if (row.Help[i] == '\n') out.append(kHelpColumn, ' ');
        }
    }
    out += '\n';
}

}  // namespace

std::variant<Arguments, UsageError> ParseArguments(std::span<const std::string_view> words) {
    Reading reading;
    for (std::size_t i = 0; i < words.size() && !reading.Read.Help; ++i) {
        const std::string_view word = words[i];
        std::string reason;
        // dig's forms: +name, and +name=VALUE for an option that takes one.
        const bool plus = !reading.OptionsEnd && word.size() > 1 && word.front() == '+';
        const std::size_t equals = plus ? word.find('=') : std::string_view::npos;
        const std::string_view name = word.substr(0, equals);
        const OptionRow* row = reading.OptionsEnd ? nullptr : FindOption(name);
        if (plus && (row == nullptr || (equals != std::string_view::npos) != !row->Value.empty())) {
            // An unknown +word, a value given to a +word that takes none, or
            // none to one that takes one: never a domain or a server.
            reason = row == nullptr || equals != std::string_view::npos
                         ? "unknown option " + std::string(word)
                         : std::string(word) + " needs =" + std::string(row->Value);
        } else if (row != nullptr) {
            std::string_view value;
            if (plus) {
                value = word.substr(equals + 1);
            } else if (!row->Value.empty()) {
                if (i + 1 == words.size()) return UsageError{std::string(word) + " needs a " + std::string(row->Value)};
                value = words[++i];
            }
            reason = row->Handle(reading, value);
            if (reason.empty() && ShapesEachLookup(*row)) {
                reading.Read.LookupWords.emplace_back(word);
                if (!plus && !row->Value.empty()) reading.Read.LookupWords.emplace_back(value);
            }
        } else if (!reading.OptionsEnd && word.size() > 1 && word.front() == '-') {
            reason = "unknown option " + std::string(word);
        } else {
            reason = TakeOperand(reading, word);
        }
        if (!reason.empty()) return UsageError{std::move(reason)};
    }
    Arguments& read = reading.Read;
    // -q and -x give the one DOMAIN of the command line; with -f each line
    // gives its own, and no option of the command line may name one for them.
    if (reading.Named) {
        if (read.File) return UsageError{std::string(reading.NamedBy) + " names a DOMAIN, which the lines of -f give"};
        if (read.Domain) return UsageError{"a second DOMAIN " + *reading.Named};
        read.Domain = std::move(reading.Named);
    }
    // With -f, a first operand read before it is a server too.
    if (read.File && read.Domain) {
        if (read.Servers.size() == kMaxServers)
            return UsageError{"more than " + std::to_string(kMaxServers) + " servers"};
        read.Servers.insert(read.Servers.begin(), *read.Domain);
        read.Domain.reset();
    }
    if (read.Help) return std::move(read);
    if (!read.Domain && !read.File) return UsageError{"no DOMAIN given"};
    if (read.Tls.Insecure && (read.Tls.HasPin || !read.Tls.CaFile.empty())) {
        return UsageError{"--tls-insecure checks nothing: not with --tls-ca or --tls-pin"};
    }
    return std::move(read);
}

std::string UsageText() {
    std::string out =
        "Usage: querka-cli [OUTPUT]... [QUERY]... [TRANSPORT]... DOMAIN [SERVER]...\n"
        "       querka-cli -f FILE [--parallel N] [--rate Q] [OPTION]... [SERVER]...\n"
        "Asks the DNS server SERVER (an IPv4 or IPv6 address or a host name, also\n"
        "written @SERVER; by default the system's first DNS server) for the addresses\n"
        "and mail exchangers of DOMAIN and prints what the replies hold. A DOMAIN in\n"
        "another script (UTF-8) is asked for in its A-label form (xn--...); a DOMAIN\n"
        "that is an IPv4 or IPv6 address is asked for its host names (PTR). Up to ";
    out += std::to_string(kMaxServers);
    out += "\nSERVERs are asked at once, each printed in turn, and their answers compared.\n";
    for (const auto& [group, heading] : kGroups) {
        out += heading;
        for (const OptionRow& row : kOptions) {
            if (row.Group == group) AppendOptionHelp(out, row);
        }
    }
    out +=
        "Exit status:\n"
        "  0  a reply was read\n"
        "  1  the server answered with an error (the response code on stderr),\n"
        "     or DOMAIN is empty or not a name DNS can carry\n"
        "  2  usage: an unknown option, type or class, a value that does not parse\n"
        "     or is out of range, no DOMAIN, more than ";
    out += std::to_string(kMaxQueries);
    out += " types or more than ";
    out += std::to_string(kMaxServers);
    out +=
        " servers;\n"
        "     nothing is sent\n"
        "     (also for a SERVER that does not read as one)\n"
        "  3  no reply or a network failure: the server was silent, refused or\n"
        "     unreachable, its name was not found, or no server is known; or a\n"
        "     tls:// server failed its check\n"
        "  4  several servers all replied without error, and their answers differ\n"
        "With several servers: 0 when all answered alike, 4 when they differ, else\n"
        "the worst of the servers' own statuses. With -f, the same of the lines: a\n"
        "line that does not parse counts as 2; 130 after Ctrl+C.\n"
        "A SERVER may give a port (ADDRESS:PORT, [IPv6]:PORT, HOST:PORT) and a\n"
        "transport in front: udp:// (the default), tcp:// (every query over TCP) or\n"
        "tls:// (DNS over TLS, port 853). tls://HOST checks HOST in the server's\n"
        "certificate, tls://ADDRESS the address, tls://ADDRESS#NAME the NAME.\n";
    return out;
}

}  // namespace querka::cli
