// Any text as the Domain field (cut to 255 characters). The encoder must
// accept exactly the names DNS can carry, leave EncodedName alone when it
// refuses one, and the queries built from an accepted name must be well
// formed and carry the name so that the reply reader decodes it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dns/query.h"
#include "dns/wire.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The label form the text should get, or false when DNS cannot carry it.
bool ExpectedName(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.empty()) return false;
    if (text == ".") {
        out.push_back(0);
        return true;
    }
    if (text.back() == '.') text.remove_suffix(1);
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view label = text.substr(0, dot);
        if (label.empty() || label.size() > 63) return false;
        out.push_back(static_cast<std::uint8_t>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    out.push_back(0);
    return out.size() <= 255;
}

// Undoes the shown form of a name (WriteNameText) ("." between labels, "\." "\\" "\DDD"
// inside them) back into label form.
std::vector<std::uint8_t> Reencode(const char* shown) {
    std::vector<std::uint8_t> out;
    if (*shown == '\0') {
        out.push_back(0);
        return out;
    }
    std::size_t lengthAt = 0;
    out.push_back(0);
    for (const char* p = shown; *p != '\0'; ++p) {
        std::uint8_t c = static_cast<std::uint8_t>(*p);
        if (c == '.') {
            lengthAt = out.size();
            out.push_back(0);
            continue;
        }
        if (c == '\\') {
            if (p[1] >= '0' && p[1] <= '9') {
                c = static_cast<std::uint8_t>((p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'));
                p += 3;
            } else {
                c = static_cast<std::uint8_t>(*++p);
            }
        }
        out.push_back(c);
        ++out[lengthAt];
    }
    out.push_back(0);
    return out;
}

std::uint16_t U16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What the Lookup command does with the field: at most 255 characters,
    // up to the first zero.
    char field[256] = {};
    std::memcpy(field, data, size < 255 ? size : 255);
    const std::string_view text(field, ::strnlen(field, 255));

    // A stale name, to see that a refusal leaves it as it was.
    static querka::QueryName encoded;
    encoded.Octets.fill(0x5A);
    encoded.Size = encoded.Octets.size();
    const auto before = encoded;

    std::vector<std::uint8_t> expected;
    const bool carried = ExpectedName(text, expected);
    const bool accepted = querka::EncodeQueryName(text, encoded);
    Check(accepted == carried);
    if (!accepted) {
        Check(encoded == before);
        return 0;
    }
    Check(encoded.Size == expected.size() && std::memcmp(encoded.Octets.data(), expected.data(), expected.size()) == 0);
    const std::size_t k = expected.size();  // QNAME with its zero byte

    static querka::QueryFrame frame;
    for (const std::uint16_t type : {querka::kTypeA, querka::kTypeMX, querka::kTypeAAAA, querka::kTypePTR}) {
        const std::uint16_t id = querka::RandomQueryId();
        querka::BuildQuery(encoded, type, id, frame);
        Check(frame.Length == k - 1 + 17);
        Check(frame.Length <= querka::kMaxQuerySize);
        Check(U16(frame.Bytes.data()) == frame.Length);  // the TCP length field

        const std::uint8_t* m = frame.Message().data();
        Check(U16(m) == id);
        Check(m[2] == 0x01 && m[3] == 0x00);
        Check(U16(m + 4) == 1 && U16(m + 6) == 0 && U16(m + 8) == 0 && U16(m + 10) == 0);
        Check(std::memcmp(m + 12, expected.data(), k) == 0);
        Check(U16(m + 12 + k) == type && U16(m + 14 + k) == 1);

        // The question as the reader sees it in a reply.
        const std::span<const std::uint8_t> message = frame.Message();
        querka::MessageCursor stepped(message, 12);
        Check(stepped.SkipName() && stepped.Offset() == 12 + k);
        querka::MessageCursor walked(message, 12);
        querka::WireName name;
        Check(walked.ReadName(name) == querka::NameResult::Ok && walked.Offset() == 12 + k);
        querka::NameText shown;
        querka::WriteNameText(name, false, shown);
        Check(Reencode(shown.data()) == expected);
    }
    return 0;
}
