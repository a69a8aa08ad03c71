// querka-cli -f: a file of lookups, read a line at a time in bounded memory,
// and the words of each line.
#include "cli/file_lines.h"

namespace querka::cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the line holds nothing to look up: blanks alone, or a comment.
bool IsEmptyLine(std::string_view text) {
    for (const char c : text) {
        if (c == '#') return true;
        if (!IsBlank(c)) return false;
    }
    return true;
}

}  // namespace

bool LineReader::Next(FileLine& line) {
    for (;;) {
        line = FileLine{};
        int c = std::getc(file_);
        if (c == EOF) {
            failed_ = std::ferror(file_) != 0;
            return false;
        }
        line.Number = ++number_;
        // One byte more than the limit may be held: the "\r" of a "\r\n".
        for (; c != EOF && c != '\n'; c = std::getc(file_)) {
            if (line.TooLong) continue;
            if (line.Text.size() == kMaxLineBytes + 1) {
                line.TooLong = true;
                line.Text = std::string();
                continue;
            }
            line.Text += static_cast<char>(c);
        }
        if (c == EOF && std::ferror(file_) != 0) {
            failed_ = true;
            return false;
        }
        if (!line.TooLong && !line.Text.empty() && line.Text.back() == '\r') line.Text.pop_back();
        if (!line.TooLong && line.Text.size() > kMaxLineBytes) {
            line.TooLong = true;
            line.Text = std::string();
        }
        if (line.TooLong || !IsEmptyLine(line.Text)) return true;
    }
}

bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& reason) {
    words.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') return true;
        std::string word;
        while (i < line.size() && !IsBlank(line[i])) {
            const char c = line[i++];
            if (c == '\0') {
                reason = "a NUL byte";
                return false;
            }
            if (c == '\\') {
                if (i == line.size()) {
                    reason = "a \\ at the end of the line";
                    return false;
                }
                word += line[i++];
                continue;
            }
            if (c != '\'' && c != '"') {
                word += c;
                continue;
            }
            // A quoted part, to its closing quote.
            for (;;) {
                if (i == line.size()) {
                    reason = std::string("an unclosed ") + (c == '"' ? "\"" : "'");
                    return false;
                }
                const char q = line[i++];
                if (q == c) break;
                if (q == '\0') {
                    reason = "a NUL byte";
                    return false;
                }
                if (c == '"' && q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                    continue;
                }
                word += q;
            }
        }
        words.push_back(std::move(word));
    }
}

}  // namespace querka::cli
