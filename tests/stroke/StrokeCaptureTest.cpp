// The capture of a stroke being drawn: what a press, moves and a release store, and the box of
// every position.
#include "stroke/StrokeCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarlo {
namespace {

TEST(StrokeBox, HoldsEveryPositionBothEndsIncluded)
{
    CStrokeBox box;
    // An empty box has width 0, a case apart from the inclusive right - left + 1 that holds once a
    // position is in.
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
    // x runs from -30 to 12, so 12 + 30 + 1 = 43; y runs from -3 to 40, so 44.
    EXPECT_EQ(box.Width(), 43);
    EXPECT_EQ(box.Height(), 44);
    // {0, 0} lies inside the box and moves no edge, yet it counts.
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
    // INT32_MAX - INT32_MIN + 1 is 2^32, which overflows 32 bits, so the width has to be computed
    // in 64.
    EXPECT_EQ(box.Width(), std::int64_t{1} << 32);
}

TEST(StrokeCapture, StoresEachNewPositionFromThePressToTheRelease)
{
    CStrokeCapture capture;
    EXPECT_FALSE(capture.Add({1, 1})) << "no stroke before a press";
    EXPECT_TRUE(capture.End().empty()) << "a release without a press hands over nothing";
    capture.Begin({10, 10});
    EXPECT_TRUE(capture.Drawing());
    EXPECT_TRUE(capture.Add({20, 10}));
    // Only the last position is compared: {10, 10} is stored again below because {20, 10} came
    // between.
    EXPECT_FALSE(capture.Add({20, 10})) << "the same position again is none";
    EXPECT_TRUE(capture.Add({10, 10})) << "an earlier position is a new one";
    EXPECT_EQ(capture.Count(), 3);
    EXPECT_EQ(capture.Last(), (CPoint{10, 10}));
    const std::span<const CPoint> stroke = capture.End();
    EXPECT_FALSE(capture.Drawing());
    EXPECT_EQ(std::vector<CPoint>(stroke.begin(), stroke.end()), (std::vector<CPoint>{{10, 10}, {20, 10}, {10, 10}}));
    // The box outlives End() and can be read until the next Begin(): x from 10 to 20 gives 11.
    EXPECT_EQ(capture.Box().Width(), 11);
    EXPECT_EQ(capture.Box().Count(), 3);
    EXPECT_FALSE(capture.Add({30, 30})) << "after the release, moves store nothing";
    EXPECT_TRUE(capture.End().empty());
    capture.Begin({0, 0});
    EXPECT_EQ(capture.Box().Count(), 1) << "a press starts a new box";
}

TEST(StrokeCapture, ALongStrokeKeepsThePositionsTheStoreHoldsAndTheBoxOfAll)
{
    CStrokeCapture capture;
    capture.Begin({0, 0});
    // x grows at each step, so no position repeats the last; with the press that makes 3 *
    // kStrokeCapacity positions, x from 0 to 3 * kStrokeCapacity - 1.
    for (int i = 1; i < 3 * kStrokeCapacity; ++i)
        capture.Add({i, i % 7});
    EXPECT_EQ(capture.Count(), kStrokeCapacity);
    EXPECT_EQ(capture.End().size(), static_cast<std::size_t>(kStrokeCapacity));
    EXPECT_EQ(capture.Box().Count(), 3 * kStrokeCapacity) << "every position counts, those merged away too";
    EXPECT_EQ(capture.Box().Width(), 3 * kStrokeCapacity);
}

} // namespace
} // namespace tarlo
