// gestures.txt on disk: a missing file is the default set, a bad one is refused by line and
// column, adding and removing names keep the user's other lines, a missing file is created with
// the 29 built-ins first, and a kill at any moment of a change leaves the old or the new file whole.
#include "training/GestureSetFile.h"

#include "training/ExamplesFile.h"

#include "tests/support/KillDuringChanges.h"
#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {
namespace {

using EKind = CGestureSetFailure::EKind;

std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const char* path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class GestureSetFile : public ::testing::Test {
protected:
    test::CTempWorkingDirectory m_dir{"tarlo-gestures"};
};

TEST_F(GestureSetFile, AMissingFileIsTheDefaultSetAndABadOneIsRefused)
{
    CGestureSet set;
    bool missing = false;
    std::string error;
    ASSERT_TRUE(ReadGestureSetFile("gestures.txt", set, &missing, &error)) << error;
    EXPECT_TRUE(missing);
    EXPECT_TRUE(set.IsDefault());

    ASSERT_EQ(::mkdir("directory", 0755), 0);
    Write("bad", "circle\ncopy\nCopy\nundo!\n");
    Write("one", "copy\n");
    ASSERT_TRUE(CGestureSet::FromNames({"a", "b"}, set));
    const struct {
        const char* path;
        EKind kind;
        const char* message;
    } rows[] = {
        {"directory", EKind::File, "directory: a directory, not a regular file"},
        {"bad", EKind::Parse,
         "bad: line 4, column 5: 'undo!': a gesture name holds only letters, digits, spaces, '-', '_' and '.'"},
        {"one", EKind::Parse, "one: 1 gesture, fewer than the 2 a set needs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        CGestureSetFailure failure;
        EXPECT_FALSE(ReadGestureSetFile(row.path, set, &missing, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(error, row.message);
        EXPECT_EQ(set.Names(), (std::vector<std::string>{"a", "b"})) << "the set is kept";
    }
}

TEST_F(GestureSetFile, AddingAndRemovingKeepTheOtherLines)
{
    // A missing file gets the 29 built-ins first, then the new name.
    CGestureSet set;
    std::string error;
    ASSERT_TRUE(AddGestureToFile("gestures.txt", "copy", &set, &error)) << error;
    EXPECT_EQ(Read("gestures.txt"), GestureSetText(CGestureSet()) + "copy\n");
    ASSERT_EQ(set.Count(), 30u);
    EXPECT_EQ(set.Name(29), "copy");
    EXPECT_EQ(set.BuiltInClass(29), -1);

    Write("gestures.txt", "# mine\r\ncircle\r\nup\r\ncopy"); // an unended last line
    ASSERT_TRUE(AddGestureToFile("gestures.txt", "coller", &set, &error)) << error;
    EXPECT_EQ(Read("gestures.txt"), "# mine\r\ncircle\r\nup\r\ncopy\ncoller\n");
    ASSERT_TRUE(RemoveGestureFromFile("gestures.txt", "up", &set, &error)) << error;
    EXPECT_EQ(Read("gestures.txt"), "# mine\r\ncircle\r\ncopy\ncoller\n");
    EXPECT_EQ(set.Names(), (std::vector<std::string>{"circle", "copy", "coller"}));

    const std::string before = Read("gestures.txt");
    const struct {
        bool add;
        const char* name;
        EKind kind;
        const char* message;
    } refused[] = {
        {true, "copy", EKind::Parse, "gestures.txt: line 5, column 1: 'copy' is named already on line 3"},
        {true, "Circle", EKind::Parse,
         "gestures.txt: line 5, column 1: 'Circle': a built-in gesture name in another case ('circle')"},
        {true, "a\nb", EKind::Parse,
         "gestures.txt: line 5, column 2: 'a\nb': a gesture name holds only letters, digits, spaces, '-', '_' and '.'"},
        {true, "#x", EKind::Parse,
         "gestures.txt: line 5, column 1: '#x': a gesture name holds only letters, digits, spaces, '-', '_' and '.'"},
        {false, "up", EKind::NotInSet, "gestures.txt: no line names the gesture 'up'"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        CGestureSetFailure failure;
        EXPECT_FALSE(row.add ? AddGestureToFile("gestures.txt", row.name, &set, &error, &failure)
                             : RemoveGestureFromFile("gestures.txt", row.name, &set, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(error, row.message);
        EXPECT_EQ(Read("gestures.txt"), before);
    }
    ASSERT_TRUE(RemoveGestureFromFile("gestures.txt", "copy", &set, &error)) << error;
    CGestureSetFailure failure;
    EXPECT_FALSE(RemoveGestureFromFile("gestures.txt", "circle", &set, &error, &failure));
    EXPECT_EQ(failure.kind, EKind::LastGestures);
    EXPECT_EQ(Read("gestures.txt"), "# mine\r\ncircle\r\ncoller\n");

    // Taking a built-in out of a missing file leaves the 28 others.
    ASSERT_EQ(::unlink("gestures.txt"), 0);
    ASSERT_TRUE(RemoveGestureFromFile("gestures.txt", "helix", &set, &error)) << error;
    EXPECT_EQ(set.Count(), 28u);
    EXPECT_EQ(set.IndexOf("helix"), -1);
}

// A process killed while it changes the file, at whatever moment, leaves a set that reads:
// the names it had added, and possibly the one it was adding.
TEST_F(GestureSetFile, AKillWhileAddingLeavesTheOldFileOrTheNew)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WriteGestureSetFile("gestures.txt", CGestureSet()));
        int next = 0;
        const std::size_t got = test::KillDuringChanges(1 + static_cast<std::size_t>(round % 4), [&] {
            return AddGestureToFile("gestures.txt", std::string(1, 'g').append(std::to_string(next++)));
        });

        CGestureSet set;
        std::string error;
        ASSERT_TRUE(ReadGestureSetFile("gestures.txt", set, nullptr, &error)) << error;
        ASSERT_GE(set.Count(), 29 + got);
        ASSERT_LE(set.Count(), 29 + got + 1);
    }
}

// The examples of a set: its new gestures' lines are read, a built-in left out of the set is
// kept in the file but not read, any other name is refused; one line or one gesture's lines go.
TEST_F(GestureSetFile, ExamplesOfAnyGestureOfTheSet)
{
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"copy", "circle", "étoile"}, set));
    const std::string text = "circle\t0,0 5,5\n"
                             "copy\t1,1 2,2\n"
                             "helix\t0,0 9,9\n"
                             "# c\n"
                             "copy\t3,3 4,4\n";
    std::vector<CExample> examples;
    std::string error;
    ASSERT_TRUE(ParseExamples(text, set, examples, &error)) << error;
    ASSERT_EQ(examples.size(), 3u) << "the helix line is skipped: helix is out of the set";
    EXPECT_EQ(examples[0].gestureClass, 1);
    EXPECT_EQ(examples[1].gestureClass, 0);
    EXPECT_EQ(examples[1].name, "copy");
    EXPECT_EQ(examples[1].line, 2);
    EXPECT_EQ(examples[2].line, 5);
    CExamplesFailure failure;
    EXPECT_FALSE(ParseExamples(text + "copi\t0,0 1,1\n", set, examples, &error, &failure));
    EXPECT_EQ(error, "line 6, column 1: unknown gesture name 'copi'");
    EXPECT_FALSE(ParseExamples("copy\t0,0 1,1\n", examples, &error)) << "the default set knows no 'copy'";

    Write("examples.txt", text);
    std::size_t count = 0;
    ASSERT_TRUE(AppendExample("examples.txt", "étoile", CPointArray{{0, 0}, {7, 7}}, &count, &error)) << error;
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(RemoveExampleLine("examples.txt", 5, "copy", &count, &error)) << error;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Read("examples.txt"), "circle\t0,0 5,5\ncopy\t1,1 2,2\nhelix\t0,0 9,9\n# c\nétoile\t0,0 7,7\n");
    // A line that is no longer that gesture's example (the file changed) is not removed.
    EXPECT_FALSE(RemoveExampleLine("examples.txt", 4, "copy", &count, &error, &failure));
    EXPECT_EQ(failure.kind, CExamplesFailure::EKind::Changed);
    EXPECT_EQ(error, "examples.txt: line 4 is no longer an example of 'copy'");
    EXPECT_FALSE(RemoveExampleLine("examples.txt", 99, "copy", &count, &error, &failure));
    std::size_t removed = 0;
    ASSERT_TRUE(RemoveExamplesOf("examples.txt", "circle", &removed, &error)) << error;
    EXPECT_EQ(removed, 1u);
    std::string name;
    ASSERT_TRUE(RemoveLastExample("examples.txt", &name, &count, &error)) << error;
    EXPECT_EQ(name, "étoile");
    EXPECT_EQ(Read("examples.txt"), "copy\t1,1 2,2\nhelix\t0,0 9,9\n# c\n");
}

} // namespace
} // namespace tarlo
