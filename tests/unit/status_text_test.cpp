// The texts made from a lookup's figures: the status line's "Results From"
// with and without its time, "Using DNS Server" and the per-query
// report of the status line's tooltip.
#include <gtest/gtest.h>

#include <string>

#include "lookup/lookup_command.h"
#include "lookup/status_text.h"

namespace querka {
namespace {

TEST(StatusText, ResultsFromAndUsingServer) {
    char text[kStatusTextSize];
    const net::Address v4 = net::IPv4Address(0xC0000235);
    ResultsFromText(v4, text, sizeof text);
    EXPECT_STREQ(text, "Results From 192.0.2.53");
    ResultsFromText(v4, 0, text, sizeof text);
    EXPECT_STREQ(text, "Results From 192.0.2.53 in 0 ms");
    net::Address v6;
    ASSERT_TRUE(net::ParseAddress("fe80::1234:5678:9abc:def0%4294967295", &v6));
    ResultsFromText(v6, 19999, text, sizeof text);
    EXPECT_STREQ(text, "Results From fe80::1234:5678:9abc:def0%4294967295 in 19999 ms");
    // Cut to the room given, and always closed.
    EXPECT_EQ(ResultsFromText(v4, 23, text, 8), 7u);
    EXPECT_STREQ(text, "Results");

    UsingServerText("2001:db8::53", text, sizeof text);
    EXPECT_STREQ(text, "Using DNS Server 2001:db8::53");
}

TEST(StatusText, QueryReportSaysWhatCameOfEachQuery) {
    LookupStateRecord state;
    const std::uint16_t types[] = {kTypeA, kTypeMX, kTypeAAAA};
    PlanQueries(state, types);
    char report[kQueryReportSize];
    QueryReport(state, report, sizeof report);
    EXPECT_STREQ(report, "A: not sent\r\nMX: not sent\r\nAAAA: not sent");

    QueryRecord& a = state.Queries[0];
    a.Outcome = QueryOutcome::Reply;
    a.Sends = 1;
    a.Milliseconds = 23;
    QueryRecord& mx = state.Queries[1];
    mx.Outcome = QueryOutcome::NoReply;
    mx.Sends = 5;
    QueryRecord& aaaa = state.Queries[2];
    aaaa.Outcome = QueryOutcome::Error;
    aaaa.ResponseCode = 2;
    aaaa.Sends = 2;
    aaaa.Milliseconds = 1014;
    aaaa.Tcp = true;
    QueryReport(state, report, sizeof report);
    EXPECT_STREQ(report,
                 "A: NOERROR in 23 ms\r\n"
                 "MX: no reply, sent 5 times\r\n"
                 "AAAA: SERVFAIL in 1014 ms, sent 2 times, TCP");

    // EDNS: an authenticated answer, and the rungs a query climbed down.
    a.Authenticated = true;
    mx.ClimbedDown = true;
    mx.Edns = EdnsRung::Plain;
    mx.Authenticated = true;  // of no reply: not said
    aaaa.ClimbedDown = true;
    aaaa.Edns = EdnsRung::NoCookie;
    QueryReport(state, report, sizeof report);
    EXPECT_STREQ(report,
                 "A: NOERROR in 23 ms, authenticated\r\n"
                 "MX: no reply, sent 5 times, no EDNS\r\n"
                 "AAAA: SERVFAIL in 1014 ms, sent 2 times, TCP, no cookie");

    // The longest line there is fits its room.
    aaaa.ResponseCode = 4095;
    aaaa.Sends = 255;
    aaaa.Milliseconds = 9223372036854775807;
    aaaa.Authenticated = true;
    const std::size_t length = QueryReport(state, report, sizeof report);
    EXPECT_EQ(std::string(report).substr(std::string(report).rfind('\n') + 1),
              "AAAA: RCODE4095 in 9223372036854775807 ms, sent 255 times, TCP, authenticated, no cookie");
    EXPECT_EQ(length, std::string(report).size());
}

}  // namespace
}  // namespace querka
