// tarlo-cli and gesture sets: train --gestures with the 29 built-ins listed gives the default
// run's file byte for byte; another set gives a self-describing file that recognize names with
// and info describes; a built-in left out of the set is never named; bad sets train nothing.
#include "CliRunner.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "tests/support/TemplateStrokes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarlo::test {
namespace {
namespace fs = std::filesystem;

// The names are written one to a line in class order, the form that --gestures reads. The default
// of -1 equals no class index, so nothing is left out.
std::string BuiltInList(int leftOut = -1)
{
    std::string text;
    for (int c = 0; c < kClassCount; ++c) {
        if (c != leftOut)
            text.append(GestureNames[c]).append(1, '\n');
    }
    return text;
}

// Each of the 29 templates as a stroke line, drawn twice at different sizes.
std::string TemplateLines()
{
    std::string lines;
    for (int c = 0; c < kClassCount; ++c) {
        lines += StrokeLine(TemplateStroke(c, {200, 200}, 12.0)) + "\n";
        lines += StrokeLine(TemplateStroke(c, {300, 300}, 7.0)) + "\n";
    }
    return lines;
}

TEST(CliGestureSet, TheBuiltInsListedTrainTheDefaultFileByteForByte)
{
    const CTempDir dir;
    // The first line starts with '#' and must be skipped as a comment: taken for a name, it would
    // make a set of 30 and the files would differ.
    WriteFile(dir / "gestures.txt", "# the 29, in class order\n" + BuiltInList());
    WriteFile(dir / "examples.txt", "circle\t0,0 10,10 20,0 10,-10 0,0\n");
    // Both rounds write to the same two file names, so the second replaces the first's results.
    // Within a round the two command lines differ only in --gestures and the output name, which
    // leaves the listed set as the only possible cause of a difference.
    for (const bool taught : {false, true}) {
        SCOPED_TRACE(taught ? "with examples" : "without examples");
        std::vector<std::string> plain = {"train", "--out", "plain.dat"};
        std::vector<std::string> listed = {"train", "--gestures", "gestures.txt", "--out", "listed.dat"};
        if (taught) {
            plain.insert(plain.end(), {"--examples", "examples.txt"});
            listed.insert(listed.end(), {"--examples", "examples.txt"});
        }
        ASSERT_EQ(RunCli(dir.Path(), plain).status, 0);
        const CCliResult result = RunCli(dir.Path(), listed);
        ASSERT_EQ(result.status, 0) << result.err;
        // The size agrees with the layers 32 32 29 stored as 4-byte values, with one bias for each
        // unit after the input: (32 * 32 + 32) + (32 * 29 + 29) = 2013 values, or 8052 bytes, with
        // no room for a header.
        EXPECT_EQ(fs::file_size(dir / "listed.dat"), 8052u);
        EXPECT_EQ(ReadFile(dir / "listed.dat"), ReadFile(dir / "plain.dat"));
        const CCliResult info = RunCli(dir.Path(), {"info", "listed.dat"});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("format: headerless"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("layers: 32 32 29\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("29\tW\t(built-in)\n"), std::string::npos) << info.out;
    }
}

TEST(CliGestureSet, ANewSetIsSavedWithItsNamesAndRecognizedByThem)
{
    const CTempDir dir;
    // Here circle is a built-in and gets no example, while the other two are new names and need
    // some. A name may contain a space, because in the examples file a tab separates it from its
    // stroke.
    WriteFile(dir / "gestures.txt", "circle\ncopy\ncoller vite\n");
    std::string examples;
    // Three sizes, 10, 11 and 12, for each of the two new gestures make the 6 taught strokes that
    // info reports below.
    for (int i = 0; i < 3; ++i) {
        examples += "copy\t" + StrokeLine(TemplateStroke(15, {100, 100}, 10.0 + i)) + "\n";        // a zigzag
        examples += "coller vite\t" + StrokeLine(TemplateStroke(21, {100, 100}, 10.0 + i)) + "\n"; // a triangle
    }
    WriteFile(dir / "examples.txt", examples);
    const CCliResult trained =
        RunCli(dir.Path(), {"train", "--gestures", "gestures.txt", "--examples", "examples.txt", "--out", "net.dat"});
    ASSERT_EQ(trained.status, 0) << trained.err;
    EXPECT_EQ(ReadFile(dir / "net.dat").substr(0, 8), "TARLONET");

    const CCliResult info = RunCli(dir.Path(), {"info", "net.dat"});
    ASSERT_EQ(info.status, 0) << info.err;
    // Gestures are numbered from 1 in the order of the set file, and only a name that is also a
    // built-in carries the mark. InDirectory puts the test's own directory in place of {dir}.
    EXPECT_EQ(info.out, InDirectory("file: {dir}/net.dat\nformat: self-describing, version 1\nlayers: 32 32 3\n"
                                    "taught strokes: 6\ngestures: 3\n1\tcircle\t(built-in)\n2\tcopy\n3\tcoller vite\n",
                                    dir.Path()));

    // The strokes follow the order of the expected names. Template 24 is the circle, while 15 and
    // 21 are the shapes taught above, now at size 11.5, which was not among the examples, so the
    // answers cannot come from an exact match.
    const std::string strokes = StrokeLine(TemplateStroke(24, {200, 200})) + "\n" +
                                StrokeLine(TemplateStroke(15, {200, 200}, 11.5)) + "\n" +
                                StrokeLine(TemplateStroke(21, {200, 200}, 11.5)) + "\n";
    const CCliResult named = RunCli(dir.Path(), {"recognize", "--weights", "net.dat"}, strokes);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "circle\ncopy\ncoller vite\n");
    const CCliResult scored = RunCli(dir.Path(), {"recognize", "--weights", "net.dat", "--scores"}, strokes);
    const std::vector<std::string> lines = SplitLines(scored.out);
    ASSERT_EQ(lines.size(), 3u);
    // The outputs' scores after a tab, then, for a set of one's own, the winner's confidence
    // after another.
    const std::size_t outputs = lines[2].find('\t') + 1, confidence = lines[2].find('\t', outputs);
    // The test must stop here if the second tab is missing: npos + 1 wraps to 0, and std::stod
    // would then be given the line from its beginning, where the gesture's name stands, and throw.
    ASSERT_NE(confidence, std::string::npos) << lines[2];
    EXPECT_EQ(SplitWords(lines[2].substr(outputs, confidence - outputs)).size(), 3u)
        << "one score per output of the file";
    const double sure = std::stod(lines[2].substr(confidence + 1));
    EXPECT_GT(sure, 0.5) << "a template taught under its own name is surely its gesture";
    EXPECT_LE(sure, 1.0);
}

// Gestures of several strokes, taught and recognised with their strokes separated by " | ", in any
// order and direction.
TEST(CliGestureSet, AMultistrokeSetTrainsAndIsRecognizedEndToEnd)
{
    const CTempDir dir;
    // X, T and H are new and have their examples below; left and right are built-ins and train
    // without any. The set thus mixes gestures of one, two and three strokes.
    WriteFile(dir / "gestures.txt", "X\nT\nH\nleft\nright\n");
    WriteFile(dir / "examples.txt", "X\t0,0 50,50 100,100 | 100,0 50,50 0,100\n"
                                    "T\t0,0 50,0 100,0 | 50,0 50,50 50,100\n"
                                    "H\t0,0 0,50 0,100 | 80,0 80,50 80,100 | 0,50 40,50 80,50\n");
    const CCliResult trained =
        RunCli(dir.Path(), {"train", "--gestures", "gestures.txt", "--examples", "examples.txt", "--out", "net.dat"});
    ASSERT_EQ(trained.status, 0) << trained.err;
    const CCliResult info = RunCli(dir.Path(), {"info", "net.dat"});
    // The set of single strokes in the test above is saved as version 1; this one, with its
    // gestures of several strokes, must be saved as version 2.
    EXPECT_NE(info.out.find("format: self-describing, version 2\n"), std::string::npos) << info.out;

    // Compared with the examples, X has its strokes swapped and one of them reversed, and H starts
    // with its bar and has no spaces around '|'. The last two lines cover the same segment in
    // opposite directions and must still get different names, so direction keeps its meaning for a
    // gesture of one stroke.
    const std::string gestures = "0,100 25,75 50,50 75,25 100,0 | 0,0 50,50 100,100\n" // X, other order
                                 "50,100 50,0 | 100,0 0,0\n"                           // T, both turned
                                 "80,50 0,50|0,100 0,0|80,0 80,100\n"                  // H
                                 "90,0 60,0 30,0 0,0\n"                                // left
                                 "0,0 30,0 60,0 90,0\n";                               // right
    const CCliResult named = RunCli(dir.Path(), {"recognize", "--weights", "net.dat"}, gestures);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "X\nT\nH\nleft\nright\n");

    const CCliResult bad =
        RunCli(dir.Path(), {"recognize", "--weights", "net.dat"}, "0,0 100,100 | 100,0 0,100\n0,0 5,5 | | 1,1\n");
    // In the second line the first '|' is at column 9 and the next at column 11, with only a space
    // between them. The error is placed at the second bar, where the empty stroke ends.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "X\n") << "the good line is answered first";
    EXPECT_EQ(bad.err, "tarlo-cli recognize: stdin: line 2, column 11: a stroke between '|' needs at least 1 point\n");
}

TEST(CliGestureSet, ABuiltInOutOfTheSetIsNeverNamed)
{
    const CTempDir dir;
    constexpr int kCircle = 24;
    WriteFile(dir / "gestures.txt", BuiltInList(kCircle));
    // Its examples stay in the file, for when it is put back, but teach nothing.
    WriteFile(dir / "examples.txt", "circle\t" + StrokeLine(TemplateStroke(kCircle, {100, 100})) + "\n");
    // An example whose name is a built-in missing from the set must not make training fail, hence
    // the expected status of 0.
    const CCliResult trained =
        RunCli(dir.Path(), {"train", "--gestures", "gestures.txt", "--examples", "examples.txt", "--out", "net.dat"});
    ASSERT_EQ(trained.status, 0) << trained.err;
    const CCliResult named = RunCli(dir.Path(), {"recognize", "--weights", "net.dat"}, TemplateLines());
    ASSERT_EQ(named.status, 0) << named.err;
    const std::vector<std::string> names = SplitLines(named.out);
    // All 29 templates are sent, the two circles included, so there are 58 answers. What the
    // circles are called instead is left open; only their own name is ruled out.
    ASSERT_EQ(names.size(), 2u * kClassCount);
    for (const std::string& name : names)
        EXPECT_NE(name, "circle");
    EXPECT_EQ(names[0], "up") << "the others keep their names";
}

TEST(CliGestureSet, ABadSetTrainsNothing)
{
    const CTempDir dir;
    WriteFile(dir / "bad.txt", "circle\ncopy\ncopy\n");
    // The second and third names differ in case and in character width, yet must be refused as
    // looking the same. The message quotes each of them as it was written.
    WriteFile(dir / "alike.txt", "circle\nCopy\n\xEF\xBD\x83opy\n");            // a full-width c
    // The length, 17, is given because the text contains a NUL, at which a string built from the
    // bare literal would end. The expected message spells the two control characters as U+001B and
    // U+0000, so the raw bytes do not reach the terminal.
    WriteFile(dir / "escape.txt", std::string("circle\nup\n\x1b[2J\0x\n", 17)); // a terminal's clear, a NUL
    // This name passes the check on characters, since é is a letter, and fails later for want of
    // an example, so its message speaks of training and not of reading the set.
    WriteFile(dir / "new.txt", "circle\nétoile\n");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"train", "--gestures", "none.txt"},
         "tarlo-cli train: cannot read the gesture set from {dir}/none.txt: No such file or directory\n"},
        {{"train", "--gestures", "bad.txt"},
         "tarlo-cli train: cannot read the gesture set from {dir}/bad.txt: line 3, column 1: 'copy' is named "
         "already on line 2\n"},
        {{"train", "--gestures", "alike.txt"},
         "tarlo-cli train: cannot read the gesture set from {dir}/alike.txt: line 3, column 1: '\xEF\xBD\x83opy' "
         "looks the same as 'Copy' on line 2\n"},
        {{"train", "--gestures", "escape.txt"},
         "tarlo-cli train: cannot read the gesture set from {dir}/escape.txt: line 3, column 1: 'U+001B[2JU+0000x': "
         "a gesture name holds only letters, digits, spaces, '-', '_' and '.'\n"},
        {{"train", "--gestures", "new.txt"},
         "tarlo-cli train: cannot train: the new gesture 'étoile' has no example\n"},
    };
    // The file none.txt is deliberately not created, for the first row. No row gives --out, so the
    // file that must not appear is test.dat, the name that train also uses under --home.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const CCliResult result = RunCli(dir.Path(), row.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, InDirectory(row.message, dir.Path()));
        EXPECT_FALSE(fs::exists(dir / "test.dat"));
    }
}

} // namespace
} // namespace tarlo::test
