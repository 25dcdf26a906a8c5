// The vocabulary tables and the angle-to-feature mapping.
#include "gesture/Angles.h"
#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tarlo {
namespace {

TEST(Angles, DegreeFactorIsTheTenDecimalPiOne)
{
    // A full-precision pi would change every feature in its last bits.
    EXPECT_EQ(kDegreesToRadians, 0.017453292519444445);
}

TEST(Angles, TemplatesMapToTheirDirections)
{
    float features[kFeatureCount];

    AnglesToFeatures(GestureTemplates[1], features); // "down": cos 1, sin 0
    for (int j = 0; j < kSegmentCount; ++j) {
        EXPECT_EQ(features[j], 1.0f);
        EXPECT_EQ(features[kSegmentCount + j], 0.0f);
    }

    AnglesToFeatures(GestureTemplates[0], features); // "up": sin(180 deg) is ~9e-11, not 0
    for (int j = 0; j < kSegmentCount; ++j) {
        EXPECT_EQ(features[j], -1.0f);
        EXPECT_EQ(features[kSegmentCount + j], static_cast<float>(std::sin(180.0 * kDegreesToRadians)));
        EXPECT_GT(features[kSegmentCount + j], 0.0f);
        EXPECT_LT(features[kSegmentCount + j], 1e-9f);
    }

    AnglesToFeatures(GestureTemplates[24], features); // "circle": clockwise 22.5 deg steps
    EXPECT_NEAR(features[0], 0.1951, 1e-4);
    EXPECT_NEAR(features[kSegmentCount], 0.9808, 1e-4);
    for (int j = 1; j < kSegmentCount; ++j) {
        const double previous = std::atan2(features[kSegmentCount + j - 1], features[j - 1]);
        const double current = std::atan2(features[kSegmentCount + j], features[j]);
        const double step = std::remainder(previous - current, 2 * M_PI);
        EXPECT_NEAR(step, 22.5 * M_PI / 180, 1e-6) << "segment " << j;
    }
}

TEST(GestureTables, NamesAreFixedAsciiTexts)
{
    const struct {
        int index;
        const char* name;
    } rows[] = {{0, "up"}, {10, "rectangle"}, {13, "left arrow"}, {19, "down-right cross"},
                {22, "hour-glass"}, {24, "circle"}, {28, "W"}};
    for (const auto& row : rows)
        EXPECT_STREQ(GestureNames[row.index], row.name);
    for (const char* name : GestureNames)
        for (const char* c = name; *c != '\0'; ++c)
            EXPECT_TRUE(*c >= 0x20 && *c < 0x7f) << name;
}

TEST(GestureTables, TheWinnerIsTheFirstOfTheHighestOutputs)
{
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
    std::vector<float> outputs(kClassCount, 0.5f);
    outputs[kClassCount - 1] = 0.75f;
    EXPECT_EQ(WinningClass(outputs), kClassCount - 1); // every output is looked at
}

TEST(GestureTables, EveryAngleIsInZeroTo360)
{
    for (const auto& row : GestureTemplates)
        for (float angle : row) {
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 360.0f);
        }
}

} // namespace
} // namespace tarlo
