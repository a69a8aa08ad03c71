// querka-cli -f: the lines of a file of lookups, each read as a command
// line's words. Nothing in a line is run, expanded or opened.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace querka::cli {

// The longest line a file of lookups may hold, in bytes, without its line
// break ("\n", or "\r\n").
inline constexpr std::size_t kMaxLineBytes = 4096;

// One line of the file that holds something to read.
struct FileLine {
    std::size_t Number = 0;  // from 1, counting every line
    std::string Text;        // without its line break; empty when TooLong
    bool TooLong = false;    // longer than kMaxLineBytes: skipped to its end unread
};

// Reads a file a line at a time, holding at most kMaxLineBytes of it.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}

    // The next line that is not blank (spaces and tabs alone) and does not
    // begin with "#" after its blanks; false at the end of the file or when
    // it cannot be read (Failed).
    bool Next(FileLine& line);
    // Whether reading failed (errno tells why) rather than ended.
    bool Failed() const { return failed_; }

private:
    std::FILE* file_;
    std::size_t number_ = 0;
    bool failed_ = false;
};

// The words of `line`, as a command line's: separated by spaces and tabs.
// Inside a word, '...' takes every character up to the next ' as it is;
// "..." does the same up to the next unescaped ", where \" and \\ stand for
// " and \; elsewhere \ takes the character after it as it is. A word that
// begins with an unquoted # begins a comment to the end of the line. Nothing
// else is special: no variables, no patterns, no ~. False with `reason` for
// an unclosed quote, a \ at the end of the line, or a NUL byte.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& reason);

}  // namespace querka::cli
