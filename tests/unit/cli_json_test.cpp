// querka-cli's JSON: the writer's strings and punctuation, and one lookup's
// document written from findings and records made here.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "cli/json_output.h"
#include "cli/json_writer.h"
#include "dns/wire.h"
#include "lookup/result_format.h"
#include "support/local_time.h"

namespace querka::cli {
namespace {

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// Well-formed UTF-8 as it is; '"', '\' and the control characters escaped;
// every byte of an ill-formed sequence (Unicode's Table 3-7) as \u00XX.
TEST(CliJson, StringsEscaped) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"plain name.", R"("plain name.")"},
        {"quote\" backslash\\ slash/", R"("quote\" backslash\\ slash/")"},
        {std::string("nul\0tab\tnl\n\x1f\x7f", 13), R"("nul\u0000tab\u0009nl\u000a\u001f)"
                                                    "\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\""},
        // A lone continuation byte, a lead without its tail, cut short at the end.
        {"\x80 \xc3 \xe2\x82", R"("\u0080 \u00c3 \u00e2\u0082")"},
        // Overlong forms, a surrogate, past U+10FFFF, bytes never used.
        {"\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf5\xff",
         R"("\u00c0\u00af \u00e0\u0080\u00af \u00ed\u00a0\u0080 \u00f4\u0090\u0080\u0080 \u00f5\u00ff")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonString(c.text), c.json);
    }
}

// Commas between members and elements, none after a key or an opening
// bracket; nothing written but what was asked.
TEST(CliJson, WriterPunctuation) {
    JsonWriter json;
    json.BeginObject();
    json.Key("a");
    json.BeginArray();
    json.EndArray();
    json.Key("b");
    json.BeginArray();
    json.Number(-1);
    json.BeginObject();
    json.EndObject();
    json.Strings({"x", "y"});
    json.Null();
    json.EndArray();
    json.Key("c");
    json.StringOrNull(std::nullopt);
    json.Key("d\"");
    json.NumberOrNull(9223372036854775807);
    json.Key("e");
    json.Bool(false);
    json.EndObject();
    EXPECT_EQ(json.Text(), R"({"a":[],"b":[-1,{},["x","y"],null],"c":null,"d\"":9223372036854775807,"e":false})");
}

class CliJsonLookup : public test::TimeZoneTest {};

// 2026-12-16T04:01:12+05:30, less the record's TTL of an hour.
constexpr CalendarTime kFoundAt = 1797373872 - 3600;

// Expires in ISO 8601 with the zone's offset, east or west of UTC; none
// without a clock.
TEST_F(CliJsonLookup, ExpiryTimeWithItsOffset) {
    EXPECT_EQ(IsoExpiryTime(kFoundAt, 3600), "2026-12-16T04:01:12+05:30");
    UseZone({"<-0330>3:30", -(3 * 3600 + 30 * 60)});
    EXPECT_EQ(IsoExpiryTime(kFoundAt, 3600), "2026-12-15T19:01:12-03:30");
    UseZone({"UTC0", 0});
    EXPECT_EQ(IsoExpiryTime(kFoundAt, 0), "2026-12-15T21:31:12+00:00");
    EXPECT_EQ(IsoExpiryTime(-1, 3600), std::nullopt);
}

// One forward lookup's document: its findings in the lists, each query as it
// ended, each record with its section, and the message boxes.
TEST_F(CliJsonLookup, LookupDocument) {
    FoundResults found;
    const net::Address glue[] = {net::IPv4Address(0x7F35000B)};
    const Finding findings[] = {
        {FindingKind::Address, {}, net::IPv4Address(0xC000020A), 3600, 0, {}},
        {FindingKind::MailExchanger, "mail.querka.test", {}, 0, 10, {}},
        {FindingKind::Alias, "www.querka.test", {}, 0, 0, {}},
        {FindingKind::NameServer, "ns1.querka.test", {}, 0, 0, glue},
        {FindingKind::Mailbox, "hostmaster.querka.test", {}, 0, 0, {}},
    };
    for (const Finding& finding : findings) Keep(finding, kFoundAt, found);
    found.Records.push_back({kTypeA, RecordSection::Answer, "querka.test.", kTypeA, 1, 3600, "192.0.2.10"});
    found.Records.push_back({kTypeMX, RecordSection::Authority, "querka.test.", kTypeNS, 3, 60, "ns1.querka.test."});
    found.Records.push_back({kTypeMX, RecordSection::Additional, "ns1.querka.test.", kTypeA, 1, 60, "127.53.0.11"});

    QueryRecord queries[4];
    const struct {
        std::uint16_t type;
        QueryOutcome outcome;
        std::uint16_t code;
        std::uint8_t sends;
        std::int64_t ms;
    } asked[] = {
        {kTypeA, QueryOutcome::Reply, 0, 1, 3},
        {kTypeMX, QueryOutcome::Error, 2, 2, 1014},
        {kTypeAAAA, QueryOutcome::NoReply, 0, 5, 0},
        {kTypePTR, QueryOutcome::NotSent, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(asked); ++i) {
        queries[i].Type = asked[i].type;
        queries[i].Outcome = asked[i].outcome;
        queries[i].ResponseCode = asked[i].code;
        queries[i].Sends = asked[i].sends;
        queries[i].Milliseconds = asked[i].ms;
    }
    queries[0].ReplyEdns = true;
    queries[1].Tcp = true;
    queries[1].Authenticated = true;
    queries[2].ReplyEdns = true;  // of no reply: not said
    // The header flags of each reply, by name in the order of their bits.
    queries[0].Reply = {0, 1, 0x81, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0};
    queries[1].Reply = {0, 2, 0x86, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    queries[2].Reply = {0, 3, 0x81, 0x80};  // of no reply: none

    JsonLookup lookup;
    lookup.Domain = "querka.test";
    lookup.Server = net::IPv4Address(0x7F350901);
    lookup.Status = "Results From 127.53.9.1 in 3 ms";
    lookup.Outcome = "reply";
    lookup.ResponseCode = 0;
    lookup.ElapsedMilliseconds = 20001;
    lookup.Queries = queries;
    LookupOptions options;
    options.Shape.RecursionDesired = false;
    options.Shape.Class = kClassCH;
    options.Edns.Nsid = true;
    const std::uint8_t address[4] = {192, 0, 2, 77};
    ASSERT_TRUE(MakeClientSubnet(kSubnetFamilyIPv4, address, 24, options.Edns.Subnet));
    options.Port = 5353;
    lookup.Asked = &options;
    EdnsReading nsid;
    nsid.Nsid = true;
    nsid.NsidSize = 4;
    nsid.NsidBytes = {'n', 's', 0x00, '1'};
    lookup.Answers.Nsid = nsid;
    lookup.Answers.Subnet = options.Edns.Subnet;
    lookup.Answers.Subnet.ScopePrefix = 16;
    const std::vector<TextPanel::Message> messages = {{"Lookup Failed", "tab\there \"quoted\""}};

    JsonWriter json;
    WriteLookup(json, lookup, found, messages);
    EXPECT_EQ(
        json.Text(),
        R"({"domain":"querka.test","server":"127.53.9.1","transport":"udp","port":53,"tls":null,)"
        R"("status":"Results From 127.53.9.1 in 3 ms",)"
        R"("outcome":"reply","rcode":"NOERROR","expires":"2026-12-16T04:01:12+05:30","ttl":3600,)"
        R"("ns_admin":"hostmaster.querka.test","reverse_name":null,"ip_addresses":["192.0.2.10"],)"
        R"("host_names":[],"mx_servers":[{"name":"mail.querka.test","preference":10}],)"
        R"("alias_names":["www.querka.test"],)"
        R"("name_servers":[{"name":"ns1.querka.test","addresses":["127.53.0.11"]}],)"
        R"("nsid":{"hex":"6e730031","text":"ns.1"},)"
        R"("client_subnet":{"address":"192.0.2.0","source_prefix":24,"scope_prefix":16},)"
        R"("options":{"recurse":false,"cd":false,"class":"CH","edns":true,"cookie":true,"bufsize":1232,)"
        R"("dnssec":false,"nsid":true,"subnet":"192.0.2.0/24","port":5353,"tcp":false,"timeout":20},"elapsed_ms":20001,)"
        R"("queries":[)"
        R"({"type":"A","outcome":"reply","rcode":"NOERROR","ms":3,"sends":1,"tcp":false,"edns":true,"ad":false,)"
        R"("flags":["qr","rd","ra","ad"]},)"
        R"({"type":"MX","outcome":"error","rcode":"SERVFAIL","ms":1014,"sends":2,"tcp":true,"edns":false,)"
        R"("ad":true,"flags":["qr","aa","tc","cd"]},)"
        R"({"type":"AAAA","outcome":"no-reply","rcode":null,"ms":null,"sends":5,"tcp":false,"edns":false,)"
        R"("ad":false,"flags":[]},)"
        R"({"type":"PTR","outcome":"not-sent","rcode":null,"ms":null,"sends":0,"tcp":false,"edns":false,)"
        R"("ad":false,"flags":[]}],)"
        R"("records":[)"
        R"({"query":"A","section":"answer","name":"querka.test.","type":"A","class":"IN","ttl":3600,)"
        R"("data":"192.0.2.10"},)"
        R"({"query":"MX","section":"authority","name":"querka.test.","type":"NS","class":"CH","ttl":60,)"
        R"("data":"ns1.querka.test."},)"
        R"({"query":"MX","section":"additional","name":"ns1.querka.test.","type":"A","class":"IN",)"
        R"("ttl":60,"data":"127.53.0.11"}],)"
        R"("messages":[{"caption":"Lookup Failed","text":"tab\u0009here \"quoted\""}]})");
}

// A reverse lookup: the host names in their own list, the name asked, and
// without a reply nothing of one: no server, code, expiry or time.
TEST_F(CliJsonLookup, ReverseLookupWithoutReply) {
    FoundResults found;
    Keep({FindingKind::HostName, "host.querka.test", {}, 300, 0, {}}, -1, found);
    JsonLookup lookup;
    lookup.Domain = "192.0.2.10";
    lookup.Status = "";
    lookup.Outcome = "no-reply";
    lookup.ReverseName = "10.2.0.192.in-addr.arpa";
    JsonWriter json;
    WriteLookup(json, lookup, found, {});
    EXPECT_EQ(json.Text(),
              R"({"domain":"192.0.2.10","server":null,"transport":"udp","port":null,"tls":null,)"
              R"("status":"","outcome":"no-reply","rcode":null,)"
              R"("expires":null,"ttl":300,"ns_admin":null,"reverse_name":"10.2.0.192.in-addr.arpa",)"
              R"("ip_addresses":[],"host_names":["host.querka.test"],"mx_servers":[],"alias_names":[],)"
              R"("name_servers":[],"nsid":null,"client_subnet":null,)"
              R"("options":{"recurse":true,"cd":false,"class":"IN","edns":true,"cookie":true,)"
              R"("bufsize":1232,"dnssec":false,"nsid":false,"subnet":null,"port":53,"tcp":false,"timeout":20},)"
              R"("elapsed_ms":null,"queries":[],"records":[],"messages":[]})");
}

}  // namespace
}  // namespace querka::cli
