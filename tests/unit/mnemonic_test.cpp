// The names of DNS numbers: each table's edges, numbers without a name,
// types as a user types them, and every row of the record types both ways.
#include <gtest/gtest.h>

#include <string>

#include "dns/mnemonic.h"
#include "text/text.h"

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

// The numbers inside records, at the edges of their tables: a name, or the
// number as RDATA's text gives it.
TEST(Mnemonic, NumbersInsideRecords) {
    char text[kMnemonicTextSize];
    const struct {
        std::size_t (*textOf)(std::uint16_t, char*, std::size_t);
        std::uint16_t number;
        const char* text;
    } rows[] = {
        {SvcKeyText, 0, "mandatory"}, {SvcKeyText, 2, "no-default-alpn"}, {SvcKeyText, 7, "dohpath"},
        {SvcKeyText, 8, "key8"},      {SvcKeyText, 65535, "key65535"},    {CertTypeText, 0, "0"},
        {CertTypeText, 1, "PKIX"},    {CertTypeText, 8, "IACPKIX"},       {CertTypeText, 9, "9"},
        {CertTypeText, 253, "URI"},   {CertTypeText, 254, "OID"},         {CertTypeText, 255, "255"},
    };
    for (const auto& row : rows) {
        row.textOf(row.number, text, sizeof text);
        EXPECT_STREQ(text, row.text) << row.number;
    }
    const struct {
        std::uint8_t number;
        const char* text;
    } algorithms[] = {{0, "0"},      {1, "RSAMD5"}, {4, "4"},          {13, "ECDSAP256SHA256"},
                      {16, "ED448"}, {17, "17"},    {252, "INDIRECT"}, {254, "PRIVATEOID"},
                      {255, "255"}};
    for (const auto& row : algorithms) {
        AlgorithmText(row.number, text, sizeof text);
        EXPECT_STREQ(text, row.text) << unsigned{row.number};
    }
}

// Each row of the record types: its number's text is its mnemonic, the
// mnemonic in any case parses back to the number, and the type has fields
// just when its row gives some.
TEST(Mnemonic, EveryRecordTypeBothWays) {
    for (const RecordType& row : kRecordTypes) {
        char text[kMnemonicTextSize];
        TypeText(row.Number, text, sizeof text);
        EXPECT_STREQ(text, row.Mnemonic) << row.Number;
        std::string lower = row.Mnemonic;
        for (char& c : lower) c = FoldAsciiCase(c);
        for (const std::string& typed : {std::string(row.Mnemonic), lower}) {
            std::uint16_t type = 0;
            EXPECT_TRUE(ParseType(typed, &type)) << typed;
            EXPECT_EQ(type, row.Number) << typed;
        }
        const char* fields = TypeFields(row.Number);
        EXPECT_EQ(fields == nullptr ? std::string() : std::string(fields), row.Fields) << row.Mnemonic;
    }
    EXPECT_EQ(TypeFields(41), nullptr);
    EXPECT_EQ(TypeFields(65535), nullptr);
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

// Classes as a user types them (querka-cli -c): the long names read as the
// short ones, numbers as CLASSnnn, a type is no class.
TEST(Mnemonic, ParseClass) {
    const struct {
        const char* text;
        bool ok;
        std::uint16_t dnsClass;
    } rows[] = {
        {"IN", true, 1},     {"in", true, 1},
        {"CH", true, 3},     {"chaos", true, 3},
        {"HS", true, 4},     {"Hesiod", true, 4},
        {"ANY", true, 255},  {"NONE", true, 254},
        {"CLASS3", true, 3}, {"class65535", true, 65535},
        {"CLASS0", true, 0}, {"CLASS65536", false, 0},
        {"CLASS", false, 0}, {"CLASS-1", false, 0},
        {"3", false, 0},     {"", false, 0},
        {"TXT", false, 0},   {"TYPE3", false, 0},
        {"CHAO", false, 0},  {"IN ", false, 0},
    };
    for (const auto& row : rows) {
        std::uint16_t dnsClass = 7;
        EXPECT_EQ(ParseClass(row.text, &dnsClass), row.ok) << row.text;
        EXPECT_EQ(dnsClass, row.ok ? row.dnsClass : 7) << row.text;
    }
}

}  // namespace
}  // namespace querka
