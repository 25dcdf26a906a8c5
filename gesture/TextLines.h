// Walking the lines of a plain-text file held in memory, as the gesture set and examples files
// are read: a line ends at "\n", "\r\n" or a lone "\r", and the last one may have no end; a
// UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarlo {

// One line of a text, without its end.
struct CTextLine {
    std::string_view text;
    std::size_t begin = 0; // offset of the line in the whole text
    std::size_t end = 0;   // offset just past its line end
};

// Where the first line begins: after a UTF-8 byte-order mark, which some editors put at the start
// of a file and which is no part of its first line (a rewrite keeps it: see TextPreamble).
inline std::size_t TextStart(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

// What comes before the first line: the byte-order mark, or nothing.
inline std::string_view TextPreamble(std::string_view text) { return text.substr(0, TextStart(text)); }

// Calls onLine(line) for each line in order; stops early when it returns false.
template <class OnLine>
void ForEachTextLine(std::string_view text, OnLine onLine)
{
    std::size_t begin = TextStart(text);
    while (begin < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", begin);
        std::size_t next = stop;
        if (stop == std::string_view::npos)
            stop = next = text.size();
        else
            next += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
        if (!onLine(CTextLine{text.substr(begin, stop - begin), begin, next}))
            return;
        begin = next;
    }
}

// A line that holds something: neither empty or made of blanks (spaces, tabs) nor a comment ('#' first).
inline bool IsContentLine(std::string_view line)
{
    return line.find_first_not_of(" \t") != std::string_view::npos && line[0] != '#';
}

} // namespace tarlo
