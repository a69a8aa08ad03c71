// The names of DNS numbers: each table's edges, numbers without a name, and
// types as a user types them.
#include <gtest/gtest.h>

#include "dns/mnemonic.h"

namespace querka {
namespace {

// Checks the conversion of DNS numbers to text and of typed type names back to numbers. Numbers
// without a name come out as TYPE, RCODE or CLASS with the decimal number, and ParseType takes
// that form for types too. One buffer of kMnemonicTextSize serves every conversion here, so it has
// to hold the longest text.
TEST(Mnemonic, NamesAndNumbers) {
    char text[kMnemonicTextSize];
    const struct {
        std::uint16_t type;
        const char* text;
    } types[] = {{1, "A"},     {23, "NSAP-PTR"}, {41, "TYPE41"}, {51, "NSEC3PARAM"},   {54, "TYPE54"}, {65, "HTTPS"},
                 {255, "ANY"}, {257, "CAA"},     {32769, "DLV"}, {65535, "TYPE65535"}, {0, "TYPE0"}};
    for (const auto& row : types) {
        TypeText(row.type, text, sizeof text);
        EXPECT_STREQ(text, row.text) << row.type;
    }
    // 11 and 15 lie in the gap between the named codes 10 and 16; 4095 is the highest that twelve
    // bits can hold.
    const struct {
        unsigned code;
        const char* text;
    } codes[] = {{0, "NOERROR"},  {3, "NXDOMAIN"}, {10, "NOTZONE"},   {11, "RCODE11"},
                 {15, "RCODE15"}, {16, "BADVERS"}, {23, "BADCOOKIE"}, {4095, "RCODE4095"}};
    for (const auto& row : codes) {
        ResponseCodeText(row.code, text, sizeof text);
        EXPECT_STREQ(text, row.text) << row.code;
    }
    ClassText(1, text, sizeof text);
    EXPECT_STREQ(text, "IN");
    ClassText(65535, text, sizeof text);
    EXPECT_STREQ(text, "CLASS65535");
}

// Letter case is ignored and leading zeros are accepted, but blanks and signs are not, and the
// number must not exceed 65535. "OPT" is refused, just as 41 prints as TYPE41.
TEST(Mnemonic, ParseType) {
    const struct {
        const char* text;
        bool ok;
        std::uint16_t type;
    } rows[] = {
        {"txt", true, 16},    {"HTTPS", true, 65},        {"nsap-ptr", true, 23},
        {"TYPE65", true, 65}, {"type65535", true, 65535}, {"TYPE00001", true, 1},
        {"ANY", true, 255},   {"TYPE65536", false, 0},    {"TYPE", false, 0},
        {"TYPE-1", false, 0}, {"TYPE+1", false, 0},       {"TYPE123456", false, 0},
        {"", false, 0},       {"OPT", false, 0},          {"A ", false, 0},
        {"XYZ", false, 0},
    };
    for (const auto& row : rows) {
        std::uint16_t type = 0;
        EXPECT_EQ(ParseType(row.text, &type), row.ok) << row.text;
        // The number is compared only after success.
        if (row.ok) {
            EXPECT_EQ(type, row.type) << row.text;
        }
    }
}

}  // namespace
}  // namespace querka
