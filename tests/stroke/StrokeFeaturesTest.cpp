// Stroke resampling and the feature vector: the worked strokes, exact float bits, ties, the fixed
// reduction bound, and coordinates at the ends of the 32-bit range.
#include "stroke/StrokeFeatures.h"

#include "gesture/GestureConstants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tarlo {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Features {
    bool accepted = false;
    CPointArray points; // the first nPoints entries
    std::vector<float> cosines;
    std::vector<float> sines;
    std::vector<float> input;
};

// Runs one extraction and gathers all it writes. The stroke is taken by value because the call
// resamples it in place. Here the array starts exactly as long as the stroke, so its size and
// nPoints must remain equal through every insertion and removal.
Features Extract(CPointArray points, std::uint16_t target = kPointCount)
{
    Features result;
    auto nPoints = static_cast<std::int32_t>(points.size());
    // A stroke of target points has target - 1 segments, 16 for 17 points. No cosine or sine can
    // be -7, so a slot left unwritten shows up in the comparison.
    std::vector<float> segCos(target - 1u, -7.0f);
    std::vector<float> segSin(target - 1u, -7.0f);
    result.accepted = ExtractFeatures(points, nPoints, target, segCos, segSin, result.input);
    EXPECT_EQ(points.size(), static_cast<std::size_t>(nPoints)) << "the array grows or shrinks with the points";
    result.points.assign(points.begin(), points.begin() + nPoints);
    result.cosines = segCos;
    result.sines = segSin;
    return result;
}

// Two points give text such as "(0,0)(6,0)", so a failed comparison shows both strokes as readable
// coordinates.
std::string Describe(const CPointArray& points)
{
    std::ostringstream text;
    for (const CPoint& p : points)
        text << '(' << p.x << ',' << p.y << ')';
    return text.str();
}

CPointArray OnXAxis(const std::vector<std::int32_t>& xs)
{
    CPointArray points;
    for (std::int32_t x : xs)
        points.push_back({x, 0});
    return points;
}

// Points start, start + step, ..., count of them.
CPointArray Line(CPoint start, CPoint step, int count)
{
    CPointArray points;
    for (int i = 0; i < count; ++i)
        points.push_back({start.x + i * step.x, start.y + i * step.y});
    return points;
}

std::vector<float> Repeat(float value, int count) { return std::vector<float>(count, value); }

template <class T>
std::vector<T> Concat(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Below the target count, a step inserts the midpoint of the longest segment; above it, a step
// replaces both ends of the shortest segment by their midpoint. Each step changes the count by
// one, and ties go to the earliest segment.
TEST(StrokeFeatures, ResamplesTheWorkedStrokes)
{
    struct Case {
        const char* why;
        CPointArray stroke;
        int target;
        CPointArray expected;
    };
    // Both strokes have 18 points, one too many, so exactly one merge happens. The search for the
    // shortest segment starts from a length of 1000 at segment 0, and only a strictly shorter
    // segment displaces that. In longSteps none does, so 0 and 1500 become 750 although later
    // segments are shorter than the first.
    std::vector<std::int32_t> longSteps = {0, 1500, 2700};
    std::vector<std::int32_t> shortFourth = {0, 1500, 2700};
    for (std::int32_t x = 3800; x <= 17800; x += 1000) {
        longSteps.push_back(x);
        // Moving every point after 3800 left by one makes only the fourth segment 999 long; those
        // behind it stay at 1000.
        shortFourth.push_back(x == 3800 ? x : x - 1);
    }
    // The points 3800 and 4799 merge into 8599 / 2 = 4299, with the half dropped.
    CPointArray shortFourthExpected = OnXAxis({0, 1500, 2700, 4299});
    for (std::int32_t x = 5799; x <= 17799; x += 1000)
        shortFourthExpected.push_back({x, 0});
    CPointArray longStepsExpected = OnXAxis({750, 2700});
    for (std::int32_t x = 3800; x <= 17800; x += 1000)
        longStepsExpected.push_back({x, 0});
    // Holds a coincident pair and several very short segments, which a merge would pick first; at
    // exactly the target count neither merging nor splitting may run.
    const CPointArray seventeen = {{0, 0},  {5, 1},   {9, -4}, {9, -4}, {20, 3},      {-6, 7}, {0, 0}, {1, 1}, {2, 2},
                                   {40, 2}, {40, 50}, {3, 50}, {3, 49}, {-100, -100}, {7, 7},  {8, 9}, {8, 10}};
    // The forty-point case needs 23 merges. The first 20 join neighbours in pairs, 0 and 10 into
    // 5, 20 and 30 into 25, up to 385, leaving 20 points spaced 20 apart. The last three start
    // again at the front: 5 and 25 give 15, 45 and 65 give 55, 85 and 105 give 95, and the rest
    // from 125 on stay.
    const std::vector<Case> cases = {
        {"two points: the longest segment is split until 17, midpoints truncated", OnXAxis({0, 100}), kPointCount,
         OnXAxis({0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100})},
        {"a one-pixel stroke: every later split is of a zero-length segment, so segment 0", OnXAxis({0, 1}),
         kPointCount, Concat(CPointArray(16, CPoint{0, 0}), CPointArray{{1, 0}})},
        {"a negative midpoint truncates toward zero: (-3 + 0) / 2 is -1, not -2", OnXAxis({-3, 0}), 3,
         OnXAxis({-3, -1, 0})},
        {"forty equal segments: the earliest is merged first, and midpoints merge again",
         Line({50, 0}, {0, 10}, 40),
         kPointCount,
         {{50, 15},
          {50, 55},
          {50, 95},
          {50, 125},
          {50, 145},
          {50, 165},
          {50, 185},
          {50, 205},
          {50, 225},
          {50, 245},
          {50, 265},
          {50, 285},
          {50, 305},
          {50, 325},
          {50, 345},
          {50, 365},
          {50, 385}}},
        {"no segment shorter than the fixed bound 1000: segment 0 is merged", OnXAxis(longSteps), kPointCount,
         longStepsExpected},
        {"one segment of 999 is shorter than the bound: it is merged", OnXAxis(shortFourth), kPointCount,
         shortFourthExpected},
        {"exactly 17 points stay as they are", seventeen, kPointCount, seventeen},
        {"the sum of the two ends of the 32-bit range is -1, halved toward zero to 0", OnXAxis({kMin, kMax}), 3,
         OnXAxis({kMin, 0, kMax})},
        {"the diagonal across the whole range (squared length near 2^65) is the longest segment",
         {{kMin, kMin}, {kMax, kMax}, {kMax, kMin}},
         4,
         {{kMin, kMin}, {0, 0}, {kMax, kMax}, {kMax, kMin}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Features f = Extract(c.stroke, static_cast<std::uint16_t>(c.target));
        ASSERT_TRUE(f.accepted);
        EXPECT_EQ(Describe(f.points), Describe(c.expected));
    }
}

// The angle is measured from straight down, with y growing downwards: the cosine is dy / length
// and the sine takes the sign of dx. Rightward is therefore 0 and 1, and a segment of dx -3, dy 4
// gives about 0.8 and -0.6.
TEST(StrokeFeatures, FeaturesAreSixteenCosinesThenSixteenSines)
{
    struct Case {
        const char* why;
        CPointArray stroke;
        std::vector<float> cosines;
        std::vector<float> sines;
    };
    // 3-4-5 segments: the cosine is the float nearest 0.8, the sine is derived from it and lands one
    // float step below the float nearest 0.6.
    const float cos34 = std::bit_cast<float>(0x3f4ccccdu);    // 0.800000011920929
    // 1 - 0.800000012 squared is about 0.359999981, whose root 0.599999984 lies nearer to this
    // float than to the next one up, 0.600000024.
    const float sin34 = std::bit_cast<float>(0x3f199999u);    // 0.599999964237213
    const float diagonal = std::bit_cast<float>(0x3f3504f3u); // 1/sqrt(2) as a float
    // Takes the same route as the 3-4-5 sine: from the already rounded cosine, in double, narrowed
    // to float only at the end. Computing in float throughout could change the last bit.
    const float diagonalSine = static_cast<float>(std::sqrt(1.0 - double(diagonal) * double(diagonal)));
    const std::vector<Case> cases = {
        {"rightward: cosine 0, sine 1", OnXAxis({0, 100}), Repeat(0.0f, 16), Repeat(1.0f, 16)},
        {"fifteen coincident pairs read as downward, then one rightward segment", OnXAxis({0, 1}),
         Concat(Repeat(1.0f, 15), Repeat(0.0f, 1)), Concat(Repeat(0.0f, 15), Repeat(1.0f, 1))},
        {"upward: cosine -1 and a sine of +0", {{0, 0}, {0, -30}}, Repeat(-1.0f, 16), Repeat(0.0f, 16)},
        {"dx 3, dy 4", Line({0, 0}, {3, 4}, 17), Repeat(cos34, 16), Repeat(sin34, 16)},
        {"dx -3, dy 4: the sine is negated", Line({0, 0}, {-3, 4}, 17), Repeat(cos34, 16), Repeat(-sin34, 16)},
        {"across the whole x range: the difference 2^32 - 1 keeps its sign", OnXAxis({kMin, kMax}), Repeat(0.0f, 16),
         Repeat(1.0f, 16)},
        {"right to left across the whole range", OnXAxis({kMax, kMin}), Repeat(0.0f, 16), Repeat(-1.0f, 16)},
        {"down the whole y range", {{5, kMin}, {5, kMax}}, Repeat(1.0f, 16), Repeat(0.0f, 16)},
        {"the full diagonal, squared length beyond 64 bits",
         {{kMin, kMin}, {kMax, kMax}},
         Repeat(diagonal, 16),
         Repeat(diagonalSine, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Features f = Extract(c.stroke);
        ASSERT_TRUE(f.accepted);
        ASSERT_EQ(f.points.size(), 17u);
        for (int j = 0; j < kSegmentCount; ++j) {
            // Bit patterns, so that -0.0 and one-ulp differences count.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f.cosines[j]), std::bit_cast<std::uint32_t>(c.cosines[j]))
                << "cosine " << j << ": " << f.cosines[j];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f.sines[j]), std::bit_cast<std::uint32_t>(c.sines[j]))
                << "sine " << j << ": " << f.sines[j];
        }
        // The network input is the two arrays joined: cosines at 0 to 15, sines at 16 to 31.
        // Weights trained on one order are useless with another.
        EXPECT_EQ(f.input, Concat(f.cosines, f.sines));
    }
}

TEST(StrokeFeatures, FewerThanTwoPointsChangeNothing)
{
    for (std::int32_t count : {0, 1}) {
        SCOPED_TRACE(count);
        // The buffer holds 1000 entries in both cases, so the refusal must come from nPoints and
        // not from the size of the array.
        const CPointArray before(1000, CPoint{3, 4});
        CPointArray points = before;
        std::int32_t nPoints = count;
        // Each output starts with a value of its own, and input with 7 entries instead of 32, so
        // any clearing, resizing or writing before the refusal would be seen.
        std::vector<float> segCos(16, 0.25f), segSin(16, 0.5f), input(7, 0.75f);
        EXPECT_FALSE(ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input));
        EXPECT_EQ(nPoints, count);
        EXPECT_EQ(points, before);
        EXPECT_EQ(segCos, Repeat(0.25f, 16));
        EXPECT_EQ(segSin, Repeat(0.5f, 16));
        EXPECT_EQ(input, Repeat(0.75f, 7));
    }
}

TEST(StrokeFeatures, OnlyTheStoredPointsCountInALargerBuffer)
{
    // The view's buffer has 1000 entries; those from nPoints on carry no meaning. Here they hold
    // copies of the last point, which would be zero-length segments if they were looked at.
    CPointArray points(1000, CPoint{30, 0});
    points[0] = {0, 0};
    points[1] = {30, 0};
    std::int32_t nPoints = 2;
    std::vector<float> segCos(16), segSin(16), input(32, 9.0f);
    ASSERT_TRUE(ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input));
    EXPECT_EQ(nPoints, 17);
    // Going from 2 to 17 points takes 15 insertions, and 1000 + 15 = 1015. The unused tail moves
    // back with each one.
    EXPECT_EQ(points.size(), 1015u) << "each inserted point grows the array by one";
    EXPECT_EQ(input, Concat(Repeat(0.0f, 16), Repeat(1.0f, 16)));

    CPointArray merging(1000, CPoint{30, 0});
    merging[0] = {0, 0};
    merging[1] = {10, 0};
    merging[2] = {12, 0};
    merging[3] = {30, 0};
    std::int32_t nMerging = 4;
    // The stored segments are 10, 2 and 18 long, so 10 and 12 merge into 11. If nMerging were
    // ignored, a zero-length segment in the tail would be chosen instead.
    MergeShortestSegment(merging, nMerging);
    EXPECT_EQ(nMerging, 3);
    EXPECT_EQ(merging.size(), 999u);
    EXPECT_EQ(Describe(CPointArray(merging.begin(), merging.begin() + 3)), "(0,0)(11,0)(30,0)");
}

// A deterministic wobbly stroke of `count` points: a spiral with jitter, so that segment lengths
// vary and ties occur; scaled up, segments fall on both sides of the 1000-pixel bound.
CPointArray Wobbly(int count, std::uint32_t seed, double scale = 1.0)
{
    CPointArray points;
    std::uint32_t state = seed;
    // Gives a jitter from -3 to 3: the remainder by 7 is 0 to 6, less 3. Unsigned arithmetic wraps
    // by definition, so a seed yields the same strokes everywhere. The upper bits are used because
    // the low bits of such a generator repeat after a few steps.
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % 7) - 3;
    };
    for (int i = 0; i < count; ++i) {
        const double angle = i * 0.02;
        // Neighbouring points lie roughly 0.02 * radius apart. At scale 250 that is about 200
        // pixels at i = 0 and about 1700 at i = 998, which is how the longest stroke crosses the
        // bound of 1000.
        const double radius = scale * (40.0 + i * 0.3);
        // The braces matter: list elements are evaluated left to right, so x draws its jitter
        // before y. Function arguments have no such fixed order, and strokes could then differ
        // between compilers.
        points.push_back({static_cast<std::int32_t>(std::lround(radius * std::sin(angle))) + next(),
                          static_cast<std::int32_t>(std::lround(radius * std::cos(angle))) + next()});
    }
    return points;
}

// The reference for the reduction: single merge passes, each rescanning the whole stroke, until
// 17 points are left.
CPointArray MergedOneByOne(CPointArray stroke)
{
    // The caller gets no count back and needs none: n starts as the array's size and each merge
    // removes one entry, so the returned array holds exactly the points that are left.
    auto n = static_cast<std::int32_t>(stroke.size());
    while (n > kPointCount)
        MergeShortestSegment(stroke, n);
    return stroke;
}

TEST(StrokeFeatures, ReductionMatchesOneMergePassAtATime)
{
    // The reduction keeps its segment lengths in a tree between passes; it must land exactly where
    // repeated single passes (the view's bounded buffer uses them) land.
    for (int count : {18, 60, 129, 999}) {
        // The counts range from a single merge for 18 points to 982 merges for 999, where one
        // wrong choice early on would carry through all later passes.
        for (std::uint32_t seed : {1u, 2u}) {
            for (double scale : {1.0, 250.0}) {
                SCOPED_TRACE(testing::Message() << "count " << count << " seed " << seed << " scale " << scale);
                const CPointArray stroke = Wobbly(count, seed, scale);
                const Features f = Extract(stroke);
                ASSERT_TRUE(f.accepted);
                EXPECT_EQ(Describe(f.points), Describe(MergedOneByOne(stroke)));
                // Comparing points says nothing about the directions computed from them. Dividing
                // by the length of a zero-length segment would give NaN, which this catches.
                for (float value : f.input)
                    EXPECT_TRUE(std::isfinite(value));
            }
        }
    }
}

TEST(StrokeFeatures, TheLastSegmentCanBeMergedAtEverySize)
{
    // A stroke whose shortest segment is its last one, also when the segment count is a power of
    // two (33, 65, 129 ... points), where the tree has no spare leaf beyond the last segment.
    for (int count : {18, 33, 34, 65, 129, 257, 513}) {
        SCOPED_TRACE(count);
        // The line's segments are 10 long and the one added behind them is 1, so the first merge
        // must take the last segment. With 18 points, 160 and 161 become 321 / 2 = 160 and the
        // work is done. The count of 34 gives 33 segments, one above a power of two.
        CPointArray stroke = Line({0, 0}, {10, 0}, count - 1);
        stroke.push_back({stroke.back().x + 1, 0});
        const Features f = Extract(stroke);
        ASSERT_TRUE(f.accepted);
        EXPECT_EQ(Describe(f.points), Describe(MergedOneByOne(stroke)));
    }
}

TEST(StrokeFeatures, A999PointStrokeKeepsItsShape)
{
    // Down 500 pixels, then right 498: the resampled stroke starts near the start going down,
    // and ends near the end going right.
    CPointArray stroke = Line({0, 0}, {0, 1}, 501);
    for (int i = 1; i <= 498; ++i)
        stroke.push_back({i, 500});
    ASSERT_EQ(stroke.size(), 999u);
    const Features f = Extract(stroke);
    ASSERT_TRUE(f.accepted);
    ASSERT_EQ(f.points.size(), 17u);
    // The corner lies far from both ends, so the first and last segments are still exactly
    // vertical and horizontal, and exact floats can be expected.
    EXPECT_EQ(f.cosines.front(), 1.0f);
    EXPECT_EQ(f.sines.front(), 0.0f);
    EXPECT_EQ(f.cosines.back(), 0.0f);
    EXPECT_EQ(f.sines.back(), 1.0f);
    // Averaging an end point with its neighbour pulls it inwards, so along the stroke only a bound
    // can be checked. Across it the value is exact: points that all have x = 0 average to 0, and
    // those with y = 500 to 500.
    EXPECT_EQ(f.points.front().x, 0);
    EXPECT_LT(f.points.front().y, 50);
    EXPECT_GT(f.points.back().x, 450);
    EXPECT_EQ(f.points.back().y, 500);
}

} // namespace
} // namespace tarlo
