// The tables of names for DNS numbers, and the checks that their searches'
// order and the record types' rows hold as the code compiles.
#include "dns/mnemonic.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "text/text.h"

namespace querka {

namespace {

struct Named {
    std::uint16_t Number;
    const char* Name;
};

constexpr Named kClasses[] = {{1, "IN"}, {3, "CH"}, {4, "HS"}, {254, "NONE"}, {255, "ANY"}};
// The long names a user may type for a class, which are never written.
constexpr Named kClassAliases[] = {{3, "CHAOS"}, {4, "HESIOD"}};

// RFC 1035 4.1.1, RFC 2136, RFC 6891 (16 is BADVERS in an OPT
// record, BADSIG only in a TSIG one), RFC 8945, RFC 2930, RFC 7873.
constexpr Named kResponseCodes[] = {
    {0, "NOERROR"},  {1, "FORMERR"},  {2, "SERVFAIL"},  {3, "NXDOMAIN"},   {4, "NOTIMP"},
    {5, "REFUSED"},  {6, "YXDOMAIN"}, {7, "YXRRSET"},   {8, "NXRRSET"},    {9, "NOTAUTH"},
    {10, "NOTZONE"}, {16, "BADVERS"}, {17, "BADKEY"},   {18, "BADTIME"},   {19, "BADMODE"},
    {20, "BADNAME"}, {21, "BADALG"},  {22, "BADTRUNC"}, {23, "BADCOOKIE"},
};

constexpr Named kSvcKeys[] = {
    {0, "mandatory"}, {1, "alpn"}, {2, "no-default-alpn"}, {3, "port"},
    {4, "ipv4hint"},  {5, "ech"},  {6, "ipv6hint"},        {7, "dohpath"},
};

constexpr Named kCertTypes[] = {
    {1, "PKIX"}, {2, "SPKI"},   {3, "PGP"},     {4, "IPKIX"}, {5, "ISPKI"},
    {6, "IPGP"}, {7, "ACPKIX"}, {8, "IACPKIX"}, {253, "URI"}, {254, "OID"},
};

// The algorithm numbers that have a mnemonic.
constexpr Named kAlgorithms[] = {
    {1, "RSAMD5"},           {2, "DH"},        {3, "DSA"},        {5, "RSASHA1"},    {6, "NSEC3DSA"},
    {7, "NSEC3RSASHA1"},     {8, "RSASHA256"}, {10, "RSASHA512"}, {12, "ECCGOST"},   {13, "ECDSAP256SHA256"},
    {14, "ECDSAP384SHA384"}, {15, "ED25519"},  {16, "ED448"},     {252, "INDIRECT"}, {253, "PRIVATEDNS"},
    {254, "PRIVATEOID"},
};

// Each table is searched by halves, so its numbers must ascend; and each
// name must fit a text of kMnemonicTextSize.
template <typename Row, std::size_t N>
constexpr bool SearchableTable(const Row (&rows)[N], const char* Row::*name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0 && rows[i - 1].Number >= rows[i].Number) return false;
        if (std::string_view(rows[i].*name).size() >= kMnemonicTextSize) return false;
    }
    return true;
}

static_assert(SearchableTable(kRecordTypes, &RecordType::Mnemonic),
              "record types out of order, or a mnemonic too long");
static_assert(SearchableTable(kClasses, &Named::Name), "classes out of order, or a name too long");
static_assert(SearchableTable(kResponseCodes, &Named::Name), "response codes out of order, or a name too long");
static_assert(SearchableTable(kSvcKeys, &Named::Name), "SVCB keys out of order, or a name too long");
static_assert(SearchableTable(kCertTypes, &Named::Name), "CERT types out of order, or a name too long");
static_assert(SearchableTable(kAlgorithms, &Named::Name), "algorithms out of order, or a name too long");

// A mnemonic as ParseType finds it and TypeText writes it: upper-case
// letters, digits and "-", and no other row's.
constexpr bool SoundMnemonics() {
    for (std::size_t i = 0; i < std::size(kRecordTypes); ++i) {
        const std::string_view mnemonic = kRecordTypes[i].Mnemonic;
        if (mnemonic.empty() || !std::all_of(mnemonic.begin(), mnemonic.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            })) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (mnemonic == kRecordTypes[j].Mnemonic) return false;
        }
    }
    return true;
}
static_assert(SoundMnemonics(), "a record type's mnemonic empty, not upper case, or another's");

// Fields of known letters only, and a field that takes the rest of the
// RDATA nowhere but last.
constexpr bool SoundFields() {
    for (const RecordType& row : kRecordTypes) {
        const std::string_view fields = row.Fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (kFieldLetters.find(fields[i]) == std::string_view::npos) return false;
            if (i + 1 < fields.size() && kRestFieldLetters.find(fields[i]) != std::string_view::npos) return false;
        }
    }
    return true;
}
static_assert(SoundFields(), "a field letter unknown, or one that takes the rest before the last");

template <typename Row, std::size_t N>
const Row* RowOf(const Row (&table)[N], unsigned number) {
    const Row* found = std::lower_bound(std::begin(table), std::end(table), number,
                                        [](const Row& entry, unsigned n) { return entry.Number < n; });
    return found != std::end(table) && found->Number == number ? found : nullptr;
}

template <std::size_t N>
const char* NameOf(const Named (&table)[N], unsigned number) {
    const Named* row = RowOf(table, number);
    return row != nullptr ? row->Name : nullptr;
}

std::size_t NameOrNumber(const char* name, const char* prefix, unsigned number, char* out, std::size_t capacity) {
    if (name != nullptr) return Written(std::snprintf(out, capacity, "%s", name), capacity);
    return Written(std::snprintf(out, capacity, "%s%u", prefix, number), capacity);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
}

// A name of `table`, in any case.
template <std::size_t N>
bool FindName(const Named (&table)[N], std::string_view text, std::uint16_t* number) {
    const auto* found = std::find_if(std::begin(table), std::end(table),
                                     [text](const Named& entry) { return SameLetters(text, entry.Name); });
    if (found == std::end(table)) return false;
    *number = found->Number;
    return true;
}

// `head` (in any case) and a decimal of at most 65535 without a sign, as
// RFC 3597 writes a number without a name.
bool ParseNumbered(std::string_view head, std::string_view text, std::uint16_t* number) {
    if (text.size() <= head.size() || !SameLetters(text.substr(0, head.size()), head)) return false;
    const std::string_view digits = text.substr(head.size());
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 0xFFFF) return false;
    *number = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

const char* TypeMnemonic(std::uint16_t type) {
    const RecordType* row = RowOf(kRecordTypes, type);
    return row != nullptr ? row->Mnemonic : nullptr;
}

const char* TypeFields(std::uint16_t type) {
    const RecordType* row = RowOf(kRecordTypes, type);
    return row != nullptr && *row->Fields != '\0' ? row->Fields : nullptr;
}

std::size_t TypeText(std::uint16_t type, char* out, std::size_t capacity) {
    return NameOrNumber(TypeMnemonic(type), "TYPE", type, out, capacity);
}

bool ParseType(std::string_view text, std::uint16_t* type) {
    const auto* found = std::find_if(std::begin(kRecordTypes), std::end(kRecordTypes),
                                     [text](const RecordType& row) { return SameLetters(text, row.Mnemonic); });
    if (found != std::end(kRecordTypes)) {
        *type = found->Number;
        return true;
    }
    return ParseNumbered("TYPE", text, type);
}

std::size_t ClassText(std::uint16_t dnsClass, char* out, std::size_t capacity) {
    return NameOrNumber(NameOf(kClasses, dnsClass), "CLASS", dnsClass, out, capacity);
}

bool ParseClass(std::string_view text, std::uint16_t* dnsClass) {
    return FindName(kClasses, text, dnsClass) || FindName(kClassAliases, text, dnsClass) ||
           ParseNumbered("CLASS", text, dnsClass);
}

const char* ResponseCodeName(unsigned code) { return NameOf(kResponseCodes, code); }

std::size_t ResponseCodeText(unsigned code, char* out, std::size_t capacity) {
    return NameOrNumber(ResponseCodeName(code), "RCODE", code, out, capacity);
}

std::size_t SvcKeyText(std::uint16_t key, char* out, std::size_t capacity) {
    return NameOrNumber(NameOf(kSvcKeys, key), "key", key, out, capacity);
}

std::size_t CertTypeText(std::uint16_t type, char* out, std::size_t capacity) {
    return NameOrNumber(NameOf(kCertTypes, type), "", type, out, capacity);
}

std::size_t AlgorithmText(std::uint8_t algorithm, char* out, std::size_t capacity) {
    return NameOrNumber(NameOf(kAlgorithms, algorithm), "", algorithm, out, capacity);
}

}  // namespace querka
