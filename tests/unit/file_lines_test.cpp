// querka-cli -f: the lines of a file of lookups and their words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/file_lines.h"

namespace querka::cli {
namespace {

// The lines LineReader gives for `text`: "N:TEXT", or "N:too long".
std::vector<std::string> LinesOf(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    // The stream was just written, so it has to be repositioned before it may be read, and reading
    // has to start at the first byte.
    std::rewind(file);
    LineReader reader(file);
    FileLine line;
    std::vector<std::string> lines;
    while (reader.Next(line))
        lines.push_back(std::to_string(line.Number) + ":" + (line.TooLong ? "too long" : line.Text));
    // Next returns false at the end of the file and on a read error alike; Failed tells them
    // apart.
    EXPECT_FALSE(reader.Failed());
    std::fclose(file);
    return lines;
}

TEST(LineReader, NumbersEveryLineAndSkipsBlankAndCommentLines) {
    EXPECT_EQ(LinesOf("a.test\n\n  \t\n# note\n  # indented note\nb.test -t MX\r\n\nc.test"),
              (std::vector<std::string>{"1:a.test", "6:b.test -t MX", "8:c.test"}));
    EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
}

// The cap is on the line without its break; a longer line is one line, and
// the next is read as it comes.
TEST(LineReader, ALineLongerThanTheCapIsToldAndSkippedToItsEnd) {
    const std::string longest(kMaxLineBytes, 'a');
    // The second line ends in two bytes, \r\n, and neither counts towards the cap.
    EXPECT_EQ(LinesOf(longest + "\n" + longest + "\r\nb.test\n"),
              (std::vector<std::string>{"1:" + longest, "2:" + longest, "3:b.test"}));
    EXPECT_EQ(LinesOf(longest + "a\nb.test\n" + std::string(1 << 20, 'x') + "\n# c\nd.test"),
              (std::vector<std::string>{"1:too long", "2:b.test", "3:too long", "5:d.test"}));
    EXPECT_EQ(LinesOf(longest + "ab"), (std::vector<std::string>{"1:too long"}));
}

TEST(LineReader, AFolderCannotBeRead) {
    // On POSIX systems a folder opens for reading and fails only when it is read, so the error has
    // to come from the reader.
    std::FILE* folder = std::fopen("/", "r");
    ASSERT_NE(folder, nullptr);
    LineReader reader(folder);
    FileLine line;
    EXPECT_FALSE(reader.Next(line));
    EXPECT_TRUE(reader.Failed());
    std::fclose(folder);
}

TEST(SplitWords, ReadsALineAsACommandLineAndRunsNothing) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // Single quotes keep a backslash as it is; double quotes let it escape a quote or a backslash
    // but leave \n as two characters. Empty quotes make an empty word, and # starts a note only at
    // the beginning of a word.
    const Case cases[] = {
        {"a.test", {"a.test"}},
        {" \ta.test  -t\tMX @192.0.2.1 ", {"a.test", "-t", "MX", "@192.0.2.1"}},
        {"'a b'.test \"c d\"", {"a b.test", "c d"}},
        {"'it\\'", {"it\\"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"a\\ b \\'c", {"a b", "'c"}},
        {"'' \"\"", {"", ""}},
        {"a.test # the rest is a note", {"a.test"}},
        {"a#b.test '#c'", {"a#b.test", "#c"}},
        {"$HOME `id` $(id) *.test ~ a;b|c>d", {"$HOME", "`id`", "$(id)", "*.test", "~", "a;b|c>d"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string reason;
        EXPECT_TRUE(SplitWords(c.line, words, reason)) << c.line << ": " << reason;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(SplitWords, RefusesAnUnclosedQuoteATrailingBackslashAndNul) {
    // The NUL rows give their length because a plain literal would end at the NUL. In the third
    // row the escaped quote does not close the string.
    const std::pair<std::string, std::string> cases[] = {
        {"a.test 'b", "an unclosed '"},         {"\"a.test", "an unclosed \""},
        {"\"a\\\"", "an unclosed \""},          {"a.test \\", "a \\ at the end of the line"},
        {std::string("a\0b", 3), "a NUL byte"}, {std::string("'a\0b'", 5), "a NUL byte"},
    };
    for (const auto& [line, reason] : cases) {
        std::vector<std::string> words;
        std::string why;
        EXPECT_FALSE(SplitWords(line, words, why)) << line;
        EXPECT_EQ(why, reason) << line;
    }
}

}  // namespace
}  // namespace querka::cli
