// querka-cli's comparison of several servers' answers, on findings and
// records made here: which fields differ, each distinct set of values with
// the servers that gave it, and what does not count.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cli/compare.h"
#include "dns/mnemonic.h"
#include "dns/wire.h"
#include "lookup/result_format.h"

namespace querka::cli {
namespace {

// One server's part: what its panel shows and what was kept of its replies.
struct Server {
    std::string Name;
    bool Answered = true;
    TextPanel Panel;
    FoundResults Found;
    std::array<QueryRecord, 3> Queries{};

    // Its three queries, the first of `firstType`, each answered NOERROR.
    explicit Server(std::string name, std::uint16_t firstType = kTypeA) : Name(std::move(name)) {
        const std::uint16_t types[] = {firstType, kTypeMX, kTypeAAAA};
        for (std::size_t i = 0; i < Queries.size(); ++i) {
            Queries[i].Type = types[i];
            Queries[i].Outcome = QueryOutcome::Reply;
        }
    }
    void Show(const Finding& finding) {
        ShowFinding(finding, -1, Panel);
        Keep(finding, -1, Found);
    }
    void Address(std::uint32_t address) {
        Finding finding;
        finding.Address = net::IPv4Address(address);
        Show(finding);
    }
    void Named(FindingKind kind, std::string_view name, std::span<const net::Address> glue = {}) {
        Finding finding;
        finding.Kind = kind;
        finding.Name = name;
        finding.Glue = glue;
        Show(finding);
    }
    // The addresses, the one mail exchanger, the name server ns1 with its
    // glue if any, and the mailbox if `mailbox`.
    void Holds(std::initializer_list<std::uint32_t> addresses, const net::Address* glue, bool mailbox) {
        for (const std::uint32_t address : addresses) Address(address);
        Named(FindingKind::MailExchanger, "mail.querka.test");
        Named(FindingKind::NameServer, "ns1.querka.test",
              glue != nullptr ? std::span(glue, 1) : std::span<const net::Address>());
        if (mailbox) Named(FindingKind::Mailbox, "hostmaster.querka.test");
    }
    void AnswerRecord(std::uint16_t queryType, std::uint16_t type, std::uint32_t ttl, std::string data,
                      RecordSection section = RecordSection::Answer) {
        Found.Records.push_back({queryType, section, "querka.test.", type, 1 /* IN */, ttl, std::move(data)});
    }
};

std::vector<Difference> Compare(const std::vector<std::unique_ptr<Server>>& servers,
                                std::span<const std::uint16_t> types = {}) {
    std::vector<ServerAnswers> answers;
    for (const auto& s : servers) {
        answers.push_back({s->Name, s->Answered, &s->Panel, &s->Found, s->Queries});
    }
    return CompareAnswers(answers, types);
}

// A difference in one line: "field/Heading: values from servers; ...".
std::string Described(const Difference& difference) {
    std::string out = difference.Field + "/" + difference.Heading + ":";
    for (const Difference::Group& group : difference.Groups) {
        out += " [";
        for (const std::string& value : group.Values) out += value == group.Values.front() ? value : "|" + value;
        out += "] from";
        for (const std::string& server : group.Servers) out += " " + server;
        out += ";";
    }
    return out;
}

std::vector<std::string> Described(const std::vector<Difference>& differences) {
    std::vector<std::string> out;
    for (const Difference& difference : differences) out.push_back(Described(difference));
    return out;
}

std::uint16_t TypeNamed(std::string_view name) {
    std::uint16_t type = 0;
    EXPECT_TRUE(ParseType(name, &type)) << name;
    return type;
}

const net::Address kGlueA = net::IPv4Address(0x7F35000B);
const net::Address kGlueB = net::IPv4Address(0x7F35000C);

// Four servers: two alike in another order and with other glue, one with
// other addresses, mail exchanger and mailbox, and one that never answered,
// which does not count whatever it holds.
std::vector<std::unique_ptr<Server>> FourServers() {
    std::vector<std::unique_ptr<Server>> servers;
    for (const char* name : {"one", "two", "three", "silent"}) servers.push_back(std::make_unique<Server>(name));
    Server& one = *servers[0];
    Server& two = *servers[1];
    Server& three = *servers[2];
    Server& silent = *servers[3];
    one.Holds({0xC000020A, 0xC000020B}, &kGlueA, true);
    two.Holds({0xC000020B, 0xC000020A, 0xC000020A}, &kGlueB, true);
    three.Holds({0xC000020A, 0xC0000263}, nullptr, false);
    silent.Answered = false;
    silent.Address(0xC0000201);
    for (QueryRecord& query : silent.Queries) query.Outcome = QueryOutcome::NoReply;
    return servers;
}

TEST(CliCompare, TheWindowsFieldsAsSets) {
    std::vector<std::unique_ptr<Server>> servers = FourServers();
    EXPECT_EQ(Described(Compare(servers)),
              (std::vector<std::string>{
                  "ip_addresses/IP Addresses: [192.0.2.10|192.0.2.11] from one two; "
                  "[192.0.2.10|192.0.2.99] from three;",
                  "ns_admin/NS Admin: [hostmaster.querka.test] from one two; [] from three;",
              }));

    // Alike once the third agrees: aliases, name servers by their names.
    Server& three = *servers[2];
    three = Server("three");
    three.Holds({0xC000020B, 0xC000020A}, nullptr, true);
    EXPECT_TRUE(Compare(servers).empty());
    three.Named(FindingKind::Alias, "www.querka.test");
    three.Named(FindingKind::NameServer, "ns2.querka.test", std::span(&kGlueA, 1));
    EXPECT_EQ(Described(Compare(servers)),
              (std::vector<std::string>{
                  "alias_names/Alias Names: [] from one two; [www.querka.test] from three;",
                  "name_servers/Name Servers: [ns1.querka.test] from one two; "
                  "[ns1.querka.test|ns2.querka.test] from three;",
              }));
}

// Each query's response code first, so that a name that does not exist and
// one without records of a type differ; a query without a reply says so.
TEST(CliCompare, ResponseCodesFirst) {
    std::vector<std::unique_ptr<Server>> servers = FourServers();
    servers[2]->Queries[1].Outcome = QueryOutcome::Error;
    servers[2]->Queries[1].ResponseCode = 3;
    servers[1]->Queries[2].Outcome = QueryOutcome::NoReply;
    const std::vector<std::string> described = Described(Compare(servers));
    ASSERT_FALSE(described.empty());
    EXPECT_EQ(described.front(),
              "response_codes/Response Codes: [A NOERROR|AAAA NOERROR|MX NOERROR] from one; "
              "[A NOERROR|AAAA no reply|MX NOERROR] from two; [A NOERROR|AAAA NOERROR|MX NXDOMAIN] from three;");
}

// After a reverse lookup the first list holds host names, and is named so.
TEST(CliCompare, ReverseLookupComparesHostNames) {
    std::vector<std::unique_ptr<Server>> servers;
    for (const char* name : {"one", "two"}) {
        servers.push_back(std::make_unique<Server>(name, kTypePTR));
        servers.back()->Panel.Reverse = true;
    }
    servers[0]->Named(FindingKind::HostName, "host.querka.test");
    servers[1]->Named(FindingKind::HostName, "other.querka.test");
    EXPECT_EQ(Described(Compare(servers)),
              (std::vector<std::string>{
                  "host_names/Host Names: [host.querka.test] from one; [other.querka.test] from two;"}));
}

// With types asked: each type's answer RDATA, a record of another type (the
// CNAME of an alias chain) named by its type; TTLs, order and the other
// sections do not count.
TEST(CliCompare, TypesAskedCompareTheirAnswers) {
    std::vector<std::unique_ptr<Server>> servers;
    for (const char* name : {"one", "two", "three"}) servers.push_back(std::make_unique<Server>(name, kTypeTXT));
    const std::uint16_t caa = TypeNamed("CAA");
    for (const auto& s : servers) s->Queries[1].Type = caa;
    Server& one = *servers[0];
    Server& two = *servers[1];
    Server& three = *servers[2];
    one.AnswerRecord(kTypeTXT, kTypeTXT, 300, "\"a\"");
    one.AnswerRecord(kTypeTXT, kTypeTXT, 300, "\"b\"");
    two.AnswerRecord(kTypeTXT, kTypeTXT, 60, "\"b\"");
    two.AnswerRecord(kTypeTXT, kTypeTXT, 60, "\"a\"");
    two.AnswerRecord(kTypeTXT, kTypeSOA, 60, "ns. host. 1 2 3 4 5", RecordSection::Authority);
    three.AnswerRecord(kTypeTXT, kTypeCNAME, 300, "txt.querka.test.");
    three.AnswerRecord(kTypeTXT, kTypeTXT, 300, "\"a\"");
    for (const auto& s : servers) s->AnswerRecord(caa, caa, 300, "0 issue \"ca.test\"");
    const std::uint16_t types[] = {kTypeTXT, caa};
    EXPECT_EQ(Described(Compare(servers, types)),
              (std::vector<std::string>{
                  "TXT/TXT: [\"a\"|\"b\"] from one two; [\"a\"|CNAME txt.querka.test.] from three;"}));
}

}  // namespace
}  // namespace querka::cli
