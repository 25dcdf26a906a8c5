// The rules file of tarlo-cli act: what it accepts, and where and why it refuses a line.
#include "cli/ActRules.h"

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

TEST(ActRules, GoodFilesGiveTheirRulesInOrder)
{
    // One accepted text with the rules expected from it, in file order.
    struct Case {
        std::string text;
        std::vector<CActRule> rules;
        const char* why;
    };
    // Only the first tab of a line parts name and command. In "circle\techo a\tb  " the second tab
    // and the two trailing spaces therefore stay in the command, which reaches the shell as
    // written.
    const Case cases[] = {
        {"", {}, "an empty file has no rules"},
        {"# only a comment\n\n  \t \n", {}, "comments and blank lines are skipped"},
        {"circle\txdotool key ctrl+t\n", {{"circle", "xdotool key ctrl+t"}}, "one rule"},
        {"circle\techo a\tb  \nup\tx",
         {{"circle", "echo a\tb  "}, {"up", "x"}},
         "the command is everything after the first tab, as it stands; the last line needs no end"},
        {"up\ta\r\ndown\tb\rleft\tc\n", {{"up", "a"}, {"down", "b"}, {"left", "c"}}, "CRLF and a lone CR end lines"},
        {"\xEF\xBB\xBFup\ttrue\n", {{"up", "true"}}, "a byte-order mark is no part of the first name"},
        {"my copy\tcp \"$A\" /tmp\n", {{"my copy", "cp \"$A\" /tmp"}}, "a new name, with a space"},
        {"\xC3\xA9toile\techo \xE2\x98\x85\n", {{"\xC3\xA9toile", "echo \xE2\x98\x85"}}, "UTF-8 names and commands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<CActRule> rules;
        std::string error;
        ASSERT_TRUE(ParseActRules(c.text, rules, &error)) << error;
        // Stops the test on a different count, so the index below stays inside both vectors.
        ASSERT_EQ(rules.size(), c.rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].name, c.rules[i].name);
            EXPECT_EQ(rules[i].command, c.rules[i].command);
        }
    }
}

TEST(ActRules, ABadLineIsRefusedByLineAndColumnAndGivesNoRules)
{
    // Here error is just the beginning of the expected message; the loop leaves the rest of the
    // wording open.
    struct Case {
        std::string text;
        const char* error;
        const char* why;
    };
    // Lines and columns count from 1. In "circle xdotool" the name fills columns 1 to 6, so the
    // missing tab is reported at 7; after "circle\t" the empty command is reported at 8. For the
    // name of 41 letters the column is that of the first byte past the 40 allowed. The NUL row
    // gives its length, 9, because a string built from a plain literal would end at the NUL.
    const Case cases[] = {
        {"circle xdotool key ctrl+t\n", "line 1, column 7: a tab is expected between the gesture and the command",
         "a space instead of the tab: at the space"},
        {"left arrow  xdotool key alt+Left\n", "line 1, column 11: a tab is expected",
         "spaces instead of the tab after a name with a space: at the first after the name"},
        {"copier xdotool key ctrl+c\n", "line 1, column 7: a tab is expected", "a name of the user's own"},
        {"# rules\n\ncircle\n", "line 3, column 7: a tab is expected",
         "a name alone, counted after a comment and a blank"},
        {"circle\t\n", "line 1, column 8: no command after the tab", "an empty command"},
        {"circle\t  \t\n", "line 1, column 8: no command after the tab", "a blank command"},
        {"$(touch x)\ttrue\n", "line 1, column 1: a gesture name holds only letters", "a hostile name"},
        {"up\ttrue\nup; rm\ttrue\n", "line 2, column 3: a gesture name holds only letters", "a separator in a name"},
        {" up\ttrue\n", "line 1, column 1: a gesture name cannot start with a space", "a leading space"},
        {"up \ttrue\n", "line 1, column 3: a gesture name cannot end with a space", "a trailing space"},
        {"\ttrue\n", "line 1, column 1: a gesture name cannot be empty", "no name"},
        {std::string(41, 'a') + "\ttrue\n", "line 1, column 41: a gesture name is at most 40 bytes", "a long name"},
        {"Circle\ttrue\n", "line 1, column 1: a built-in gesture name in another case", "the case of a built-in"},
        {"up\ta\ndown\tb\nup\tc\n", "line 3, column 1: a second rule for 'up' (the first is on line 1)", "a duplicate"},
        {std::string("up\tec\0ho\n", 9), "line 1, column 6: a NUL byte in the command", "NUL cannot reach a shell"},
        {"up\ttrue\r\ndown\r\n", "line 2, column 5: a tab is expected", "the CR is no part of the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<CActRule> rules;
        std::string error;
        EXPECT_FALSE(ParseActRules(c.text, rules, &error));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // The duplicate row has two good rules before its bad third line; neither may be left
        // behind.
        EXPECT_TRUE(rules.empty()) << "all or nothing";
    }
}

TEST(ActRules, AFileIsNamedInItsRefusal)
{
    const test::CTempDir dir;
    const std::string rulesPath = (dir / "rules.txt").string();
    std::vector<CActRule> rules;
    std::string error;

    test::WriteFile(rulesPath, "circle\ttrue\nup\n");
    EXPECT_FALSE(ReadActRules(rulesPath, rules, &error));
    // ReadActRules puts the path before the message of ParseActRules. The whole text is compared
    // here, unlike the prefixes above.
    EXPECT_EQ(error, rulesPath + ": line 2, column 3: a tab is expected between the gesture and the command");

    const std::string fifo = (dir / "fifo").string();
    // Opening a FIFO for reading normally blocks until a writer comes, and this one has none.
    // ReadActRules has to find out the kind of file without waiting, or the test hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    // Each of these fails before any line is parsed, so the message gives the reason in place of a
    // line and column.
    const Case cases[] = {
        {(dir / "missing").string(),
         "cannot read rules from " + (dir / "missing").string() + ": No such file or directory"},
        {dir.Path().string(), "cannot read rules from " + dir.Path().string() + ": a directory, not a regular file"},
        {fifo, "cannot read rules from " + fifo + ": a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(ReadActRules(c.path, rules, &error)) << "a FIFO must not be waited on";
        EXPECT_EQ(error, c.error);
    }

    std::string large = "circle\ttrue\n";
    // The filler makes one long comment line after the rule, so size is the sole ground for
    // refusal. At bound + 1 bytes the file is refused; cut by one byte below, it gives its single
    // rule.
    large.resize(kMaxActRulesFileBytes + 1, '#');
    test::WriteFile(rulesPath, large);
    EXPECT_FALSE(ReadActRules(rulesPath, rules, &error));
    // The bound is spelt out in the message, so a change of kMaxActRulesFileBytes has to be made
    // here too.
    EXPECT_EQ(error, "cannot read rules from " + rulesPath + ": larger than the 1048576 bytes a rules file may hold");
    large.resize(kMaxActRulesFileBytes);
    test::WriteFile(rulesPath, large);
    EXPECT_TRUE(ReadActRules(rulesPath, rules, &error)) << error;
    EXPECT_EQ(rules.size(), 1u) << "a file of exactly the bound is read";
}

} // namespace
} // namespace tarlo::cli
