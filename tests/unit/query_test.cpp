// The query message: name encoding and the bytes that go out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dns/query.h"
#include "support/dns_message.h"

namespace querka {
namespace {

using namespace test;

bool Encode(LookupStateRecord& state, const std::string& text) {
    state.DomainText.fill(0);
    std::memcpy(state.DomainText.data(), text.data(),
                std::min(text.size(), state.DomainText.size() - 1));
    return EncodeQueryName(state);
}

// The message as it goes out, with its ID bytes as the query carries them.
Bytes SentMessage(const LookupStateRecord& state) {
    const auto* begin = state.Packet.data() + 2;
    return Bytes(begin, begin + state.QueryLength);
}

// `message` with the ID that the query carries.
Bytes WithId(Bytes message, std::uint16_t id) {
    message[0] = static_cast<std::uint8_t>(id >> 8);
    message[1] = static_cast<std::uint8_t>(id & 0xFF);
    return message;
}

const Bytes kExampleCom = {7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0};

TEST(BuildQuery, ExampleComAQueryIsTheDocumentedBytes) {
    LookupStateRecord state;
    ASSERT_TRUE(Encode(state, "example.com"));
    BuildQuery(state, kTypeA);

    // The ID (0 and 1) is random: it is taken from the query.
    const Bytes expected = {0x1D, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00,                                        // 0: header
                            0x07, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65,
                            0x03, 0x63, 0x6F, 0x6D, 0x00,                      // 12: QNAME
                            0x00, 0x01, 0x00, 0x01};                           // 25: QTYPE, QCLASS
    EXPECT_EQ(state.QueryType, kTypeA);
    EXPECT_EQ(state.QueryLength, 29);
    EXPECT_EQ(SentMessage(state), WithId(expected, state.QueryId));

    std::uint16_t lengthField = 0;
    std::memcpy(&lengthField, state.Packet.data(), sizeof lengthField);
    EXPECT_EQ(lengthField, 29) << "length field in the machine's byte order";

    BuildQuery(state, kTypeMX);
    Bytes mx = WithId(expected, state.QueryId);
    mx[26] = 0x0F;  // the low byte of QTYPE
    EXPECT_EQ(state.QueryType, kTypeMX);
    EXPECT_EQ(SentMessage(state), mx);
}

TEST(BuildQuery, AcceptedNamesGiveTheirQuestion) {
    const std::string l63(63, 'a'), l62(62, 'b'), l61(61, 'c');
    // Longest names first: one state serves every row, so a shorter name must
    // leave nothing of a longer one in what goes out.
    const struct {
        std::string text;
        Bytes qname;
    } rows[] = {
        // 255 octets, the most a name may hold; with a trailing dot as well.
        {l63 + "." + l63 + "." + l63 + "." + l61,
         Cat({Label(63, 'a'), Label(63, 'a'), Label(63, 'a'), Label(61, 'c'), {0}})},
        {l63 + "." + l63 + "." + l63 + "." + l61 + ".",
         Cat({Label(63, 'a'), Label(63, 'a'), Label(63, 'a'), Label(61, 'c'), {0}})},
        {l63, Cat({Label(63, 'a'), {0}})},
        {"example.com", kExampleCom},
        {"example.com.", kExampleCom},
        // Bytes go out as typed: no case folding, nothing trimmed.
        {"Ex ample\xE9.COM", {9, 'E', 'x', ' ', 'a', 'm', 'p', 'l', 'e', 0xE9, 3, 'C', 'O', 'M', 0}},
        {"a", {1, 'a', 0}},
        {".", {0}},
    };
    LookupStateRecord state;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(Encode(state, row.text));
        BuildQuery(state, kTypeA);
        EXPECT_EQ(state.QueryLength, row.qname.size() + 16);
        EXPECT_EQ(SentMessage(state), Cat({Header(state.QueryId, 0x0100), row.qname,
                                           U16(rr::A), U16(1)}));
    }
}

TEST(EncodeQueryName, RefusesNamesDnsCannotCarry) {
    const std::string l63(63, 'a');
    const std::string rows[] = {
        "",
        ".example.com",
        "example..com",
        "example.com..",
        "..",
        std::string(64, 'a') + ".com",
        "www." + std::string(64, 'a'),
        std::string(255, 'a'),
        // 256 octets: one byte more than a name may hold.
        l63 + "." + l63 + "." + l63 + "." + std::string(62, 'b'),
        l63 + "." + l63 + "." + l63 + "." + std::string(62, 'b') + ".",
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(text);
        LookupStateRecord state;
        ASSERT_TRUE(Encode(state, "example.com"));
        EXPECT_FALSE(Encode(state, text));
        EXPECT_EQ(Bytes(state.EncodedName.begin(), state.EncodedName.begin() + 13), kExampleCom)
            << "a refused text leaves the last good name alone";
    }
}

TEST(BuildQuery, EachQueryGetsAFreshRandomId) {
    LookupStateRecord state;
    ASSERT_TRUE(Encode(state, "example.com"));
    std::set<std::uint16_t> ids;
    for (int i = 0; i < 32; ++i) {
        BuildQuery(state, i % 2 ? kTypeMX : kTypeA);
        const std::uint16_t carried =
            static_cast<std::uint16_t>((state.Packet[2] << 8) | state.Packet[3]);
        ASSERT_EQ(carried, state.QueryId) << "ID high byte first";
        ids.insert(state.QueryId);
    }
    // 32 draws of 16 bits: fewer than 8 distinct values means no real randomness.
    EXPECT_GE(ids.size(), 8u);
}

}  // namespace
}  // namespace querka
