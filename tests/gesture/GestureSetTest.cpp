// The gesture set: the naming rule as one table, the text form (comments, line ends, where a bad
// line is reported), the limits on a set, and what makes a set the default one.
#include "gesture/GestureSet.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarlo {
namespace {

// The problems the rule tells apart, beyond GestureNameTest's table: the window words each one.
TEST(GestureName, TheProblemOfEachRefusal)
{
    // Several rows break more than one rule and so fix which problem is reported. A space alone
    // both starts and ends the name and is reported at 0, as a leading one; "Unknown" counts as
    // reserved although its case differs too. For an accent on a digit the offset is that of the
    // accent, 1, not of the digit before it.
    const struct {
        std::string name;
        ENameProblem problem;
        std::size_t at;
        const char* why;
    } rows[] = {
        {"circle", ENameProblem::None, 0, "a built-in name as it is"},
        {"down-left cross", ENameProblem::None, 0, "a built-in with a space and a dash"},
        {"नमस्ते", ENameProblem::None, 0, "Devanagari with its vowel signs and virama"},
        {"e\xcc\x81", ENameProblem::None, 0, "an accent combined with its letter"},
        {"a  b", ENameProblem::None, 0, "two inner spaces"},
        {"\xcc\x81"
         "e",
         ENameProblem::BadCharacter, 0, "an accent on no letter"},
        {"1\xcc\x81", ENameProblem::BadCharacter, 1, "an accent on a digit"},
        {"", ENameProblem::Empty, 0, "nothing"},
        {std::string(41, 'x'), ENameProblem::TooLong, 40, "41 bytes"},
        {"ab\xff", ENameProblem::NotUtf8, 2, "a byte of no UTF-8 sequence"},
        {"a\nb", ENameProblem::BadCharacter, 1, "a line feed"},
        {"#copy", ENameProblem::BadCharacter, 0, "'#' would make a comment line"},
        {" ", ENameProblem::OuterSpace, 0, "a space alone"},
        {"copy ", ENameProblem::OuterSpace, 4, "a trailing space"},
        {"Unknown", ENameProblem::Reserved, 0, "'unknown' in another case"},
        {"n", ENameProblem::BuiltInOtherCase, 0, "the built-in 'N' in lower case"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const CGestureNameCheck check = CheckGestureName(row.name);
        EXPECT_EQ(check.problem, row.problem) << check.reason;
        EXPECT_EQ(check.at, row.at);
        // The flag and the problem must agree: a name is accepted exactly when no problem is
        // given.
        EXPECT_EQ(check.ok, row.problem == ENameProblem::None);
    }
    // Beyond the problem, a refusal carries what a message needs: the offending character as text,
    // or the built-in name in its proper case.
    EXPECT_EQ(CheckGestureName("a/b").character, "/");
    EXPECT_EQ(CheckGestureName("n").builtIn, "N");
}

TEST(GestureSetText, NamesInOrderWithCommentsAndLineEnds)
{
    CGestureSet set;
    std::string error;
    // The text has six lines and uses LF, CRLF, a lone CR and the end of the text as line ends.
    // The comment, the empty line and the line of blanks give no name, which leaves three.
    ASSERT_TRUE(ParseGestureSet("# mine\n\ncircle\r\n  \t\nétoile\rcopy", set, &error)) << error;
    EXPECT_EQ(set.Names(), (std::vector<std::string>{"circle", "étoile", "copy"}));
    EXPECT_EQ(set.BuiltInClass(0), 24);
    EXPECT_EQ(set.BuiltInClass(1), -1);
    EXPECT_EQ(set.IndexOf("copy"), 2);
    // The lookup is exact in case, and a name not in the set gives -1.
    EXPECT_EQ(set.IndexOf("Copy"), -1);
    EXPECT_FALSE(set.IsDefault());
    // Writing the set out does not restore the input: comments and blank lines are gone, and each
    // name ends with a single LF.
    EXPECT_EQ(GestureSetText(set), "circle\nétoile\ncopy\n");
}

TEST(GestureSetText, ABadLineIsReportedByLineAndColumn)
{
    std::string many;
    for (int i = 0; i < 257; ++i)
        many.append(1, 'g').append(std::to_string(i)).append(1, '\n');
    const struct {
        std::string text;
        CGestureSetError::EKind kind;
        // Both count from 1, and comment and blank lines count too. In "copy x/y" the slash is at
        // offset 6, so column 7. A set with too few names has no single line at fault and gives 0
        // for both.
        long line, column;
        const char* message;
    } rows[] = {
        {"circle\n# c\ncopy x/y\n", CGestureSetError::EKind::BadName, 3, 7,
         "line 3, column 7: 'copy x/y': a gesture name holds only letters, digits, spaces, '-', '_' and '.'"},
        {"circle\ncopy \n", CGestureSetError::EKind::BadName, 2, 5,
         "line 2, column 5: 'copy ': a gesture name cannot end with a space"},
        {"circle\nup\n\ncircle\n", CGestureSetError::EKind::Duplicate, 4, 1,
         "line 4, column 1: 'circle' is named already on line 1"},
        {many, CGestureSetError::EKind::TooMany, 257, 1, "line 257, column 1: more than 256 gestures"},
        {"# only one\ncopy\n", CGestureSetError::EKind::TooFew, 0, 0, "1 gesture, fewer than the 2 a set needs"},
        {"", CGestureSetError::EKind::TooFew, 0, 0, "0 gestures, fewer than the 2 a set needs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // A fresh set for each row starts as the default one, so finding it still default after
        // the refusal shows that the names read before the bad line were not stored.
        CGestureSet set;
        std::string error;
        CGestureSetError failure;
        EXPECT_FALSE(ParseGestureSet(row.text, set, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.line, row.line);
        EXPECT_EQ(failure.column, row.column);
        EXPECT_EQ(error, row.message);
        EXPECT_TRUE(set.IsDefault()) << "a refused text leaves the set as it was";
    }
    CGestureSet set;
    // Cutting the text where "g256" starts leaves "g0" to "g255", exactly the 256 names allowed.
    // The error arguments are left out here, as they are optional.
    EXPECT_TRUE(ParseGestureSet(many.substr(0, many.rfind("g256")), set)) << "256 gestures are allowed";
    EXPECT_EQ(set.Count(), 256u);
}

TEST(GestureSet, TheDefaultSetIsTheBuiltInsInClassOrder)
{
    const CGestureSet defaults;
    ASSERT_EQ(defaults.Count(), static_cast<std::size_t>(kClassCount));
    EXPECT_TRUE(defaults.IsDefault());
    std::string text;
    for (int c = 0; c < kClassCount; ++c) {
        EXPECT_EQ(defaults.Name(c), GestureNames[c]);
        EXPECT_EQ(defaults.BuiltInClass(c), c);
        // Builds the text form of the built-in names in class order, to be parsed below.
        text.append(GestureNames[c]).append(1, '\n');
    }
    CGestureSet parsed;
    ASSERT_TRUE(ParseGestureSet(text, parsed));
    EXPECT_TRUE(parsed.IsDefault());
    EXPECT_EQ(parsed, defaults);
    // The same names in another order, or one short, are another set.
    std::vector<std::string> names = defaults.Names();
    // A name's position is its class, so swapping the first two changes what classes 0 and 1 mean
    // even though no name is added or lost.
    std::swap(names[0], names[1]);
    // Asserted, because parsed still holds the default set from above and the check below means
    // something only once the new names are in.
    ASSERT_TRUE(CGestureSet::FromNames(names, parsed));
    EXPECT_FALSE(parsed.IsDefault());
    names.pop_back();
    ASSERT_TRUE(CGestureSet::FromNames(names, parsed));
    EXPECT_FALSE(parsed.IsDefault());
}

TEST(TemplatePath, StartsAtTheOriginAndFollowsTheTemplate)
{
    // Point 0 is the origin and point 16 the end of the last segment. The end at y = 16 shows that
    // each of the 16 segments is one unit long.
    const auto down = TemplatePath(1);
    EXPECT_EQ(down[0].x, 0.0);
    EXPECT_EQ(down[0].y, 0.0);
    EXPECT_NEAR(down[16].x, 0.0, 1e-9);
    EXPECT_NEAR(down[16].y, 16.0, 1e-9) << "0 degrees is down, y grows downwards";
    const auto rectangle = TemplatePath(10); // down, right, up, left: back where it started
    // Four segments make a side: the path is 4 down at point 4, 4 to the right at point 8, and
    // home again at point 16.
    EXPECT_NEAR(rectangle[4].y, 4.0, 1e-9);
    EXPECT_NEAR(rectangle[8].x, 4.0, 1e-9);
    EXPECT_NEAR(rectangle[16].x, 0.0, 1e-6);
    EXPECT_NEAR(rectangle[16].y, 0.0, 1e-6);
}

} // namespace
} // namespace tarlo
