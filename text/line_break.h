// Breaking a text into lines at its spaces, for a box of a given width and
// number of lines, as a centred label lays its text out. The caller measures:
// `measure(piece)` gives the width of a piece of the text in the unit of
// `width` (pixels of a font, or anything else).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace querka {

// One line of a broken text: where it starts in the text and how many bytes
// it takes.
struct TextLine {
    std::size_t Start = 0;
    std::size_t Length = 0;
};

struct BrokenText {
    std::size_t Lines = 0;  // lines used, at most as many as there is room for
    bool Whole = true;      // every line is within the width: nothing has to be cut
};

// Whether `word` is a number: digits alone.
inline bool IsNumberWord(std::string_view word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// Where the piece of `text` that starts at the word at `at` ends: at the
// first run of spaces behind it where a line may break, or at `end`. A line
// does not break beside a number, which stays with the words around it:
// "in 10 ms" is one piece.
inline std::size_t PieceEnd(std::string_view text, std::size_t at, std::size_t end) {
    for (std::size_t word = at;;) {
        const std::size_t space = std::min(text.find(' ', word), end);
        if (space >= end) return end;
        const std::size_t next = text.find_first_not_of(' ', space);
        const std::size_t nextEnd = std::min(text.find(' ', next), end);
        if (!IsNumberWord(text.substr(word, space - word)) && !IsNumberWord(text.substr(next, nextEnd - next))) {
            return space;
        }
        word = next;
    }
}

// Fills `lines` with the lines of `text`: each line takes as many whole
// pieces (PieceEnd: words, a number with the words beside it) as fit in
// `width`, a piece wider than that has a line of its own, and the last line
// there is room for takes all that is left. The spaces where a line breaks,
// and those around the text, belong to no line. The result is not Whole
// when a line is wider than `width`: a piece too wide for any line, or more
// pieces than the lines hold; the caller shortens that line.
template <typename Measure>
BrokenText BreakAtSpaces(std::string_view text, int width, std::span<TextLine> lines, Measure&& measure) {
    BrokenText result;
    std::size_t at = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ') + 1;  // 0 for an all-blank text
    while (at != std::string_view::npos && at < end && result.Lines < lines.size()) {
        std::size_t stop = end;
        if (result.Lines + 1 < lines.size()) {
            stop = PieceEnd(text, at, end);  // the first piece, whatever its width
            while (stop < end) {
                const std::size_t next = text.find_first_not_of(' ', stop);
                const std::size_t after = PieceEnd(text, next, end);
                if (measure(text.substr(at, after - at)) > width) break;
                stop = after;
            }
        }
        if (measure(text.substr(at, stop - at)) > width) result.Whole = false;
        lines[result.Lines++] = TextLine{at, stop - at};
        at = text.find_first_not_of(' ', stop);
    }
    if (at != std::string_view::npos && at < end) result.Whole = false;  // no room for a single line
    return result;
}

}  // namespace querka
