// The angle-to-feature mapping.
#include "gesture/Angles.h"
#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
} // namespace tarlo
