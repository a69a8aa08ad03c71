// The system's first DNS server outside Windows: the first address of the
// resolver configuration file.
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "system/system_dns.h"
#include "net/address.h"
#include "text/text.h"

namespace querka {

namespace {

// The file is read as the system's resolver reads it: a whole line however
// long, and a comment ("#" or ";") to the end of its line. It is read a byte
// at a time and only the first two words of a line are kept, each to the
// length that can still be what is looked for, so that a file of any size
// takes one pass and a few bytes.

constexpr std::string_view kKeyword = "nameserver";

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

bool EndsWord(int c) { return IsBlank(c) || c == '\n' || c == EOF || c == '#' || c == ';'; }

// The first byte after the blanks that come next.
int SkipBlanks(std::FILE* file) {
    int c = std::getc(file);
    while (IsBlank(c)) c = std::getc(file);
    return c;
}

// A word of a line as far as its room holds it; Fits is false when the word
// is longer. Next is the byte that ended it.
struct Word {
    std::string_view Text;
    bool Fits = true;
    int Next = EOF;
};

// Reads the word that begins with `c`.
Word ReadWord(std::FILE* file, int c, std::span<char> room) {
    Word word;
    std::size_t length = 0;
    for (; !EndsWord(c); c = std::getc(file)) {
        if (length < room.size()) {
            room[length++] = static_cast<char>(c);
        } else {
            word.Fits = false;
        }
    }
    word.Text = std::string_view(room.data(), length);
    word.Next = c;
    return word;
}

}  // namespace

NameServerRead ReadSystemNameServer(char* out, std::size_t capacity, const char* resolvConf) {
    CopyBounded({}, out, capacity);
    std::FILE* file = std::fopen(resolvConf, "r");
    if (file == nullptr) return NameServerRead::Unavailable;
    std::array<char, kKeyword.size()> keywordRoom{};
    // Room for the text of any address: a longer word is none.
    std::array<char, net::kAddressTextSize - 1> serverRoom{};
    bool found = false;
    int c = '\n';
    while (!found && c != EOF) {
        const Word keyword = ReadWord(file, SkipBlanks(file), keywordRoom);
        c = keyword.Next;
        if (keyword.Fits && keyword.Text == kKeyword && IsBlank(c)) {
            const Word server = ReadWord(file, SkipBlanks(file), serverRoom);
            c = server.Next;
            // A line that names no address is passed over, as the system's
            // resolver passes it over.
            net::Address address;
            found = server.Fits && net::ParseAddress(server.Text, &address);
            if (found) CopyBounded(server.Text, out, capacity);
        }
        while (c != '\n' && c != EOF) c = std::getc(file);
    }
    std::fclose(file);
    return NameServerRead::Read;
}

}  // namespace querka
