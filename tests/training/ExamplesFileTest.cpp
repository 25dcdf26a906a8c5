// The examples file: what a line may hold, where a bad one is reported (line and column), what
// reading refuses without hanging or exhausting memory, and changes that never lose the examples
// already there, whether the write fails half-way or the process is killed at any moment.
#include "training/ExamplesFile.h"

#include "tests/support/KillDuringChanges.h"
#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarlo {
namespace {

namespace fs = std::filesystem;
using EKind = CExamplesFailure::EKind;

// Text goes through ParseExamples first, with no file involved, to fix the line format, the limits
// and the position given for each error. The ExamplesFile tests then read, append and remove in a
// temporary working directory and compare the file byte for byte with what it should hold. Refused
// changes must leave the file as it was, and so must a write that fails. The last test kills a
// process during its appends and reads what is left, carrying the same file from round to round.
TEST(ExamplesText, LinesThatHoldExamples)
{
    // Seven lines but four examples: the comment, the empty line and the line of blanks hold none.
    // The line ends are mixed on purpose: LF, CRLF, a lone CR and none at all.
    const std::string text = "# taught on Monday\n"
                             "\n"
                             "circle\t10,20 11,24 -3,2147483647\r\n"
                             "   \t \n"
                             "down-left cross\t0,0\t\t0,100   100,100 \n"
                             "up\t-2147483648,0 0,-1\r"
                             "W\t5,5 6,6";
    std::vector<CExample> examples;
    std::string error;
    ASSERT_TRUE(ParseExamples(text, examples, &error)) << error;
    ASSERT_EQ(examples.size(), 4u);
    EXPECT_EQ(examples[0].gestureClass, 24);
    EXPECT_EQ(examples[0].points, (CPointArray{{10, 20}, {11, 24}, {-3, 2147483647}}));
    EXPECT_EQ(examples[1].gestureClass, 18) << "a name with a space, points split by tabs and spaces";
    EXPECT_EQ(examples[1].points, (CPointArray{{0, 0}, {0, 100}, {100, 100}}));
    EXPECT_EQ(examples[2].gestureClass, 0) << "a lone CR ends a line";
    // 2147483648 does not fit a 32-bit int, so the lowest coordinate is written as an int
    // expression.
    EXPECT_EQ(examples[2].points, (CPointArray{{-2147483647 - 1, 0}, {0, -1}}));
    EXPECT_EQ(examples[3].gestureClass, 28) << "the last line needs no line end";

    // The vector still holds the four examples from above; a successful parse replaces them rather
    // than adding to them.
    EXPECT_TRUE(ParseExamples("", examples));
    EXPECT_TRUE(examples.empty());
}

TEST(ExamplesText, ABadLineIsReportedByLineAndColumn)
{
    // 1001 points, one over the limit, each different from the others: "0,0 " to "0,1000 ".
    const std::string manyPoints = [] {
        std::string line = "up\t";
        for (int i = 0; i < 1001; ++i)
            line += "0," + std::to_string(i) + " ";
        return line;
    }();
    // The 1-based column where the last point begins. The line is 5900 characters long and "0,1000
    // " is 7 of them, so the column is 5900 - 7 + 1 = 5894.
    const std::size_t point1001 = manyPoints.size() - std::string("0,1000 ").size() + 1;
    // Columns count from 1, and the tab counts as one. In "circle\t0,0 1,x" the name fills 1 to 6,
    // the tab is 7, the second point starts at 12 and the x is at 14. Where something is missing,
    // the column is one past the end of the line: 7 for a bare "circle". An out-of-range
    // coordinate is reported where its number starts, the minus sign included. The name is looked
    // up before the tab is missed, so "circle 0,0 1,1" is an unknown name and not a line without
    // points.
    const struct {
        std::string text;
        EKind kind;
        long line;
        long column;
        std::string message;
    } rows[] = {
        {"foo\t0,0 1,1", EKind::UnknownName, 1, 1, "line 1, column 1: unknown gesture name 'foo'"},
        {"Circle\t0,0 1,1", EKind::UnknownName, 1, 1, "line 1, column 1: unknown gesture name 'Circle'"},
        {"circle 0,0 1,1", EKind::UnknownName, 1, 1, "line 1, column 1: unknown gesture name 'circle 0,0 1,1'"},
        {" # indented\t0,0 1,1", EKind::UnknownName, 1, 1, "line 1, column 1: unknown gesture name ' # indented'"},
        {std::string(5000, 'x') + "\t0,0 1,1", EKind::UnknownName, 1, 1,
         "line 1, column 1: unknown gesture name '" + std::string(40, 'x') + "...'"},
        {"circle", EKind::NoPoints, 1, 7, "line 1, column 7: expected a tab and the points after the gesture name"},
        {"circle\t0,0 1,x", EKind::BadPoint, 1, 14,
         "line 1, column 14: expected points as x,y (whole numbers) separated by spaces"},
        {"circle\t0,0 1,", EKind::BadPoint, 1, 14,
         "line 1, column 14: expected points as x,y (whole numbers) separated by spaces"},
        {"circle\t0,0,1 2,2", EKind::BadPoint, 1, 11,
         "line 1, column 11: expected points as x,y (whole numbers) separated by spaces"},
        {"circle\t0;0 1,1", EKind::BadPoint, 1, 9,
         "line 1, column 9: expected points as x,y (whole numbers) separated by spaces"},
        {"circle\t0,0 +1,1", EKind::BadPoint, 1, 12,
         "line 1, column 12: expected points as x,y (whole numbers) separated by spaces"},
        {"circle\t0,0 2147483648,0", EKind::OutOfRange, 1, 12, "line 1, column 12: coordinate out of the 32-bit range"},
        {"circle\t0,0 0,-99999999999999999999", EKind::OutOfRange, 1, 14,
         "line 1, column 14: coordinate out of the 32-bit range"},
        {"circle\t0,0", EKind::TooFewPoints, 1, 11, "line 1, column 11: an example needs at least 2 points"},
        {"circle\t", EKind::TooFewPoints, 1, 8, "line 1, column 8: an example needs at least 2 points"},
        {"# one\r\n\r\nup\t0,0 0,1\r\n\rdown\t0,0 x", EKind::BadPoint, 5, 10,
         "line 5, column 10: expected points as x,y (whole numbers) separated by spaces"},
        {manyPoints, EKind::TooManyPoints, 1, static_cast<long>(point1001),
         "line 1, column " + std::to_string(point1001) + ": more than 1000 points"},
    };
    for (const auto& row : rows) {
        // Two of the rows are over 5000 characters long; the cut keeps a failure message readable.
        SCOPED_TRACE(row.text.substr(0, 60));
        std::vector<CExample> examples;
        std::string error;
        // A fresh failure for each row, so values left by the row before cannot satisfy the
        // checks.
        CExamplesFailure failure;
        EXPECT_FALSE(ParseExamples(row.text, examples, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.line, row.line);
        EXPECT_EQ(failure.column, row.column);
        EXPECT_EQ(error, row.message);
    }
}

// Memory stays bounded however long the file: beyond 10000 examples the file is refused.
TEST(ExamplesText, AtMostTenThousandExamples)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "up\t0,0 0,1\n";
    std::vector<CExample> examples;
    EXPECT_TRUE(ParseExamples(text, examples));
    EXPECT_EQ(examples.size(), 10000u);
    text += "# a comment is no example\nup\t0,0 0,1\n";
    std::string error;
    CExamplesFailure failure;
    EXPECT_FALSE(ParseExamples(text, examples, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::TooManyExamples);
    EXPECT_EQ(error, "line 10002: more than 10000 examples");
}

TEST(ExamplesText, LinesAreWrittenAsTheyAreRead)
{
    const CPointArray points{{0, 0}, {-5, 7}, {2147483647, -2147483647 - 1}};
    const std::string line = ExampleLine(19, points);
    EXPECT_EQ(line, "down-right cross\t0,0 -5,7 2147483647,-2147483648\n");
    std::vector<CExample> examples;
    // The line brings its own line end, so two of them joined are two complete lines.
    ASSERT_TRUE(ParseExamples(line + line, examples));
    ASSERT_EQ(examples.size(), 2u);
    EXPECT_EQ(examples[1].gestureClass, 19);
    EXPECT_EQ(examples[1].points, points);
    // Six lines, two of them counted: the comment, the circle, the line with "bad" for points and
    // the line without a tab all drop out.
    EXPECT_EQ(CountExamples(line + "# down-right cross\t\n" + line + "circle\t0,0 1,1\ndown-right cross\tbad\n" +
                                "down-right cross\n",
                            19),
              2u)
        << "the examples training takes: not a line whose points do not read, nor a comment";
}

// Each test in a directory of its own, also the working directory.
class ExamplesFile : public ::testing::Test {
protected:
    // Binary mode keeps CR and LF as they are on disk. A missing file also reads as an empty
    // string, so an empty result alone does not prove that the file exists.
    static std::string Read(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const char* path, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next call opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // Only `expected` in the directory: no temporary file left behind.
    void ExpectDirectoryHolds(std::vector<std::string> expected) const
    {
        // The names are compared as a list, order included, so the expected ones are sorted first.
        // The parameter is a copy; the caller's list stays as it was.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(m_dir.Names(), expected);
    }

    test::CTempWorkingDirectory m_dir{"tarlo-examples"};
};

TEST_F(ExamplesFile, AMissingFileHoldsNoExamples)
{
    // Starts with one example, so the check below shows that reading a missing file empties the
    // vector as well as succeeding.
    std::vector<CExample> examples{CExample{}};
    std::string error;
    EXPECT_TRUE(ReadExamplesFile("examples.txt", examples, &error)) << error;
    EXPECT_TRUE(examples.empty());
}

TEST_F(ExamplesFile, ReadingRefusesWhatIsNoExamplesFile)
{
    ASSERT_EQ(::mkdir("directory", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0); // opening it for reading must not wait for a writer
    {
        // resize_file needs an existing file, and the block closes the stream before the size is
        // changed.
        std::ofstream large("large");
    }
    // One byte over the bound is enough: 134217728 + 1 gives the 134217729 in the message.
    fs::resize_file("large", kMaxExamplesFileBytes + 1); // sparse: costs no disk
    Write("bad", "up\t0,0 0,1\nnope\t0,0 1,1\n");
    const struct {
        const char* path;
        EKind kind;
        std::string message;
    } rows[] = {
        {"directory", EKind::File, "directory: a directory, not a regular file"},
        {"fifo", EKind::File, "fifo: a FIFO, not a regular file"},
        {"large", EKind::TooLarge, "large: 134217729 bytes, more than the 134217728 an examples file may hold"},
        {"bad", EKind::UnknownName, "bad: line 2, column 1: unknown gesture name 'nope'"},
    };
    // An error found in the text keeps its line and column behind the path; the other three
    // refusals concern the file as a whole and name no line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::vector<CExample> examples;
        std::string error;
        CExamplesFailure failure;
        EXPECT_FALSE(ReadExamplesFile(row.path, examples, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(error, row.message);
    }
}

// Teaching never writes a file that training would refuse: the 10,001st example and a line past
// the byte bound are refused, the file untouched. Forgetting works on a file over the bound, so
// that one grown by hand can be brought back under it from the window.
TEST_F(ExamplesFile, AppendingStaysWithinTheBoundsAndForgettingWorksBeyondThem)
{
    const CPointArray stroke{{0, 0}, {0, 40}};
    // With the comment the file has 10001 lines, so the limit is seen to count examples and not
    // lines.
    std::string tenThousand = "# taught\n";
    for (int i = 0; i < 10000; ++i)
        tenThousand += "up\t0,0 0,1\n";
    Write("examples.txt", tenThousand);
    std::string error;
    CExamplesFailure failure;
    EXPECT_FALSE(AppendExample("examples.txt", 0, stroke, nullptr, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::Full);
    EXPECT_EQ(error, "examples.txt: it already holds the 10000 examples a file may hold; forget some to make room");
    EXPECT_EQ(Read("examples.txt"), tenThousand);
    std::size_t count = 0;
    // RemoveLastExample can report the removed gesture through an int or through a string, so a
    // bare nullptr would not tell the compiler which overload is meant.
    ASSERT_TRUE(RemoveLastExample("examples.txt", static_cast<int*>(nullptr), &count, &error)) << error;
    EXPECT_EQ(count, 9999u);
    EXPECT_TRUE(AppendExample("examples.txt", 0, stroke, &count, &error)) << error;
    EXPECT_EQ(count, 10000u) << "room again for one";

    // Just under the byte bound: a first line of blanks (sparse, no disk) and one example.
    {
        std::ofstream padding("examples.txt", std::ios::trunc);
    }
    // The text appended next is 12 bytes: a line end, then "up\t0,0 0,1" and its line end. The
    // file therefore ends exactly at the bound of 134217728 bytes, and the smallest append would
    // go over it.
    fs::resize_file("examples.txt", kMaxExamplesFileBytes - 12);
    std::ofstream("examples.txt", std::ios::app) << "\nup\t0,0 0,1\n";
    const auto size = fs::file_size("examples.txt");
    EXPECT_FALSE(AppendExample("examples.txt", 0, stroke, nullptr, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::WouldBeTooLarge);
    // The refusal reports the size the file would have had, and the new line is 12 bytes long.
    EXPECT_EQ(failure.size, size + 12) << "up\\t0,0 0,40\\n";
    EXPECT_EQ(fs::file_size("examples.txt"), size);

    // Over the bound (made so by hand): training refuses it, forgetting still takes its last line.
    std::ofstream("examples.txt", std::ios::app) << "circle\t0,0 5,5\ndown\t0,0 0,9\n";
    std::vector<CExample> examples;
    EXPECT_FALSE(ReadExamplesFile("examples.txt", examples, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::TooLarge);
    int removed = -1;
    ASSERT_TRUE(RemoveLastExample("examples.txt", &removed, &count, &error)) << error;
    EXPECT_EQ(removed, 1) << "down";
    // The two lines added by hand are 15 and 13 bytes long; only the last, "down", has gone, which
    // leaves the 15 of "circle".
    EXPECT_EQ(fs::file_size("examples.txt"), size + 15);
}

// Some editors start a UTF-8 file with a byte-order mark: it is no part of the first name, and a
// rewrite keeps it where it was.
TEST_F(ExamplesFile, AByteOrderMarkIsSkippedAndKept)
{
    // The three bytes that encode U+FEFF in UTF-8.
    const std::string mark = "\xEF\xBB\xBF";
    Write("examples.txt", mark + "circle\t0,0 10,10 20,0\n");
    std::vector<CExample> examples;
    std::string error;
    ASSERT_TRUE(ReadExamplesFile("examples.txt", examples, &error)) << error;
    ASSERT_EQ(examples.size(), 1u);
    EXPECT_EQ(examples[0].name, "circle");
    EXPECT_EQ(examples[0].gestureClass, 24);
    std::size_t count = 0;
    ASSERT_TRUE(AppendExample("examples.txt", 24, CPointArray{{0, 0}, {1, 1}}, &count, &error)) << error;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Read("examples.txt"), mark + "circle\t0,0 10,10 20,0\ncircle\t0,0 1,1\n");
    std::size_t dropped = 0;
    ASSERT_TRUE(RemoveExamplesOf("examples.txt", "circle", &dropped, &error)) << error;
    EXPECT_EQ(dropped, 2u);
    // With both examples gone the mark is all that remains: it belongs to the file and not to the
    // first line that was removed.
    EXPECT_EQ(Read("examples.txt"), mark);
    Write("examples.txt", mark + "cercle\t0,0 1,1\n");
    CExamplesFailure failure;
    EXPECT_FALSE(ReadExamplesFile("examples.txt", examples, &error, &failure));
    // The column is counted from after the mark, so the name still starts at column 1 and not at
    // 4.
    EXPECT_EQ(error, "examples.txt: line 1, column 1: unknown gesture name 'cercle'") << "no mark in the name";
}

TEST_F(ExamplesFile, AppendingKeepsEveryLineAndRemovingTakesTheLastExample)
{
    const CPointArray stroke{{0, 0}, {0, 40}, {30, 40}};
    std::size_t count = 0;
    std::string error;
    ASSERT_TRUE(AppendExample("examples.txt", 8, stroke, &count, &error)) << error;
    // The file did not exist before this call; appending creates it.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Read("examples.txt"), "down-right\t0,0 0,40 30,40\n");

    // A user's edits stay byte for byte, an unended last line is ended, a bad line is kept.
    Write("examples.txt", "# mine\r\ndown-right\t0,0 0,40 30,40\r\nnot a gesture\nup\t1,1 1,0");
    ASSERT_TRUE(AppendExample("examples.txt", 8, stroke, &count, &error)) << error;
    // The count is for the appended gesture alone: the CRLF line and the new one. The "up" example
    // is left out.
    EXPECT_EQ(count, 2u);
    // The "up" line gained a line end before the new example was added; without it the two would
    // have run together as "1,0down-right".
    const std::string appended = "# mine\r\ndown-right\t0,0 0,40 30,40\r\nnot a gesture\nup\t1,1 1,0\n"
                                 "down-right\t0,0 0,40 30,40\n";
    EXPECT_EQ(Read("examples.txt"), appended);

    // -1 is a real answer here, meaning that the line names no gesture, so the variable starts at
    // -2 to show that the call sets it.
    int removedClass = -2;
    ASSERT_TRUE(RemoveLastExample("examples.txt", &removedClass, &count, &error)) << error;
    EXPECT_EQ(removedClass, 8);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Read("examples.txt"), "# mine\r\ndown-right\t0,0 0,40 30,40\r\nnot a gesture\nup\t1,1 1,0\n");
    // Each call takes the last line that is neither blank nor a comment, so the file shrinks from
    // the bottom: "up" (class 0), then "not a gesture" (-1), then the CRLF "down-right". The
    // comment on top stays.
    ASSERT_TRUE(RemoveLastExample("examples.txt", &removedClass, &count, &error));
    EXPECT_EQ(removedClass, 0);
    ASSERT_TRUE(RemoveLastExample("examples.txt", &removedClass, &count, &error));
    EXPECT_EQ(removedClass, -1) << "a line that names no gesture is removed all the same";
    ASSERT_TRUE(RemoveLastExample("examples.txt", &removedClass, &count, &error));
    EXPECT_EQ(Read("examples.txt"), "# mine\r\n");

    // With only a comment left there is nothing to remove, and the file is not touched. A missing
    // file gives the same kind of failure and is not created, as the directory check at the end
    // shows.
    CExamplesFailure failure;
    EXPECT_FALSE(RemoveLastExample("examples.txt", &removedClass, &count, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::NoExample);
    EXPECT_EQ(error, "examples.txt: it holds no example");
    EXPECT_EQ(Read("examples.txt"), "# mine\r\n");
    EXPECT_FALSE(RemoveLastExample("nothing.txt", &removedClass, &count, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::NoExample);
    ExpectDirectoryHolds({"examples.txt"});
}

// A write that fails half-way (the file-size limit, which binds root too; a full disk fails the
// same way) leaves every example in place.
TEST_F(ExamplesFile, AFailedWriteLosesNoExample)
{
    std::string before;
    for (int i = 0; i < 100; ++i)
        before += "circle\t0,0 10,10 20,0 " + std::to_string(i) + ",5\n";
    Write("examples.txt", before);
    CPointArray stroke;
    // 1000 points is the most a line may hold, and it makes the new line several thousand bytes
    // long.
    for (int i = 0; i < 1000; ++i)
        stroke.push_back({i, i * 2});

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Room for the old text and 100 bytes more, so the old examples fit and the write breaks off
    // inside the new line. Only the soft limit is lowered, which lets the process raise it again
    // afterwards.
    limited.rlim_cur = before.size() + 100;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG instead, so it
    // must be set before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string appendError, removeError;
    CExamplesFailure failure;
    // Only the append runs under the limit. The limit and the handler are put back before the
    // checks, so a failed check can write its output normally.
    const bool appended = AppendExample("examples.txt", 24, stroke, nullptr, &appendError, &failure);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(appended);
    EXPECT_EQ(failure.kind, EKind::File);
    EXPECT_EQ(failure.file.kind, CFileFailure::EKind::System);
    EXPECT_EQ(failure.file.systemError, EFBIG);
    EXPECT_EQ(appendError, "examples.txt: File too large");
    EXPECT_EQ(Read("examples.txt"), before);
    ExpectDirectoryHolds({"examples.txt"});
}

// A process killed while it appends, at whatever moment, leaves a file that reads: the lines it
// had finished, and possibly the one it was writing, each whole.
TEST_F(ExamplesFile, AKillWhileAppendingLosesNoExample)
{
    const CPointArray stroke{{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}};
    // A running total over the rounds: the file is never reset, so each round appends to what the
    // earlier ones left.
    std::size_t acknowledged = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // The kill lands a varying number of appends in: 1 to 3 acknowledged, then mid-write.
        const std::size_t got = test::KillDuringChanges(1 + static_cast<std::size_t>(round % 3), [&] {
            return AppendExample("examples.txt", 10, stroke, nullptr);
        });
        acknowledged += got;

        std::vector<CExample> examples;
        std::string error;
        ASSERT_TRUE(ReadExamplesFile("examples.txt", examples, &error)) << error;
        // Fewer would mean that an append reported as done was lost. One more is allowed, because
        // the kill can land after a line is in the file but before it is acknowledged.
        ASSERT_GE(examples.size(), acknowledged);
        ASSERT_LE(examples.size(), acknowledged + 1);
        // Takes over the unacknowledged example if there is one. If 2 were acknowledged and 3 are
        // found, the next round counts from 3; otherwise such extras would add up and break the
        // limit of one.
        acknowledged = examples.size();
        // A line cut short can still parse, for instance as "0,0 50,0", so the points are compared
        // and not just the number of examples.
        for (const CExample& example : examples)
            ASSERT_EQ(example.points, stroke);
    }
}

} // namespace
} // namespace tarlo
