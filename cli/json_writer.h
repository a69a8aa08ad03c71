// A small JSON writer (RFC 8259): objects, arrays and values in the order
// they are written, the commas and colons between them put in by the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace querka::cli {

// A JSON string: `text` between quotes, with '"', '\' and the control
// characters escaped, and each byte that is not part of a well-formed UTF-8
// sequence written as \u00XX.
void AppendJsonString(std::string& out, std::string_view text);

class JsonWriter {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The name of the next member of the object open now.
    void Key(std::string_view name);

    void String(std::string_view text);
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();
    // A string, or null for none.
    void StringOrNull(const std::optional<std::string_view>& text);
    void NumberOrNull(const std::optional<std::int64_t>& value);
    void Strings(const std::vector<std::string>& texts);

    // The document so far.
    const std::string& Text() const { return out_; }

private:
    void Value();  // the comma in front of a value where one is owed
    void Open(char bracket);
    void Close(char bracket);

    std::string out_;
    std::vector<bool> hasMember_;  // per open object or array: a member written
    bool afterKey_ = false;
};

}  // namespace querka::cli
