// Any bytes as the update server's reply. Input: one byte that sets the tag
// buffer's capacity (1 to 256; the check's own 1024 is covered by the
// second read), then the reply. The reply sits in a heap block of exactly
// its size, with no terminator behind it, so that any read past it is
// caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "about/update_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// A tag's text must be a run of the reply right behind its opening tag.
void CheckTag(const char* reply, long length, const char* name, std::size_t capacity) {
    auto text = std::make_unique<char[]>(capacity);
    std::memset(text.get(), 0x7F, capacity);
    if (!querka::ExtractTag(reply, length, name, text.get(), capacity)) {
        Check(static_cast<unsigned char>(text[0]) == 0x7F);  // left as it was
        return;
    }
    const std::size_t n = ::strnlen(text.get(), capacity);
    Check(n < capacity);
    const std::string open = std::string("<") + name + ">";
    const long start = querka::FindAfter(reply, open.c_str(), length);
    Check(start >= 0 && static_cast<std::size_t>(start) + n <= static_cast<std::size_t>(length));
    Check(std::memcmp(text.get(), reply + start, n) == 0);

    // The text as the check compares it, and the link as it would open it.
    const std::string_view t(text.get(), n);
    const int order = querka::CompareNoCase(text.get(), "true");
    Check(order >= -1 && order <= 1);
    Check((order == 0) == std::string_view("true").starts_with(Folded(t)));
    Check(querka::SaysTrue(text.get()) == (Folded(t) == "true"));
    if (querka::IsOpenableLink(text.get())) {
        const std::string f = Folded(t);
        Check(f.starts_with("http://") || f.starts_with("https://"));
        for (const char c : t) Check(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return -1;
    }
    const std::size_t capacity = std::size_t{data[0]} + 1;
    const std::size_t length = size - 1;
    auto reply = std::make_unique<char[]>(length);
    std::memcpy(reply.get(), data + 1, length);
    const auto replyLength = static_cast<long>(length);

    for (const char* name : {"new", "link"}) {
        CheckTag(reply.get(), replyLength, name, capacity);
        CheckTag(reply.get(), replyLength, name, 1024);
    }

    // The bounded search with a needle taken from the reply's first bytes.
    if (length >= 2) {
        const std::string needle(reply.get(), ::strnlen(reply.get(), length < 8 ? length : 8));
        if (!needle.empty()) {
            const long at = querka::FindAfter(reply.get() + 1, needle.c_str(), replyLength - 1);
            Check(at == -1 || (at >= static_cast<long>(needle.size()) && at < replyLength - 1));
        }
    }
    return 0;
}
