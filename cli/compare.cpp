/*
 * Turns a lookup field into one set of strings per server and groups the servers whose sets are
 * equal; a field with two or more groups is a difference. CompareAnswers chooses the fields and
 * their order, and hands CompareField a function that draws the field's strings from one
 * ServerAnswers. CompareField calls it for answering servers alone, so Found is read for those
 * alone. Without types, the first server's Panel is read whether or not that server answered, so
 * it must be set.
 */
#include "cli/compare.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "dns/mnemonic.h"
#include "lookup/result_format.h"

namespace querka::cli {

namespace {

using Values = std::vector<std::string>;

// The answer RDATA of the query of `type`; a record of another type (the
// CNAME records of an alias chain) is named by its type.
Values AnswerData(const FoundResults& found, std::uint16_t type) {
    Values values;
    for (const FoundResults::Record& record : found.Records) {
        // The records of all queries share one list, so the query and the section must both match;
        // authority and additional records are left out.
        if (record.QueryType != type || record.Section != RecordSection::Answer) continue;
        if (record.Type == type) {
            values.push_back(record.Data);
        } else {
            // An alias met under an A query becomes "CNAME " and its data, so it cannot pass for
            // an address.
            char name[kMnemonicTextSize];
            TypeText(record.Type, name, sizeof name);
            values.push_back(std::string(name) + " " + record.Data);
        }
    }
    return values;
}

// Adds the field's difference, when the answering servers' value sets are
// not all the same.
void CompareField(std::span<const ServerAnswers> servers, const std::string& field, const std::string& heading,
                  const std::function<Values(const ServerAnswers&)>& valuesOf, std::vector<Difference>& out) {
    Difference difference{field, heading, {}};
    for (const ServerAnswers& server : servers) {
        // A silent server joins no group, so its silence alone makes no difference. An answering
        // server with no values does count, as the empty set.
        if (!server.Answered) continue;
        Values values = valuesOf(server);
        // Sorting must come first, as std::unique drops equal neighbours alone: b, a, b becomes a,
        // b.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        auto group = std::find_if(difference.Groups.begin(), difference.Groups.end(),
                                  [&values](const Difference::Group& g) { return g.Values == values; });
        if (group == difference.Groups.end()) {
            difference.Groups.push_back({{server.Server}, std::move(values)});
        } else {
            group->Servers.push_back(server.Server);
        }
    }
    // Sets {x}, {x}, {y} from three servers make two groups and are reported; one group, or none,
    // is agreement.
    if (difference.Groups.size() > 1) out.push_back(std::move(difference));
}

// Each query's type and its response code, or "no reply".
Values ResponseCodes(std::span<const QueryRecord> queries) {
    Values values;
    for (const QueryRecord& query : queries) {
        char type[kMnemonicTextSize];
        char code[kMnemonicTextSize];
        std::string value(type, TypeText(query.Type, type, sizeof type));
        value += ' ';
        value += IsAnswered(query) ? std::string_view(code, ResponseCodeText(query.ResponseCode, code, sizeof code))
                                   : std::string_view("no reply");
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace

std::vector<Difference> CompareAnswers(std::span<const ServerAnswers> servers, std::span<const std::uint16_t> types) {
    std::vector<Difference> out;
    CompareField(
        servers, "response_codes", "Response Codes", [](const ServerAnswers& s) { return ResponseCodes(s.Queries); },
        out);
    if (!types.empty()) {
        for (const std::uint16_t type : types) {
            char name[kMnemonicTextSize];
            const std::string field(name, TypeText(type, name, sizeof name));
            CompareField(
                servers, field, field, [type](const ServerAnswers& s) { return AnswerData(*s.Found, type); }, out);
        }
        return out;
    }
    // One lookup goes to all the servers, so the first one's direction names the lists for all of
    // them.
    const bool reverse = !servers.empty() && servers.front().Panel->Reverse;
    for (const ListId list : {IpAddressesList, MxServersList, AliasNamesList}) {
        const ResultName& name = ListName(list, reverse);
        CompareField(
            servers, name.Key, name.Heading, [list](const ServerAnswers& s) { return s.Panel->Entries(list); }, out);
    }
    const ResultName& nameServers = ListName(NameServersList, reverse);
    CompareField(
        servers, nameServers.Key, nameServers.Heading,
        [](const ServerAnswers& s) {
            Values names;
            for (const FoundResults::NameServer& server : s.Found->NameServers) names.push_back(server.Name);
            return names;
        },
        out);
    const ResultName& nsAdmin = kFieldNames[NsAdminField];
    CompareField(
        servers, nsAdmin.Key, nsAdmin.Heading,
        [](const ServerAnswers& s) { return s.Panel->NsAdmin.empty() ? Values{} : Values{s.Panel->NsAdmin}; }, out);
    return out;
}

}  // namespace querka::cli
