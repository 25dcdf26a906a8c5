/*
 * Runs single compiled expressions against fixed texts and checks both the verdict and the
 * arguments handed back. One test walks a table of expressions, messages and expected groups; the
 * other takes expressions that do not compile and checks the error they report and that they match
 * nothing. Each test passes one match buffer through all its cases, so a result left over from one
 * case would show up in a later one.
 */
#include "bus/IvyBinding.h"

#include <gtest/gtest.h>

namespace tarlo::ivy {
namespace {

using Args = std::vector<std::string>;

struct MatchCase {
    std::string regexp;
    std::string message;
    // When this is false, arguments is not looked at: the table makes no promise about the list
    // after a failed match.
    bool matches;
    Args arguments;
    const char* why;
};

TEST(IvyBinding, MatchesWithTheCLibrarySemantics)
{
    CMatchData data;
    const MatchCase cases[] = {
        {"(.*)", "Tarlo Gesture=circle", true, {"Tarlo Gesture=circle"}, "Tarlo's own binding: the whole text"},
        {"(.*)", "", true, {""}, "an empty message still gives one empty argument"},
        {"^Tarlo Gesture=(.*)", "Tarlo Gesture=circle", true, {"circle"}, "a probe agent's binding for the gestures"},
        {"^Tarlo Ready$", "Tarlo Ready", true, {}, "no group: zero arguments"},
        {"world", "hello world", true, {}, "search semantics, not anchored"},
        {"^world", "hello world", false, {}, "anchored"},
        {"(a)|(b)", "b", true, {"", "b"}, "an earlier group that took no part is empty"},
        {"(a)|(b)", "a", true, {"a"}, "groups after the highest one that took part are left out"},
        {"(a)|(b)", "CPROBE Ready", true, {"a"}, "matched through the a of Ready"},
        {"^(\\w+) (\\d+)?", "B Ready", true, {"B"}, "an unset optional group: the ready message B Ready"},
        {"^(\\w+) (\\d+)?", "go 12", true, {"go", "12"}, "both groups: go 12"},
        {"^(\\w+) (\\d+)?", "x", false, {}, "x matches nothing"},
        {"(x?)(y)?", "z", true, {""}, "an empty group that took part counts"},
        {"Ready", "ready", false, {}, "case-sensitive"},
        {"^caf(.)$", "caf\xe9", true, {"\xe9"}, "8-bit bytes: one byte, unchanged"},
        {"^(..)$", "\xc3\xa9", true, {"\xc3\xa9"}, "UTF-8 is two bytes, as for the C library"},
        {"(.*)", std::string("a\0b", 3), true, {std::string("a\0b", 3)}, "a NUL byte is just a byte"},
        // (?i) folds ASCII letters only: the text is bytes, not characters.
        {"(?i)^tarlo (.*)", "TARLO Ready", true, {"Ready"}, "(?i) folds ASCII"},
        {"(?i)^\xc3\xa9(.*)", "\xe3\xa9\x80x", false, {}, "é does not fold onto the first byte of U+3A40"},
        {"(?i)^\xe9(.*)", "\xc9x", false, {}, "nor Latin-1 é onto É"},
        {"(?i)^\xc3\xa9(.*)", "\xc3\xa9x", true, {"x"}, "the same bytes still match"},
        {"^(\\S+)$", "\xff\xfe", true, {"\xff\xfe"}, "bytes that are no UTF-8 match as bytes"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.regexp + " on '" + c.message + "': " + c.why);
        const CBinding binding(c.regexp);
        ASSERT_TRUE(binding.IsValid()) << binding.ErrorReason();
        // The old entry must be replaced, not added to: "^Tarlo Ready$" has no group and has to
        // leave the list empty.
        Args arguments{"stale"};
        EXPECT_EQ(binding.Match(c.message, data, arguments), c.matches);
        if (c.matches) {
            EXPECT_EQ(arguments, c.arguments);
        }
    }
}

TEST(IvyBinding, AnExpressionThatDoesNotCompileNeverMatches)
{
    struct Bad {
        const char* regexp;
        int offset;
    };
    // Offsets count from 0. "(" fails at 1, its end, where the closing bracket is missed; "*x"
    // fails at 0, where the star has nothing to repeat.
    const Bad bad[] = {{"(", 1}, {"a)", 1}, {"[z-a]", 3}, {"*x", 0}};
    CMatchData data;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.regexp);
        const CBinding binding(b.regexp);
        EXPECT_FALSE(binding.IsValid());
        EXPECT_EQ(binding.ErrorOffset(), b.offset);
        EXPECT_FALSE(binding.ErrorReason().empty());
        Args arguments;
        // The text contains "(", "a)" and "*x" literally, so falling back to a plain text search
        // would be caught here.
        EXPECT_FALSE(binding.Match("( a) x *x", data, arguments));
    }
}

} // namespace
} // namespace tarlo::ivy
