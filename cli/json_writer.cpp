/*
 * Builds JSON text by appending to one string, with no tree in between. Containers, keys and
 * scalar values pass through Value, which decides from the flag on top of the hasMember_ stack and
 * from afterKey_ whether a comma is due. The caller must balance its begin and end calls and
 * follow each key with one value, since nothing here checks this. Strings are escaped byte by byte
 * where needed, so malformed UTF-8 input still gives well-formed output.
 */
#include "cli/json_writer.h"

namespace querka::cli {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`
// (Unicode, Table 3-7: no overlong forms, no surrogates, nothing above
// U+10FFFF), or 0 when it does not start with one.
std::size_t Utf8SequenceLength(std::string_view text) {
    // Goes through unsigned char, since a plain char may be signed and bytes from 0x80 up would
    // compare as negative. The text must not be empty.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the second byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the second byte refuses E0 80 80, an overlong form, and ED A0 80, a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || length == 0) {
            AppendEscapedByte(out, byte);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
    }
    out += '"';
}

void JsonWriter::Value() {
    // A value right after its key owes no comma, as Key already wrote the one for the whole
    // member.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // With no container open, a top-level value gets no comma.
    if (!hasMember_.empty()) {
        if (hasMember_.back()) out_ += ',';
        hasMember_.back() = true;
    }
}

void JsonWriter::Open(char bracket) {
    // Must come before the push: the comma belongs to the enclosing container, not to the new one.
    Value();
    out_ += bracket;
    hasMember_.push_back(false);
}

void JsonWriter::Close(char bracket) {
    out_ += bracket;
    hasMember_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
    // Writes the comma between members, so a second key in {"a":1 gives ,"b": and its value then
    // follows directly.
    Value();
    AppendJsonString(out_, name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    Value();
    AppendJsonString(out_, text);
}

void JsonWriter::Number(std::int64_t value) {
    Value();
    out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
    Value();
    out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    Value();
    out_ += "null";
}

void JsonWriter::StringOrNull(const std::optional<std::string_view>& text) {
    if (text) {
        String(*text);
    } else {
        Null();
    }
}

void JsonWriter::NumberOrNull(const std::optional<std::int64_t>& value) {
    if (value) {
        Number(*value);
    } else {
        Null();
    }
}

void JsonWriter::Strings(const std::vector<std::string>& texts) {
    // An empty list still writes both brackets, giving [] rather than null.
    BeginArray();
    for (const std::string& text : texts) String(text);
    EndArray();
}

}  // namespace querka::cli
