// querka-cli's command line: the words after the program's name read into
// what the run asks, through one table of its options, or the reason they
// ask nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lookup/lookup_state.h"

namespace querka::cli {

// The most servers one run asks.
inline constexpr std::size_t kMaxServers = 16;

// What the command line asks.
struct Arguments {
    bool Help = false;          // -h: the usage, and nothing else
    bool Json = false;          // --json
    bool Short = false;         // --short: only the answers' data
    bool PlainQueries = false;  // --no-edns
    // The types asked (-t), each once, in the order first given; at most
    // kMaxQueries. Empty for the window's queries.
    std::vector<std::uint16_t> Types;
    std::optional<std::string> Domain;  // the first operand; none without Help or File is a usage error
    std::vector<std::string> Servers;   // the other operands, without the @ of @SERVER; at most kMaxServers
    // What every query asks (--no-recurse, --cd, -c, --dnssec, --nsid,
    // --subnet, +nocookie, +bufsize=), the port of every server (-p) and the
    // lookup's deadline (--timeout).
    QueryShape Shape{};
    EdnsRequest Edns{};
    bool SendCookie = true;
    std::uint16_t Port = kDnsPort;
    // --tcp: the transport of every server that names none.
    TransportKind Transport = TransportKind::Udp;
    TimeLimit Deadline{};
    // -f: the file whose lines are the lookups ("-" for standard input).
    // Every operand is then a server.
    std::optional<std::string> File;
    std::optional<std::size_t> Parallel;  // --parallel: lookups at once with -f
    std::optional<std::uint32_t> Rate;    // --rate: queries a second at most with -f
    // The words of the options given that shape each lookup (all but -f,
    // --parallel, --rate, --json, -h, --, -q and -x), as given: each line of
    // -f is read behind them.
    std::vector<std::string> LookupWords;
    // How a tls:// server is checked: --tls-ca, --tls-pin, --tls-insecure.
    TlsSettings Tls{};
};

// --parallel: its range and what it is without the option.
inline constexpr std::size_t kMaxParallel = 256;
inline constexpr std::size_t kDefaultParallel = 32;
// --rate: the most it may say.
inline constexpr std::uint32_t kMaxRate = 1000000;

// Why the words ask nothing: "unknown option -x", "no DOMAIN given".
struct UsageError {
    std::string Reason;
};

// Reads the words in order. An option is a word that one of the table's rows
// names, with the word after it as its value when the row takes one; every
// other word that begins with "-" (a lone "-" aside) is an unknown option.
// "--" ends the options: every word after it is an operand. An operand that
// begins with "@" (and has more) is a server; the first other operand is the
// domain unless -q or -x gave one before it, and the rest are servers (a -q
// or -x after the domain is a second DOMAIN). With -f every operand is a
// server, and -q or -x is a usage error: the lines give the domains. -h ends
// the reading at once; a usage error met before it stands. --tls-insecure
// with --tls-ca or --tls-pin is a usage error too.
std::variant<Arguments, UsageError> ParseArguments(std::span<const std::string_view> words);

// The usage, as -h prints it and as a usage error follows its reason: the
// synopsis, each option of the table in its order, and the exit statuses.
std::string UsageText();

}  // namespace querka::cli
