// tarlo-cli train: the weights file and the learning curve it leaves, the same weights on every
// run, the progress bar only on a terminal, and failures that replace nothing.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace tarlo::test {
namespace {
namespace fs = std::filesystem;

// Bare names of one level, in a set because a directory is listed in no particular order.
std::set<std::string> Listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(CliTrain, WritesTheWeightsAndOneCurveColumnEveryKIterations)
{
    // Columns are drawn every k = N / W + 1 iterations, none for a width of 0 or less.
    struct Case {
        const char* iterations;
        const char* width; // nullptr: the default, 234
        std::size_t columns;
    };
    // The division is whole: 200 / 234 + 1 = 1 draws at each of the 200 iterations, 200 / 200 + 1
    // = 2 at every second one and 200 / 50 + 1 = 5 at every fifth, which leaves 40 columns.
    const Case cases[] = {
        {"200", nullptr, 200},                    // k = 1
        {"200", "200", 100},                      // W = N: k = 2
        {"200", "50", 40},                        // k = 5
        {"200", "0", 0},                          // trains, draws nothing
        {"200", "-3", 0},      {"0", nullptr, 0}, // random weights, no iteration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "--iterations " << c.iterations << " --width "
                                        << (c.width != nullptr ? c.width : "default"));
        const CTempDir dir;
        std::vector<std::string> args = {"train", "--iterations", c.iterations, "--curve", "curve.csv"};
        if (c.width != nullptr)
            args.insert(args.end(), {"--width", c.width});
        const CCliResult result = RunCli(dir.Path(), args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "") << "no progress bar when stderr is not a terminal";
        EXPECT_NE(result.out.find("template error"), std::string::npos) << result.out;
        // The size depends on the layers alone, so it is the same after no iteration at all and
        // when no curve is drawn.
        EXPECT_EQ(fs::file_size(dir / "test.dat"), 8052u);

        const std::vector<std::string> lines = SplitLines(ReadFile(dir / "curve.csv"));
        // With no columns the curve file is still there, but empty; the listing at the end expects
        // it in every case.
        ASSERT_EQ(lines.size(), c.columns);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t comma = lines[i].find(',');
            ASSERT_NE(comma, std::string::npos) << lines[i];
            EXPECT_EQ(lines[i].substr(0, comma), std::to_string(i)) << "columns count from 0, one pixel apart";
            // After the comma stands the height of the column, which must be a number and not
            // below 0.
            EXPECT_GE(std::stoi(lines[i].substr(comma + 1)), 0) << lines[i];
        }
        // The listing has to match exactly, so a temporary file that was written and not renamed
        // or removed would show up here.
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"test.dat", "curve.csv"})) << "no temporary left";
    }
}

TEST(CliTrain, TheFirstRunOfAProcessGivesTheSameWeightsEveryTime)
{
    const CTempDir dir;
    // Each run is a process of its own, so each is a first training run. The third has one
    // iteration more and must differ, which shows that the comparison of the other two can tell
    // weights apart.
    ASSERT_EQ(RunCli(dir.Path(), {"train", "--iterations", "300", "--out", "a.dat"}).status, 0);
    ASSERT_EQ(RunCli(dir.Path(), {"train", "--iterations", "300", "--out", "b.dat"}).status, 0);
    ASSERT_EQ(RunCli(dir.Path(), {"train", "--iterations", "301", "--out", "c.dat"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "a.dat"), ReadFile(dir / "b.dat"));
    EXPECT_NE(ReadFile(dir / "a.dat"), ReadFile(dir / "c.dat"));
}

// Without a taught stroke the run is the untaught one, byte for byte; with one it is not.
TEST(CliTrain, ExamplesChangeTheRunOnlyWhenTheyHoldAStroke)
{
    const CTempDir dir;
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "comments.txt", "# nothing taught yet\n\n");
    WriteFile(dir / "taught.txt", "helix\t0,0 50,0 50,50 0,50 0,0\n");
    // Returns the weights followed by the curve, so one comparison covers both files. The output
    // names differ from run to run, which lets the runs share a directory without overwriting each
    // other. The status is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto train = [&](const std::vector<std::string>& extra, const char* out) {
        std::vector<std::string> args = {"train",   "--iterations",           "300", "--out", out,
                                         "--curve", std::string(out) + ".csv"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CCliResult result = RunCli(dir.Path(), args);
        EXPECT_EQ(result.status, 0) << result.err;
        return ReadFile(dir / out) + ReadFile(dir / (std::string(out) + ".csv"));
    };
    const std::string untaught = train({}, "untaught.dat");
    EXPECT_EQ(train({"--examples", "empty.txt"}, "empty.dat"), untaught);
    // The form with = is used here on purpose beside the form with a separate word, so both ways
    // of giving a value are exercised.
    EXPECT_EQ(train({"--examples=comments.txt"}, "comments.dat"), untaught);
    EXPECT_NE(train({"--examples", "taught.txt"}, "taught.dat"), untaught);
}

// Messages name files by their full path, and the file written is the one the system finds: a
// ".." after a symbolic link leads to the link's target's parent, not back beside the link.
TEST(CliTrain, AFullPathLeadsWhereTheSystemSays)
{
    const CTempDir dir;
    fs::create_directories(dir / "real" / "sub");
    // The target is relative to the place of the link. The system resolves link/.. to real, so the
    // weights go to real/w.dat; folding the text link/.. away would give w.dat beside the link,
    // which must not appear.
    fs::create_directory_symlink("real/sub", dir / "link");
    const CCliResult result = RunCli(dir.Path(), {"train", "--iterations", "1", "--out", "link/../w.dat"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::file_size(dir / "real" / "w.dat"), 8052u);
    EXPECT_FALSE(fs::exists(dir / "w.dat"));
}

TEST(CliTrain, ShowsProgressOnlyOnATerminal)
{
    // Opened only to see whether the machine has pseudo-terminals: without one the run below would
    // throw, and the test is to be skipped, not failed.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal on this machine";
    ::close(terminal);
    const CTempDir dir;
    const CCliResult result = RunCli(dir.Path(), {"train", "--iterations", "500"}, "", /*onTerminal=*/true);
    ASSERT_EQ(result.status, 0) << result.err;
    // On a terminal the captured stderr must reach 100%, while stdout, still a file in this run,
    // must hold no percent sign at all.
    EXPECT_NE(result.err.find("100%"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find('%'), std::string::npos) << "the bar stays off stdout: " << result.out;
}

TEST(CliTrain, AFailedRunReplacesNothing)
{
    struct Case {
        const char* why;
        std::vector<std::string> args;
        // Status 2 is for a command line that is wrong in itself, 1 for a run that fails on a file
        // it was given.
        int status;
        const char* message; // expected in the one stderr line; "{dir}/" is the directory's full path
    };
    // The largest count is 65535, so 65536 is the first one refused. A number too long for 64 bits
    // must also be called out of range, not malformed. Where the weights cannot be saved, some
    // cases name curve.csv as well, to show that the old curve survives that failure. ro.dat
    // serves twice: as a target that may not be written, and as an examples file whose only text,
    // "read-only", is no gesture name.
    const std::vector<Case> cases = {
        {"N above the 16-bit counter", {"--iterations", "70000"}, 2, "--iterations 70000 is out of range (0..65535)"},
        {"N just above", {"--iterations=65536"}, 2, "out of range"},
        {"negative N", {"--iterations", "-1"}, 2, "out of range"},
        {"N beyond 64 bits", {"--iterations", "99999999999999999999999"}, 2, "out of range"},
        {"N not a number", {"--iterations", "12x"}, 2, "needs a whole number, not '12x'"},
        {"N missing", {"--iterations"}, 2, "--iterations needs a value"},
        {"width not a number", {"--width", "wide"}, 2, "--width needs a whole number"},
        {"unknown option", {"--bogus"}, 2, "unknown option '--bogus'"},
        {"stray argument", {"weights.dat"}, 2, "unexpected argument 'weights.dat'"},
        {"weights into a missing directory",
         {"--iterations", "10", "--out", "missing/w.dat", "--curve", "curve.csv"},
         1,
         "tarlo-cli train: cannot save weights to {dir}/missing/w.dat: No such file or directory\n"},
        {"weights over a directory",
         {"--iterations", "10", "--out", "adir", "--curve", "curve.csv"},
         1,
         "tarlo-cli train: cannot save weights to {dir}/adir: a directory, not a regular file\n"},
        {"weights onto a device node (as root, /dev/null would be replaced too)",
         {"--iterations", "10", "--out", "null"},
         1,
         "tarlo-cli train: cannot save weights to {dir}/null: a device, not a regular file\n"},
        {"weights onto a read-only file",
         {"--iterations", "10", "--out", "ro.dat"},
         1,
         "tarlo-cli train: cannot save weights to {dir}/ro.dat: a read-only file (mode 0444)\n"},
        {"curve into a missing directory",
         {"--iterations", "10", "--curve", "missing/c.csv"},
         1,
         "cannot write the curve to {dir}/missing/c.csv"},
        // The curve goes into place after the weights: what would refuse it is refused before.
        {"curve over a directory",
         {"--iterations", "10", "--curve", "adir"},
         1,
         "tarlo-cli train: cannot write the curve to {dir}/adir: a directory, not a regular file\n"},
        {"curve onto a device node",
         {"--iterations", "10", "--curve", "null"},
         1,
         "tarlo-cli train: cannot write the curve to {dir}/null: a device, not a regular file\n"},
        {"curve onto a read-only file",
         {"--iterations", "10", "--curve", "ro.dat"},
         1,
         "tarlo-cli train: cannot write the curve to {dir}/ro.dat: a read-only file (mode 0444)\n"},
        {"curve and weights in one file",
         {"--iterations", "10", "--curve", "test.dat"},
         2,
         "--curve and --out name the same file, {dir}/test.dat"},
        {"the same file by another name",
         {"--iterations", "10", "--out", "./test.dat", "--curve", "test.dat"},
         2,
         "name the same file"},
        // A file named on the command line must exist: a mistyped name would train untaught.
        {"examples file missing",
         {"--iterations", "10", "--examples", "none.txt"},
         1,
         "tarlo-cli train: cannot read examples from {dir}/none.txt: No such file or directory\n"},
        {"examples file a directory",
         {"--iterations", "10", "--examples", "adir"},
         1,
         "tarlo-cli train: cannot read examples from {dir}/adir: a directory, not a regular file\n"},
        {"examples file with a bad line",
         {"--iterations", "10", "--examples", "ro.dat"},
         1,
         "tarlo-cli train: cannot read examples from {dir}/ro.dat: line 1, column 1: unknown gesture name "
         "'read-only'\n"},
        {"examples option without a file", {"--examples"}, 2, "--examples needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new directory for every case, so that damage done by one could not hide in the next.
        const CTempDir dir;
        // Known old contents stand under the default weights name and the curve name, so any
        // replacement can be seen afterwards.
        WriteFile(dir / "test.dat", "old weights");
        WriteFile(dir / "curve.csv", "old curve");
        fs::create_directory(dir / "adir");
        // A file inside the directory shows that it was neither emptied nor swapped for another.
        WriteFile(dir / "adir" / "inside", "kept");
        WriteFile(dir / "ro.dat", "read-only");
        // The mode would not stop root from writing, so the refusal expected in the table has to
        // come from a check of the mode itself.
        fs::permissions(dir / "ro.dat", fs::perms(0444));
        // The exact listing expected at the end. The device joins it only if mknod succeeds;
        // otherwise the cases with "device" in their description are skipped and the others run
        // without it.
        std::set<std::string> entries = {"test.dat", "curve.csv", "adir", "ro.dat"};
        // The device node of /dev/null, made with mknod, which needs root (CI runs as root).
        if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            entries.insert("null");
        else if (std::string(c.why).find("device") != std::string::npos)
            continue;

        std::vector<std::string> args = {"train"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CCliResult result = RunCli(dir.Path(), args);
        EXPECT_EQ(result.status, c.status);
        // Many rows give only a part of the message, so it is searched for. Rows that end in a
        // newline also fix where the message stops, as the next check allows just one.
        EXPECT_NE(result.err.find(InDirectory(c.message, dir.Path())), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");

        // A deleted file reads as an empty string, so these comparisons catch removal as well as
        // replacement.
        EXPECT_EQ(ReadFile(dir / "test.dat"), "old weights");
        EXPECT_EQ(ReadFile(dir / "curve.csv"), "old curve");
        EXPECT_EQ(ReadFile(dir / "adir" / "inside"), "kept");
        EXPECT_EQ(ReadFile(dir / "ro.dat"), "read-only");
        EXPECT_EQ(Listing(dir.Path()), entries) << "no temporary left behind";
        // For a path that does not exist the call returns false, so the same line holds both with
        // the device and without it.
        EXPECT_EQ(fs::is_character_file(dir / "null"), entries.count("null") == 1) << "the device stays";
    }
}

} // namespace
} // namespace tarlo::test
