// Small text routines that the DNS core and the vendor code both use: ASCII
// case folding, a bounded copy into a caller's buffer, the length snprintf
// wrote, blank trimming and a writer that appends into a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace querka {

// A-Z to a-z; every other byte as it is. Host names and the server's tags
// compare this way, whatever the user's locale.
constexpr char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// `text` with the spaces and tabs around it taken off.
std::string_view TrimBlanks(std::string_view text);

// Copies `text` into `out`, cut to capacity-1 bytes, and ends it with a zero.
// Returns the bytes copied; 0 and nothing written when capacity is 0.
std::size_t CopyBounded(std::string_view text, char* out, std::size_t capacity);

// What snprintf wrote into a buffer of `capacity` bytes, given its `result`:
// never more than fits before the zero, and 0 for an error or no buffer.
std::size_t Written(int result, std::size_t capacity);

// Appends texts to a zero-terminated buffer; what does not fit is cut and
// remembered, the terminator always fits.
struct TextWriter {
    std::span<char> Buffer;
    std::size_t Length = 0;
    bool Cut = false;

    explicit TextWriter(std::span<char> out);
    void Append(std::string_view piece);
    void AppendNumber(std::uint32_t value);
};

}  // namespace querka
