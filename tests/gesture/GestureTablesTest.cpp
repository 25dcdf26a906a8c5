// The vocabulary tables: the names, the winner among the outputs, the template angles.
#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarlo {
namespace {

TEST(GestureTables, NamesAreFixedAsciiTexts)
{
    // A name's index is its class, so a name inserted or moved in the table would shift the
    // classes after it; these rows pin some along its length.
    const struct {
        int index;
        const char* name;
    } rows[] = {{0, "up"},          {10, "rectangle"}, {13, "left arrow"}, {19, "down-right cross"},
                {22, "hour-glass"}, {24, "circle"},    {28, "W"}};
    for (const auto& row : rows)
        EXPECT_STREQ(GestureNames[row.index], row.name);
    // Where plain char is signed, a byte above 0x7f is negative and fails the lower bound; where
    // it is unsigned, it fails the upper one.
    for (const char* name : GestureNames)
        for (const char* c = name; *c != '\0'; ++c)
            EXPECT_TRUE(*c >= 0x20 && *c < 0x7f) << name;
}

TEST(GestureTables, TheWinnerIsTheFirstOfTheHighestOutputs)
{
    // Outputs are compared exactly, with no tolerance: a tie keeps the earlier index, yet the next
    // float above 0.7 is enough to win. The negative row would fail a search that started from a
    // highest value of 0.
    const struct {
        std::vector<float> outputs;
        int winner;
        const char* why;
    } rows[] = {
        {{0.1f, 0.9f, 0.3f}, 1, "the highest"},
        {{0.2f, 0.7f, 0.7f, 0.1f}, 1, "a tie: the lower index"},
        {{0.5f, 0.5f, 0.5f}, 0, "all equal: the first"},
        {{0.7f, 0.2f, std::nextafter(0.7f, 1.0f)}, 2, "a later output one bit higher wins"},
        {{-3.0f, -1.0f, -2.0f}, 1, "negative outputs"},
        {{0.25f}, 0, "a single output"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(WinningClass(row.outputs), row.winner);
    }
    // All the others tie at 0.5, so a search that stopped one short would answer 0.
    std::vector<float> outputs(kClassCount, 0.5f);
    outputs[kClassCount - 1] = 0.75f;
    EXPECT_EQ(WinningClass(outputs), kClassCount - 1); // every output is looked at
}

TEST(GestureTables, EveryAngleIsInZeroTo360)
{
    for (const auto& row : GestureTemplates)
        for (float angle : row) {
            // 360 itself is excluded, as it is the same direction as 0.
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 360.0f);
        }
}

} // namespace
} // namespace tarlo
