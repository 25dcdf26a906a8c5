// Names that look the same while their bytes differ, once the programs' Unicode forms are set:
// a name is taken in NFC, and one that folds onto a built-in name or another of the set is
// refused.
#include "session/NameForms.h"

#include "gesture/GestureName.h"
#include "gesture/GestureSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo {
namespace {

class NameFormsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallNameForms(); }
    void TearDown() override { SetNameForms({}); }
};

TEST_F(NameFormsTest, ANameIsInNfcAndNoBuiltInNameOnceFolded)
{
    struct Case {
        std::string name;
        ENameProblem problem;
        const char* why;
    };
    const Case cases[] = {
        {"\xC3\xA9toile", ENameProblem::None, "precomposed e acute: NFC"},
        {"e\xCC\x81toile", ENameProblem::NotNfc, "e and a combining acute"},
        {"\xEF\xBD\x83ircle", ENameProblem::BuiltInOtherCase, "a full-width c before 'ircle'"},
        {"CIRCLE", ENameProblem::BuiltInOtherCase, "another case, as without the forms"},
        {"circle", ENameProblem::None, "the built-in name itself"},
        {"\xEF\xAC\x81le", ENameProblem::None, "the ligature fi: no built-in name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CheckGestureName(c.name).problem, c.problem) << CheckGestureName(c.name).reason;
    }
}

TEST_F(NameFormsTest, TwoNamesOfASetThatLookTheSameAreRefused)
{
    const std::vector<std::vector<std::string>> sets = {
        {"\xC3\xA9toile", "\xC3\x89TOILE"},     // é and É
        {"\xEF\xAC\x81le", "file"},             // the ligature fi and f, i
        {"copy", "\xEF\xBD\x83\xEF\xBD\x8Fpy"}, // full-width c, o
    };
    for (const std::vector<std::string>& names : sets) {
        SCOPED_TRACE(names[1]);
        CGestureSet set;
        CGestureSetError error;
        EXPECT_FALSE(CGestureSet::FromNames(names, set, &error));
        EXPECT_EQ(error.kind, CGestureSetError::EKind::Duplicate);
        EXPECT_EQ(GestureSetErrorText(error),
                  "line 2, column 1: '" + names[1] + "' looks the same as '" + names[0] + "' on line 1");
    }
    CGestureSet set;
    EXPECT_TRUE(CGestureSet::FromNames({"\xC3\xA9toile", "etoile"}, set)) << "an accent is no case: two names";
}

} // namespace
} // namespace tarlo
