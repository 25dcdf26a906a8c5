// tarlo-cli features: the exact output format (decimal and float32 bit patterns), rejected
// strokes, long strokes kept whole in bounded memory, and malformed lines with their place.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace tarlo::test {
namespace {

// Every word gets a space in front, so the result can follow a line's 17th point directly:
// Repeat("0", 2) is " 0 0", and a count of 0 gives an empty string.
std::string Repeat(const std::string& word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(1, ' ').append(word);
    return text;
}

// "x0,y0 x0+dx,y0+dy ..." with count points.
std::string Steps(int dx, int dy, int count)
{
    std::ostringstream line;
    line << "0,0";
    // The loop starts at 1 because the origin is already written: Steps(3, 4, 3) gives "0,0 3,4
    // 6,8". A count of 0 or 1 gives the origin alone.
    for (int i = 1; i < count; ++i)
        line << ' ' << i * dx << ',' << i * dy;
    return line.str();
}

// An accepted stroke comes back as 17 points, whose 16 segments give 16 cosines and then 16 sines.
// As the cases show, the cosine is the y step over the segment's length and the sine the x step
// over it, with y growing downward: a step of 3,4 has length 5, so 0.8 and then 0.6.
TEST(CliFeatures, PrintsThe17PointsThenThe32Features)
{
    // These are the multiples of 100/16 = 6.25 with the fraction cut off, not rounded: 18.75
    // becomes 18 and 43.75 becomes 43.
    const std::string rightward = "0,0 6,0 12,0 18,0 25,0 31,0 37,0 43,0 50,0 56,0 62,0 68,0 75,0 81,0 87,0 93,0 100,0";
    struct Case {
        const char* why;
        std::string line;
        bool hex;
        std::string expected;
    };
    // In the bit patterns 3f800000 is 1 and bf800000 is -1, and only the sign bit differs between
    // 3f199999 and bf199999. Steps(3, 4, 17) already has 17 evenly spaced points, so they are
    // expected back unchanged. In the full-range case the middle falls on -0.5 and is expected as
    // 0, which shows that cutting goes toward zero on the negative side too.
    const std::vector<Case> cases = {
        {"rightward, decimal", "0,0 100,0", false, rightward + Repeat("0", 16) + Repeat("1", 16)},
        {"rightward, bit patterns", "0,0 100,0", true, rightward + Repeat("00000000", 16) + Repeat("3f800000", 16)},
        {"3-4-5 segments: the float nearest 0.8, and the sine one step below the float nearest 0.6", Steps(3, 4, 17),
         true, Steps(3, 4, 17) + Repeat("3f4ccccd", 16) + Repeat("3f199999", 16)},
        {"the same in decimal", Steps(3, 4, 17), false,
         Steps(3, 4, 17) + Repeat("0.800000012", 16) + Repeat("0.599999964", 16)},
        {"leftward x: the sine is negated", Steps(-3, 4, 17), true,
         Steps(-3, 4, 17) + Repeat("3f4ccccd", 16) + Repeat("bf199999", 16)},
        {"upward: cosine -1 and a sine of +0", "0,0 0,-16", true,
         "0,0 0,-1 0,-2 0,-3 0,-4 0,-5 0,-6 0,-7 0,-8 0,-9 0,-10 0,-11 0,-12 0,-13 0,-14 0,-15 0,-16" +
             Repeat("bf800000", 16) + Repeat("00000000", 16)},
        {"the ends of the 32-bit range, spaces and tabs around", " \t-2147483648,5   2147483647,5\t", true,
         "-2147483648,5 -1879048192,5 -1610612736,5 -1342177280,5 -1073741824,5 -805306368,5 -536870912,5 "
         "-268435456,5 0,5 268435455,5 536870911,5 805306367,5 1073741823,5 1342177279,5 1610612735,5 "
         "1879048191,5 2147483647,5" +
             Repeat("00000000", 16) + Repeat("3f800000", 16)},
        {"one point", "7,7", false, "rejected"},
        {"no point", "", true, "rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CTempDir dir;
        std::vector<std::string> args = {"features"};
        if (c.hex)
            args.push_back("--hex");
        const CCliResult result = RunCli(dir.Path(), args, c.line + "\n");
        // A stroke that is rejected is still an answer: the expected status is 0 and stderr stays
        // empty, just as for an accepted one. As an ASSERT, a failure here ends the whole test,
        // not just this case.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.expected + "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliFeatures, ReadsAFileOrStdinAndKeepsLongStrokesWhole)
{
    // 6001 points, down then right: more than the 1000 the view's buffer holds, so the shortest
    // segments are merged while the line is read; the whole shape survives.
    std::ostringstream longStroke;
    // The downward leg ends at 0,3000, so the loop for the second leg starts at x = 1 to avoid
    // writing the corner twice: 3001 + 3000 = 6001 points.
    longStroke << Steps(0, 1, 3001);
    for (int i = 1; i <= 3000; ++i)
        longStroke << ' ' << i << ",3000";
    const CTempDir dir;
    // The short stroke comes first, so the long one's answer is lines[1] below, and an answer to
    // the first line shows that reading goes on past it.
    WriteFile(dir / "strokes.txt", "0,0 100,0\n" + longStroke.str() + "\n");
    const CCliResult fromFile = RunCli(dir.Path(), {"features", "--hex", "strokes.txt"});
    const CCliResult fromStdin = RunCli(dir.Path(), {"features", "--hex", "-"}, ReadFile(dir / "strokes.txt"));
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, fromStdin.out);

    const std::vector<std::string> lines = SplitLines(fromFile.out);
    ASSERT_EQ(lines.size(), 2u);
    // A point such as "0,12" holds no space and counts as one word, so words 0 to 16 are the
    // points, 17 to 32 the cosines and 33 to 48 the sines.
    const std::vector<std::string> words = SplitWords(lines[1]);
    ASSERT_EQ(words.size(), 17u + 32u);
    EXPECT_EQ(words[17], "3f800000") << "the first segment goes down";
    EXPECT_EQ(words[17 + 16], "00000000");
    EXPECT_EQ(words[17 + 15], "00000000") << "the last segment goes right";
    EXPECT_EQ(words[17 + 31], "3f800000");
    // Only the x of the first point and the y of the last are fixed here. Merging may shift a
    // point along its leg, but a point that left its leg would change the coordinate tested.
    EXPECT_EQ(words[0].rfind("0,", 0), 0u) << "the first point is on the downward leg: " << words[0];
    EXPECT_EQ(words[16].substr(words[16].find(',')), ",3000") << "the last is on the rightward leg: " << words[16];
}

TEST(CliFeatures, LfCrlfAndALoneCrEachEndAStrokeLine)
{
    // The two strokes have different answers, and the cases send the downward one first, so a line
    // that is lost, joined to its neighbour or answered out of order changes the output.
    const std::string right = "0,0 6,0 12,0 18,0 25,0 31,0 37,0 43,0 50,0 56,0 62,0 68,0 75,0 81,0 87,0 93,0 100,0" +
                              Repeat("0", 16) + Repeat("1", 16) + "\n";
    const std::string down = "0,0 0,6 0,12 0,18 0,25 0,31 0,37 0,43 0,50 0,56 0,62 0,68 0,75 0,81 0,87 0,93 0,100" +
                             Repeat("1", 16) + Repeat("0", 16) + "\n";
    struct Case {
        const char* why;
        std::string input;
        std::string expected;
    };
    // A CRLF pair must count as one line end: read as two, it would add an empty line and so an
    // extra "rejected". Two CRs in a row do enclose an empty line, which is rejected, as is the
    // single point 5,5.
    const std::vector<Case> cases = {
        {"LF", "0,0 0,100\n0,0 100,0\n", down + right},
        {"CRLF", "0,0 0,100\r\n0,0 100,0\r\n", down + right},
        {"lone CR", "0,0 0,100\r0,0 100,0\r", down + right},
        {"lone CR, none after the last line", "0,0 0,100\r0,0 100,0", down + right},
        {"mixed, with an empty line between CRs", "0,0 0,100\r\r0,0 100,0\n5,5\r\n",
         down + "rejected\n" + right + "rejected\n"},
        {"blanks before a CR", "0,0 0,100 \r0,0 100,0\t\r", down + right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CTempDir dir;
        const CCliResult result = RunCli(dir.Path(), {"features"}, c.input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.expected);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliFeatures, MalformedLinesStopWithTheirPlace)
{
    struct Case {
        std::string line;
        const char* where; // after "stdin: "
        const char* why;
    };
    // Columns count from 1 and name the first character that cannot continue the stroke. For "0,0
    // 1", five characters long, that is column 6, just past the end. A number out of range is
    // placed at its first character instead, sign included: column 3 for "0,-2147483649". The NUL
    // case passes its length, 8, because a string built from the bare literal would stop at the
    // NUL.
    const std::vector<Case> cases = {
        {"0,0 1", "line 2, column 6", "malformed stroke"},
        {"0,0,0", "line 2, column 4", "malformed stroke"},
        {"0;0", "line 2, column 2", "malformed stroke"},
        {"a,b", "line 2, column 1", "malformed stroke"},
        {"1,2x", "line 2, column 4", "malformed stroke"},
        {"1, 2", "line 2, column 3", "malformed stroke"},
        {"--1,0", "line 2, column 2", "malformed stroke"},
        {"+1,0", "line 2, column 1", "malformed stroke"},
        {"2147483648,0", "line 2, column 1", "coordinate out of the 32-bit range"},
        {"0,-2147483649", "line 2, column 3", "coordinate out of the 32-bit range"},
        {"0,99999999999999999999999", "line 2, column 3", "coordinate out of the 32-bit range"},
        {std::string("0,0 1\0,1", 8), "line 2, column 6", "malformed stroke"},
        {"0,0 9,9 | 5,5 6,6", "line 2, column 9",
         "one stroke a line here: '|' joins the strokes of a gesture, which recognize takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CTempDir dir;
        // The valid line in front makes the tested line number 2 and, being a single point, must
        // still print "rejected". The stroke after it would be accepted, so any further output
        // means that reading went on past the error.
        const CCliResult result = RunCli(dir.Path(), {"features"}, "5,5\n" + c.line + "\n0,0 1,1\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "rejected\n") << "lines before the bad one are answered, none after";
        // Searching with rfind from position 0 makes this a test of the beginning only, so the
        // message may go on after the reason. The newline count then keeps it to a single line.
        EXPECT_EQ(result.err.rfind(std::string("tarlo-cli features: stdin: ") + c.where + ": " + c.why, 0), 0u)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(CliFeatures, RefusesUnknownOptionsAndAnswersHelp)
{
    const CTempDir dir;
    const CCliResult bad = RunCli(dir.Path(), {"features", "--hex=yes"});
    // A command line that is refused ends with status 2, while malformed input, as in the test
    // above, ends with 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "tarlo-cli features: unknown option '--hex=yes'\n");
    EXPECT_EQ(bad.out, "");

    for (const char* command : {"train", "recognize", "features"}) {
        SCOPED_TRACE(command);
        const CCliResult help = RunCli(dir.Path(), {command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: tarlo-cli ") + command + " [", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // The version, from the program and from each command, as the build names it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"train", "--version"}, {"recognize", "--version"}, {"probe", "--version"}}) {
        SCOPED_TRACE(args.front());
        const CCliResult version = RunCli(dir.Path(), args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "tarlo-cli 1.1\n");
        EXPECT_EQ(version.err, "");
    }
    // The directory is shared by every run above, including train with --help and with --version,
    // so a file left by any of them would show here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "help trains nothing";
}

// The runner's deadline: a child that would wait for ever (here for a writer on a FIFO) is
// killed, and its test fails instead of hanging the run.
TEST(CliRunner, AChildPastItsDeadlineIsKilled)
{
    const CTempDir dir;
    // Opening a FIFO for reading blocks until a writer opens it, and none ever does. Without the
    // FIFO the child would have nothing to wait for and the deadline would go untested, hence the
    // ASSERT.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const CCliResult result = RunCli(dir.Path(), {"features", "fifo"}, "", false, 300);
    EXPECT_TRUE(result.killed);
    EXPECT_EQ(result.status, -1);

    // The counterpart: a child that finishes well within its deadline must keep its own exit
    // status and not be marked as killed.
    const CCliResult quick = RunCli(dir.Path(), {"features"}, "0,0 0,10\n", false, 30000);
    EXPECT_FALSE(quick.killed);
    EXPECT_EQ(quick.status, 0);
}

} // namespace
} // namespace tarlo::test
