#include "text/text.h"

#include <algorithm>
#include <charconv>

namespace querka {

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::size_t CopyBounded(std::string_view text, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);  // text may be empty, with no data at all
    out[n] = '\0';
    return n;
}

std::size_t Written(int result, std::size_t capacity) {
    if (result < 0 || capacity == 0) return 0;
    return std::min(static_cast<std::size_t>(result), capacity - 1);
}

TextWriter::TextWriter(std::span<char> out) : Buffer(out) {
    if (!Buffer.empty()) Buffer[0] = '\0';
}

void TextWriter::Append(std::string_view piece) {
    if (Buffer.empty()) {
        Cut = Cut || !piece.empty();
        return;
    }
    const std::size_t room = Buffer.size() - 1 - Length;
    const std::size_t n = std::min(piece.size(), room);
    std::copy_n(piece.data(), n, Buffer.data() + Length);
    Length += n;
    Buffer[Length] = '\0';
    Cut = Cut || n < piece.size();
}

void TextWriter::AppendNumber(std::uint32_t value) {
    char digits[10];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // ten digits hold every 32-bit value
    Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace querka
