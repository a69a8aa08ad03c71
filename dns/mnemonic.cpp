// The tables of names for DNS numbers.
#include "dns/mnemonic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace querka {

namespace {

struct Named {
    std::uint16_t Number;
    const char* Name;
};

// Sorted by number. The registry's record types that have a name, but for
// the meta types (OPT, TKEY, TSIG...) that a zone file never holds; ANY,
// AXFR and IXFR stay, since a user may ask them.
constexpr Named kTypes[] = {
    {1, "A"},       {2, "NS"},          {3, "MD"},     {4, "MF"},       {5, "CNAME"},       {6, "SOA"},
    {7, "MB"},      {8, "MG"},          {9, "MR"},     {10, "NULL"},    {11, "WKS"},        {12, "PTR"},
    {13, "HINFO"},  {14, "MINFO"},      {15, "MX"},    {16, "TXT"},     {17, "RP"},         {18, "AFSDB"},
    {19, "X25"},    {20, "ISDN"},       {21, "RT"},    {22, "NSAP"},    {23, "NSAP-PTR"},   {24, "SIG"},
    {25, "KEY"},    {26, "PX"},         {27, "GPOS"},  {28, "AAAA"},    {29, "LOC"},        {30, "NXT"},
    {31, "EID"},    {32, "NIMLOC"},     {33, "SRV"},   {34, "ATMA"},    {35, "NAPTR"},      {36, "KX"},
    {37, "CERT"},   {38, "A6"},         {39, "DNAME"}, {40, "SINK"},    {42, "APL"},        {43, "DS"},
    {44, "SSHFP"},  {45, "IPSECKEY"},   {46, "RRSIG"}, {47, "NSEC"},    {48, "DNSKEY"},     {49, "DHCID"},
    {50, "NSEC3"},  {51, "NSEC3PARAM"}, {52, "TLSA"},  {53, "SMIMEA"},  {55, "HIP"},        {56, "NINFO"},
    {57, "RKEY"},   {58, "TALINK"},     {59, "CDS"},   {60, "CDNSKEY"}, {61, "OPENPGPKEY"}, {62, "CSYNC"},
    {63, "ZONEMD"}, {64, "SVCB"},       {65, "HTTPS"}, {99, "SPF"},     {100, "UINFO"},     {101, "UID"},
    {102, "GID"},   {103, "UNSPEC"},    {104, "NID"},  {105, "L32"},    {106, "L64"},       {107, "LP"},
    {108, "EUI48"}, {109, "EUI64"},     {251, "IXFR"}, {252, "AXFR"},   {253, "MAILB"},     {254, "MAILA"},
    {255, "ANY"},   {256, "URI"},       {257, "CAA"},  {258, "AVC"},    {259, "DOA"},       {260, "AMTRELAY"},
    {32768, "TA"},  {32769, "DLV"},
};

constexpr Named kClasses[] = {{1, "IN"}, {3, "CH"}, {4, "HS"}, {254, "NONE"}, {255, "ANY"}};

// RFC 1035 4.1.1, RFC 2136, RFC 6891 (16 is BADVERS in an OPT
// record, BADSIG only in a TSIG one), RFC 8945, RFC 2930, RFC 7873.
constexpr Named kResponseCodes[] = {
    {0, "NOERROR"},  {1, "FORMERR"},  {2, "SERVFAIL"},  {3, "NXDOMAIN"},   {4, "NOTIMP"},
    {5, "REFUSED"},  {6, "YXDOMAIN"}, {7, "YXRRSET"},   {8, "NXRRSET"},    {9, "NOTAUTH"},
    {10, "NOTZONE"}, {16, "BADVERS"}, {17, "BADKEY"},   {18, "BADTIME"},   {19, "BADMODE"},
    {20, "BADNAME"}, {21, "BADALG"},  {22, "BADTRUNC"}, {23, "BADCOOKIE"},
};

template <std::size_t N>
const char* NameOf(const Named (&table)[N], unsigned number) {
    const auto* found = std::lower_bound(std::begin(table), std::end(table), number,
                                         [](const Named& entry, unsigned n) { return entry.Number < n; });
    return found != std::end(table) && found->Number == number ? found->Name : nullptr;
}

// What snprintf wrote, never more than fits.
std::size_t Written(int result, std::size_t capacity) {
    if (result < 0 || capacity == 0) return 0;
    return std::min(static_cast<std::size_t>(result), capacity - 1);
}

std::size_t NameOrNumber(const char* name, const char* prefix, unsigned number, char* out, std::size_t capacity) {
    if (name != nullptr) return Written(std::snprintf(out, capacity, "%s", name), capacity);
    return Written(std::snprintf(out, capacity, "%s%u", prefix, number), capacity);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

const char* TypeMnemonic(std::uint16_t type) { return NameOf(kTypes, type); }

std::size_t TypeText(std::uint16_t type, char* out, std::size_t capacity) {
    return NameOrNumber(TypeMnemonic(type), "TYPE", type, out, capacity);
}

bool ParseType(std::string_view text, std::uint16_t* type) {
    for (const Named& entry : kTypes) {
        if (SameLetters(text, entry.Name)) {
            *type = entry.Number;
            return true;
        }
    }
    if (text.size() < 5 || !SameLetters(text.substr(0, 4), "TYPE")) return false;
    const std::string_view digits = text.substr(4);
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 0xFFFF) return false;
    *type = static_cast<std::uint16_t>(value);
    return true;
}

std::size_t ClassText(std::uint16_t dnsClass, char* out, std::size_t capacity) {
    return NameOrNumber(NameOf(kClasses, dnsClass), "CLASS", dnsClass, out, capacity);
}

const char* ResponseCodeName(unsigned code) { return NameOf(kResponseCodes, code); }

std::size_t ResponseCodeText(unsigned code, char* out, std::size_t capacity) {
    return NameOrNumber(ResponseCodeName(code), "RCODE", code, out, capacity);
}

}  // namespace querka
