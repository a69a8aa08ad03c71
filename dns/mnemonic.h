// The names DNS gives its numbers: record types, classes, response codes and
// the numbers inside records, as zone files and lookup tools write them
// (RFC 1035 3.2, the IANA DNS parameters registry; RFC 3597 for numbers
// without a name). Each record type stands in one row of kRecordTypes, with
// the fields in which its RDATA is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace querka {

// Room for any text below: "CLASS65535", "TYPE65535", "RCODE4095",
// "ECDSAP384SHA384" and the zero.
inline constexpr std::size_t kMnemonicTextSize = 16;

// The fields of a record's RDATA as AppendRdataText writes them, one letter
// a field, in this order and separated by spaces:
//   N name              1 2 4  unsigned number of 8, 16 or 32 bits
//   S character-string  T character-strings to the end, at least one
//   Q the rest, quoted  B the rest in base64    X the rest in hex
//   a IPv4 address      A IPv6 address          y a type (16 bits)
//   t time (32 bits)    H length and base32hex  s length and salt in hex
//   M type bitmap       P SVCB parameters       L LOC's 16 bytes
//   E EUI-48            e EUI-64                c CAA tag
//   C CERT type         g security algorithm (8 bits)
// B and X must find at least one byte; M and P may find none. The fields
// that take the rest of the RDATA (kRestFieldLetters) stand last.
inline constexpr std::string_view kFieldLetters = "N124STQBXaAytHsMPLEecCg";
inline constexpr std::string_view kRestFieldLetters = "TQBXMP";

// One record type: its number, its mnemonic (upper case), and the fields of
// its RDATA (the letters above); "" for a type written only in RFC 3597's
// generic form.
struct RecordType {
    std::uint16_t Number;
    const char* Mnemonic;
    const char* Fields;
};

// Sorted by number, for the binary search; mnemonic.cpp checks the order,
// the mnemonics and the letters as it compiles. The registry's record types
// that have a name, but for the meta types (OPT, TKEY, TSIG...) that a zone
// file never holds; ANY, AXFR and IXFR stay, since a user may ask them. The
// comment gives where the type, and the form of its RDATA, is defined.
inline constexpr RecordType kRecordTypes[] = {
    {1, "A", "a"},               // RFC 1035 3.4.1
    {2, "NS", "N"},              // RFC 1035 3.3.11
    {3, "MD", ""},               // RFC 1035 3.3.4, obsolete
    {4, "MF", ""},               // RFC 1035 3.3.5, obsolete
    {5, "CNAME", "N"},           // RFC 1035 3.3.1
    {6, "SOA", "NN44444"},       // RFC 1035 3.3.13
    {7, "MB", ""},               // RFC 1035 3.3.3
    {8, "MG", ""},               // RFC 1035 3.3.6
    {9, "MR", ""},               // RFC 1035 3.3.8
    {10, "NULL", ""},            // RFC 1035 3.3.10
    {11, "WKS", ""},             // RFC 1035 3.4.2
    {12, "PTR", "N"},            // RFC 1035 3.3.12
    {13, "HINFO", "SS"},         // RFC 1035 3.3.2
    {14, "MINFO", ""},           // RFC 1035 3.3.7
    {15, "MX", "2N"},            // RFC 1035 3.3.9
    {16, "TXT", "T"},            // RFC 1035 3.3.14
    {17, "RP", "NN"},            // RFC 1183 2.2
    {18, "AFSDB", "2N"},         // RFC 1183 1
    {19, "X25", ""},             // RFC 1183 3.1
    {20, "ISDN", ""},            // RFC 1183 3.2
    {21, "RT", ""},              // RFC 1183 3.3
    {22, "NSAP", ""},            // RFC 1706
    {23, "NSAP-PTR", ""},        // RFC 1706
    {24, "SIG", ""},             // RFC 2535, RFC 2931
    {25, "KEY", ""},             // RFC 2535, RFC 3445
    {26, "PX", ""},              // RFC 2163
    {27, "GPOS", ""},            // RFC 1712
    {28, "AAAA", "A"},           // RFC 3596 2.2
    {29, "LOC", "L"},            // RFC 1876
    {30, "NXT", ""},             // RFC 2535, obsolete
    {31, "EID", ""},             // the registry
    {32, "NIMLOC", ""},          // the registry
    {33, "SRV", "222N"},         // RFC 2782
    {34, "ATMA", ""},            // the registry
    {35, "NAPTR", "22SSSN"},     // RFC 3403 4.1
    {36, "KX", "2N"},            // RFC 2230
    {37, "CERT", "C2gB"},        // RFC 4398 2
    {38, "A6", ""},              // RFC 2874, historic
    {39, "DNAME", "N"},          // RFC 6672
    {40, "SINK", ""},            // the registry
    {42, "APL", ""},             // RFC 3123
    {43, "DS", "211X"},          // RFC 4034 5
    {44, "SSHFP", "11X"},        // RFC 4255 3
    {45, "IPSECKEY", ""},        // RFC 4025
    {46, "RRSIG", "y114tt2NB"},  // RFC 4034 3
    {47, "NSEC", "NM"},          // RFC 4034 4
    {48, "DNSKEY", "211B"},      // RFC 4034 2
    {49, "DHCID", ""},           // RFC 4701
    {50, "NSEC3", "112sHM"},     // RFC 5155 3
    {51, "NSEC3PARAM", "112s"},  // RFC 5155 4
    {52, "TLSA", "111X"},        // RFC 6698 2
    {53, "SMIMEA", "111X"},      // RFC 8162 2
    {55, "HIP", ""},             // RFC 8005
    {56, "NINFO", ""},           // the registry
    {57, "RKEY", ""},            // the registry
    {58, "TALINK", ""},          // the registry
    {59, "CDS", "211X"},         // RFC 7344 3
    {60, "CDNSKEY", "211B"},     // RFC 7344 3
    {61, "OPENPGPKEY", "B"},     // RFC 7929 2
    {62, "CSYNC", "42M"},        // RFC 7477 2
    {63, "ZONEMD", "411X"},      // RFC 8976 2
    {64, "SVCB", "2NP"},         // RFC 9460 2
    {65, "HTTPS", "2NP"},        // RFC 9460 9
    {99, "SPF", "T"},            // RFC 7208 3.1
    {100, "UINFO", ""},          // the registry
    {101, "UID", ""},            // the registry
    {102, "GID", ""},            // the registry
    {103, "UNSPEC", ""},         // the registry
    {104, "NID", ""},            // RFC 6742
    {105, "L32", ""},            // RFC 6742
    {106, "L64", ""},            // RFC 6742
    {107, "LP", ""},             // RFC 6742
    {108, "EUI48", "E"},         // RFC 7043 3
    {109, "EUI64", "e"},         // RFC 7043 4
    {251, "IXFR", ""},           // RFC 1995
    {252, "AXFR", ""},           // RFC 1035, RFC 5936
    {253, "MAILB", ""},          // RFC 1035
    {254, "MAILA", ""},          // RFC 1035
    {255, "ANY", ""},            // RFC 1035, RFC 8482
    {256, "URI", "22Q"},         // RFC 7553 4
    {257, "CAA", "1cQ"},         // RFC 8659 4.1
    {258, "AVC", ""},            // the registry
    {259, "DOA", ""},            // the registry
    {260, "AMTRELAY", ""},       // RFC 8777
    {32768, "TA", ""},           // the registry
    {32769, "DLV", ""},          // RFC 4431
};

// Not constexpr: TypeNumber reaches it only for a mnemonic without a row,
// which stops the build there.
inline void NoRowForMnemonic() {}

// The number of the type whose row has `mnemonic`, as the program's code
// names a type (kTypeA...): a mnemonic without a row does not compile.
consteval std::uint16_t TypeNumber(std::string_view mnemonic) {
    for (const RecordType& row : kRecordTypes) {
        if (mnemonic == row.Mnemonic) return row.Number;
    }
    NoRowForMnemonic();
    return 0;
}

// The mnemonic of a record type ("A", "NSEC3PARAM", "HTTPS"), or null for a
// type without one.
const char* TypeMnemonic(std::uint16_t type);
// That mnemonic, or "TYPE65280" for a type without one; returns the length.
std::size_t TypeText(std::uint16_t type, char* out, std::size_t capacity);
// A type as a user types it: a mnemonic in any case, or "TYPEnnn" (any case,
// nnn a decimal of at most 65535 without a sign). False for anything else.
bool ParseType(std::string_view text, std::uint16_t* type);
// The fields of a type's RDATA (kFieldLetters), or null for a type written
// only in the generic form.
const char* TypeFields(std::uint16_t type);

// "IN", "CH", "HS", "NONE", "ANY", or "CLASS3" for a class without a name.
std::size_t ClassText(std::uint16_t dnsClass, char* out, std::size_t capacity);
// A class as a user types it, in any case: one of the names above, "CHAOS"
// or "HESIOD" (the long names of CH and HS), or "CLASSnnn" (nnn a decimal of
// at most 65535 without a sign). False for anything else.
bool ParseClass(std::string_view text, std::uint16_t* dnsClass);

// The name of a response code, with the extended codes of an OPT record
// (RFC 6891 6.1.3, RFC 7873 8: up to 12 bits), or null for a code without one.
const char* ResponseCodeName(unsigned code);
// That name, or "RCODE12" for a code without one; returns the length.
std::size_t ResponseCodeText(unsigned code, char* out, std::size_t capacity);

// An SVCB parameter key (RFC 9460 14.3.2, RFC 9461 5): "alpn", or "key65535"
// for a key without a name.
std::size_t SvcKeyText(std::uint16_t key, char* out, std::size_t capacity);
// A CERT record's certificate type (RFC 4398 2.1): "PKIX", or its number.
std::size_t CertTypeText(std::uint16_t type, char* out, std::size_t capacity);
// A DNSSEC algorithm (the IANA registry): "RSASHA256", or its number.
std::size_t AlgorithmText(std::uint8_t algorithm, char* out, std::size_t capacity);

}  // namespace querka
