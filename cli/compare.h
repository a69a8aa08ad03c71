// Several servers' answers to one lookup, compared field by field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/json_output.h"

namespace querka::cli {

// One server's part of the run, as the comparison needs it.
struct ServerAnswers {
    std::string Server;                    // as the user gave it
    bool Answered = false;                 // a reply was read (of any response code)
    const TextPanel* Panel = nullptr;      // what the window would show
    const FoundResults* Found = nullptr;   // the records read
    std::span<const QueryRecord> Queries;  // what came of each query
};

// One field whose values differ between servers: each distinct set of
// values (sorted), with the servers that gave it, in the order given.
struct Difference {
    std::string Field;    // "ip_addresses", ..., or the type asked ("TXT")
    std::string Heading;  // "IP Addresses", ..., or the type asked
    struct Group {
        std::vector<std::string> Servers;
        std::vector<std::string> Values;
    };
    std::vector<Group> Groups;
};

// The fields of the servers that answered, compared as sets: the order of
// records and their TTLs do not count. First the response code of each
// query ("A NOERROR", "MX no reply"), so that NXDOMAIN and an empty NOERROR
// differ. Then, without `types`, the fields the window shows, as it shows
// them (addresses or, after a reverse lookup, host names; mail exchangers,
// aliases and NS Admin), and the name servers by their names, since which of
// a server's addresses comes first is the order of its records; with
// `types`, each asked type's answer RDATA.
std::vector<Difference> CompareAnswers(std::span<const ServerAnswers> servers, std::span<const std::uint16_t> types);

}  // namespace querka::cli
