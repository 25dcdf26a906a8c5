#include "service/GestureInfo.h"

#include <gtest/gtest.h>

namespace tarlo {
namespace {

TEST(StrokeBox, HoldsEveryPositionBothEndsIncluded)
{
    CStrokeBox box;
    EXPECT_EQ(box.Width(), 0);
    box.Add({5, 7});
    EXPECT_EQ(box.Left(), 5);
    EXPECT_EQ(box.Top(), 7);
    EXPECT_EQ(box.Width(), 1); // a single position is one pixel
    EXPECT_EQ(box.Height(), 1);
    box.Add({-30, 40});
    box.Add({12, -3});
    box.Add({0, 0});
    EXPECT_EQ(box.Left(), -30);
    EXPECT_EQ(box.Top(), -3);
    EXPECT_EQ(box.Width(), 43);
    EXPECT_EQ(box.Height(), 44);
    EXPECT_EQ(box.Count(), 4);
    box.Clear();
    box.Add({1, 1});
    EXPECT_EQ(box.Left(), 1); // nothing of the last stroke is kept
    EXPECT_EQ(box.Width(), 1);
}

TEST(StrokeBox, TheWholeIntegerRangeFits)
{
    CStrokeBox box;
    box.Add({INT32_MIN, INT32_MIN});
    box.Add({INT32_MAX, INT32_MAX});
    EXPECT_EQ(box.Width(), std::int64_t{1} << 32);
}

TEST(GestureInfoText, AllFieldsInOrderTheNameLast)
{
    CGestureInfo info;
    info.id = 12;
    info.score = 0.93449f;
    info.x = -20;
    info.y = 130;
    info.width = 301;
    info.height = 45;
    info.pressMs = 1798000000123;
    info.releaseMs = 1798000000987;
    info.points = 2500;
    info.name = "down-left cross";
    EXPECT_EQ(GestureInfoText("Tarlo", info),
              "Tarlo GestureInfo id=12 score=0.934 x=-20 y=130 w=301 h=45 "
              "t0=1798000000123 t1=1798000000987 points=2500 strokes=1 name=down-left cross");
}

} // namespace
} // namespace tarlo
