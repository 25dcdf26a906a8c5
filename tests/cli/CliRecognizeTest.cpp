// tarlo-cli recognize: strokes drawn along the templates are named by a network trained with the
// menu's run, the scores are the network's outputs, and bad weights or bad lines are refused
// with one line that says what and where.
#include "CliRunner.h"
#include "tests/support/TemplateStrokes.h"

#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace tarlo::test {
namespace {
namespace fs = std::filesystem;

// A stroke that follows the direction template of class c: per template angle, `steps` moves of
// `length` pixels (0 degrees down, 90 right).
std::string TemplateStroke(int c, int steps, double length)
{
    // The test:: prefix reaches the shared helper; without it the name would find this function,
    // which hides the other. The helper takes the whole span of one template angle and the number
    // of moves to cut it into: 2 steps of 15 pixels give a span of 30, as 1 step of 30 does.
    return StrokeLine(test::TemplateStroke(c, CPoint{100, 100}, length * steps, steps));
}

// The tests share one trained directory and only read from it. A test that needs damaged or
// missing weights works in a CTempDir of its own, so the order of the tests does not matter.
class CliRecognize : public testing::Test {
protected:
    // One full training run per test process: the menu's 7000 iterations take well under a second.
    static void SetUpTestSuite()
    {
        // Held by pointer because the directory must outlive the single tests and go at a fixed
        // moment: deleting it removes the trained weights with it.
        s_dir = new CTempDir;
        // Without --out the weights land in test.dat of the working directory, the same file
        // recognize loads when it gets no --weights.
        const CCliResult result = RunCli(s_dir->Path(), {"train"});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // The path includes the directory, since the test process itself reads and copies this file
    // without ever changing into it.
    static std::string Weights() { return (*s_dir / "test.dat").string(); }

    static CTempDir* s_dir;
};

CTempDir* CliRecognize::s_dir = nullptr;

TEST_F(CliRecognize, NamesStrokesDrawnAlongEveryTemplate)
{
    // 17 points exactly, and 33 points that the reduction brings down to 17.
    for (int steps : {1, 2}) {
        // With 1 step a template's 16 angles give 16 moves of 30 pixels; with 2 steps they give 32
        // moves of 15. The shape is the same, so the names must be too.
        std::string input;
        for (int c = 0; c < kClassCount; ++c)
            input += TemplateStroke(c, steps, 30.0 / steps) + "\n";
        const CCliResult result = RunCli(s_dir->Path(), {"recognize"}, input);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> names = SplitLines(result.out);
        // One line per stroke is required before indexing: the line number stands for the class in
        // the loop below.
        ASSERT_EQ(names.size(), static_cast<std::size_t>(kClassCount)) << result.out;
        for (int c = 0; c < kClassCount; ++c)
            EXPECT_EQ(names[c], GestureNames[c]) << "steps " << steps;
    }
}

TEST_F(CliRecognize, ShortStrokesAreRejectedInPlace)
{
    // The lone - names stdin as the input. The five lines are a stroke down, a single point, an
    // empty line, a line of blanks and a stroke right without a final newline. Each must give one
    // line of output, so that line n of the output always answers line n of the input.
    const CCliResult result =
        RunCli(s_dir->Path(), {"recognize", "--weights", Weights(), "-"}, "0,0 0,200\n5,5\n\n  \t\n0,0 200,0");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "down\nrejected\nrejected\nrejected\nright\n");
}

TEST_F(CliRecognize, ScoresAreTheTwentyNineOutputsAndTheFirstHighestWins)
{
    // The third stroke is a scribble with no expected name; it is there for the general checks on
    // scores and winner, where no output need stand out.
    const std::string input = "0,0 0,-200\n" + TemplateStroke(19, 1, 30) + "\n" + "0,0 3,1 -2,7 40,-40 0,0\n";
    // The same input runs with and without --scores, so the names can be compared and the option
    // shown to add to the lines without changing the choice.
    const CCliResult plain = RunCli(s_dir->Path(), {"recognize"}, input);
    const CCliResult scored = RunCli(s_dir->Path(), {"recognize", "--scores"}, input);
    ASSERT_EQ(scored.status, 0) << scored.err;
    const std::vector<std::string> names = SplitLines(plain.out);
    const std::vector<std::string> lines = SplitLines(scored.out);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "up");
    EXPECT_EQ(names[1], "down-right cross") << "a name with a space";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The tab ends the name. A space would not do, as "down-right cross" holds one.
        const std::size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos);
        EXPECT_EQ(lines[i].substr(0, tab), names[i]);
        const std::vector<std::string> words = SplitWords(lines[i].substr(tab + 1));
        ASSERT_EQ(words.size(), static_cast<std::size_t>(kClassCount));
        // The strict comparison below keeps the lower class when two outputs are equal, which is
        // the rule the program is held to: for 0.4, 0.9, 0.9 the winner is index 1.
        int winner = 0;
        std::vector<double> scores;
        for (const std::string& word : words)
            scores.push_back(std::stod(word));
        for (int c = 0; c < kClassCount; ++c) {
            EXPECT_GE(scores[c], 0.0);
            EXPECT_LE(scores[c], 1.0) << "the logistic activation is installed by loading";
            if (scores[c] > scores[winner])
                winner = c;
        }
        EXPECT_EQ(names[i], GestureNames[winner]);
    }
}

// Below S a stroke is unknown, its scores still given; at S exactly it is named.
TEST_F(CliRecognize, MinScoreLeavesDoubtfulStrokesUnknown)
{
    // A clear stroke, a scribble and a single point: one to be named up to a high threshold, one
    // that falls below it, and one that is rejected whatever the threshold.
    const std::string input = "0,0 0,200\n0,0 3,1 -2,7 40,-40 0,0\n5,5\n";
    const CCliResult scored = RunCli(s_dir->Path(), {"recognize", "--scores"}, input);
    ASSERT_EQ(scored.status, 0) << scored.err;
    const std::vector<std::string> lines = SplitLines(scored.out);
    ASSERT_EQ(lines.size(), 3u);
    // The highest output of the first stroke, as printed, and the float just above it.
    const std::vector<std::string> words = SplitWords(lines[0].substr(lines[0].find('\t') + 1));
    // The score is kept as the text that was printed, not as a number, so the option later
    // receives exactly those digits and the test of equality is not blurred by formatting it
    // again.
    std::string highest = words[0];
    for (const std::string& word : words)
        highest = std::stod(word) > std::stod(highest) ? word : highest;
    char above[32];
    // Aiming at 2.0 makes nextafter step upwards, as no output exceeds 1. Nine significant digits
    // are enough to give any float back unchanged, so the text differs from the highest score by a
    // single step.
    std::snprintf(above, sizeof above, "%.9g", static_cast<double>(std::nextafter(std::stof(highest), 2.0f)));
    const std::vector<std::string> plain = SplitLines(RunCli(s_dir->Path(), {"recognize"}, input).out);
    ASSERT_EQ(plain.size(), 3u);
    // The rows below spell out "down" for the first stroke, so they mean something only if it gets
    // that name without a threshold.
    ASSERT_EQ(plain[0], "down");

    // The third answer stays "rejected" in every row: the threshold applies to strokes that have
    // scores, and a single point has none. In the row for the highest score the scribble is
    // unknown because its own best output is lower.
    const struct {
        std::string score;
        std::vector<std::string> expected;
        const char* why;
    } rows[] = {
        {"0", plain, "0: every stroke named, as without the option"},
        {"0.0", plain, "0.0 is 0"},
        {highest, {"down", "unknown", "rejected"}, "exactly the highest output: named"},
        {above, {"unknown", "unknown", "rejected"}, "one float above it: unknown"},
        {"1", {"unknown", "unknown", "rejected"}, "1: no output of a logistic unit reaches it here"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const CCliResult result = RunCli(s_dir->Path(), {"recognize", "--min-score", row.score}, input);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(SplitLines(result.out), row.expected);
    }
    const CCliResult withScores = RunCli(s_dir->Path(), {"recognize", "--scores", "--min-score=1"}, input);
    const std::vector<std::string> unknown = SplitLines(withScores.out);
    ASSERT_EQ(unknown.size(), 3u);
    // The part of the line from the tab on is taken from the run without a threshold, so the
    // scores must match digit for digit and only the name may differ.
    EXPECT_EQ(unknown[0], "unknown" + lines[0].substr(lines[0].find('\t'))) << "the scores still follow";

    // Some of these would pass a lenient parser: 1e-1 is within the range and " 0.5" has only a
    // leading space, yet both are refused. Status 2 and an empty stdout show that the option is
    // checked before any stroke is answered.
    for (const char* bad : {"-0.1", "1.5", "abc", "1e-1", "nan", " 0.5", "0.5.1", "."}) {
        SCOPED_TRACE(bad);
        const CCliResult result = RunCli(s_dir->Path(), {"recognize", "--min-score", bad}, input);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  std::string("tarlo-cli recognize: --min-score needs a number from 0 to 1, not '") + bad + "'\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CliRecognize, NonFiniteWeightsLoadButWarnOnce)
{
    const CTempDir dir;
    const std::string good = ReadFile(Weights());
    // The weight is an index into the file's float32 values, so its bytes start at 4 * weight.
    // Indexes 0 to 1055 belong to the hidden layer and 1056 to 2012 to the output layer; the cases
    // touch the inside of the first, the start of the second and the very end.
    struct Case {
        const char* why;
        std::size_t weight;
        std::string bytes; // little-endian float32
    };
    // The length 4 is given because the bytes contain zeros: a string built from the bare literal
    // would stop at the first of them.
    const std::vector<Case> cases = {
        {"a NaN hidden weight", 5, std::string("\x00\x00\xc0\x7f", 4)},
        {"an infinite output bias", 1056, std::string("\x00\x00\x80\xff", 4)},
        {"the last weight a NaN with a payload", 2012, std::string("\x34\x12\xc0\x7f", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts again from the trained weights, so one value alone is bad at a time.
        std::string weights = good;
        // Four bytes replace four, so the file keeps its 8052 bytes and is not refused for its
        // size.
        weights.replace(4 * c.weight, 4, c.bytes);
        WriteFile(dir / "test.dat", weights);
        const CCliResult result = RunCli(dir.Path(), {"recognize"}, "0,0 0,200\n0,0 200,0\n5,5\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(SplitLines(result.out).size(), 3u) << "every stroke still answered: " << result.out;
        // Comparing the whole of stderr also shows that the warning comes once, not once for each
        // of the three strokes.
        EXPECT_EQ(result.err, "tarlo-cli recognize: warning: " + (dir / "test.dat").string() +
                                  " holds non-finite weights (NaN or infinite); its names mean nothing\n");
    }
    const CCliResult clean = RunCli(s_dir->Path(), {"recognize"}, "0,0 0,200\n");
    EXPECT_EQ(clean.err, "") << "finite weights: no warning";
}

TEST_F(CliRecognize, RefusesBadWeightsAndBadLines)
{
    const CTempDir dir;
    WriteFile(dir / "short.dat", std::string(120, '\0'));
    // The directory takes the name of the default weights file, so the case without --weights runs
    // into it.
    fs::create_directory(dir / "test.dat");
    WriteFile(dir / "strokes.txt", "0,0 0,10\n0,0 0,10 x\n0,0 10,0\n");
    fs::copy_file(Weights(), dir / "good.dat");
    fs::create_directory(dir / "adir");
    // The out field holds the answers given before the failure. Strokes ahead of a bad line are
    // still answered, and those after it are not.
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* message; // "{dir}/" stands for the directory's full path
        const char* out;
        const char* stdinFrom = nullptr; // in place of input: stdin opened from this path
    };
    const std::vector<Case> cases = {
        {"missing weights",
         {"--weights", "none.dat"},
         "0,0 0,10\n",
         1,
         "cannot load weights from {dir}/none.dat: No such file or directory",
         ""},
        {"short weights",
         {"--weights", "short.dat"},
         "0,0 0,10\n",
         1,
         "cannot load weights from {dir}/short.dat: 120 bytes, expected 8052",
         ""},
        {"a directory named test.dat",
         {},
         "0,0 0,10\n",
         1,
         "cannot load weights from {dir}/test.dat: a directory, not a regular file",
         ""},
        {"malformed third line",
         {"--weights", "good.dat"},
         "0,0 0,10\n\n0,0 0,10 x\n0,0 10,0\n",
         1,
         "stdin: line 3, column 10: malformed stroke",
         "down\nrejected\n"},
        {"malformed line of a file",
         {"--weights", "good.dat", "strokes.txt"},
         "",
         1,
         "{dir}/strokes.txt: line 2, column 10: malformed stroke",
         "down\n"},
        {"missing input file",
         {"--weights", "good.dat", "none.txt"},
         "",
         1,
         "cannot read strokes from {dir}/none.txt: No such file or directory",
         ""},
        {"a directory as the input",
         {"--weights", "good.dat", "adir"},
         "",
         1,
         "cannot read strokes from {dir}/adir: Is a directory",
         ""},
        {"a directory as stdin (< adir)",
         {"--weights", "good.dat"},
         "",
         1,
         "cannot read strokes from stdin: Is a directory",
         "",
         "adir"},
        {"a directory as stdin, named -",
         {"--weights", "good.dat", "-"},
         "",
         1,
         "cannot read strokes from stdin: Is a directory",
         "",
         "adir"},
        {"unknown option", {"--weights", "good.dat", "--hex"}, "", 2, "unknown option '--hex'", ""},
        {"two inputs", {"--weights", "good.dat", "a.txt", "b.txt"}, "", 2, "unexpected argument 'b.txt'", ""},
        {"weights option without a file", {"--weights"}, "", 2, "--weights needs a value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"recognize"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The path is joined to the directory here because the child opens its stdin before it
        // changes into the working directory.
        const CCliResult result = c.stdinFrom != nullptr ? RunCliReading(dir.Path(), args, dir / c.stdinFrom)
                                                         : RunCli(dir.Path(), args, c.input);
        EXPECT_EQ(result.status, c.status);
        // The message has to stand at the start of stderr but may be followed by more on the same
        // line; the count of newlines below keeps it to one line.
        EXPECT_EQ(result.err.rfind("tarlo-cli recognize: " + InDirectory(c.message, dir.Path()), 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

} // namespace
} // namespace tarlo::test
