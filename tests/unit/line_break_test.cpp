// A text broken at its spaces into the lines of a box, as the status line lays
// out its text. Every byte is one unit wide here, so widths are lengths.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_break.h"

namespace querka {
namespace {

struct Laid {
    std::vector<std::string> Lines;
    bool Whole = true;
};

Laid Lay(std::string_view text, int width, std::size_t room) {
    std::array<TextLine, 4> lines{};
    const BrokenText broken = BreakAtSpaces(text, width, std::span(lines).first(room),
                                            [](std::string_view piece) { return static_cast<int>(piece.size()); });
    Laid laid;
    laid.Whole = broken.Whole;
    for (std::size_t i = 0; i < broken.Lines; ++i)
        laid.Lines.emplace_back(text.substr(lines[i].Start, lines[i].Length));
    return laid;
}

TEST(BreakAtSpaces, FillsEachLineWithWholeWordsAndCutsOnlyWhatHasNoRoom) {
    struct Row {
        const char* text;
        int width;
        std::size_t room;
        std::vector<std::string> lines;
        bool whole;
    };
    const Row rows[] = {
        {"Sending Request", 20, 2, {"Sending Request"}, true},
        {"Sending Request", 15, 2, {"Sending Request"}, true},  // exactly as wide as the line
        {"Using DNS Server 255.255.255.255", 20, 2, {"Using DNS Server", "255.255.255.255"}, true},
        {"Results From 2001:db8:ffff::53", 17, 2, {"Results From", "2001:db8:ffff::53"}, true},
        // the spaces where a line breaks and around the text belong to no line
        {"  Results   From   10.0.0.1  ", 16, 2, {"Results   From", "10.0.0.1"}, true},
        // the last line takes the rest, too wide: the caller shortens it
        {"Results From fe80:1:2:3:4:5:6:7%4294967295", 20, 2, {"Results From", "fe80:1:2:3:4:5:6:7%4294967295"}, false},
        {"one two three four", 8, 2, {"one two", "three four"}, false},
        // a word wider than the line has a line of its own, and the rest goes on below
        {"fe80:1:2:3:4:5:6:7%1 from here", 10, 3, {"fe80:1:2:3:4:5:6:7%1", "from here"}, false},
        // a number stays with the words beside it: "in 10 ms" never breaks
        {"Results From 192.0.2.53 in 10 ms", 26, 2, {"Results From 192.0.2.53", "in 10 ms"}, true},
        {"Results From 192.0.2.53 in 10 ms", 29, 2, {"Results From 192.0.2.53", "in 10 ms"}, true},
        {"Results From 2001:db8::53 in 1014 ms", 30, 2, {"Results From 2001:db8::53", "in 1014 ms"}, true},
        {"Results From fe80::1 in 10 ms", 6, 3, {"Results", "From", "fe80::1 in 10 ms"}, false},
        {"in 10 ms", 5, 2, {"in 10 ms"}, false},
        {"a b c", 1, 3, {"a", "b", "c"}, true},
        {"a b c", 1, 1, {"a b c"}, false},
        {"", 10, 2, {}, true},
        {"   ", 10, 2, {}, true},
        {"text", 10, 0, {}, false},  // no room at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.room) + " x " + std::to_string(row.width));
        const Laid laid = Lay(row.text, row.width, row.room);
        EXPECT_EQ(laid.Lines, row.lines);
        EXPECT_EQ(laid.Whole, row.whole);
    }
}

}  // namespace
}  // namespace querka
