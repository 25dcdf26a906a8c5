// The bounded stroke store: a stroke of up to 1000 points is kept as drawn, and a longer one is
// worn down exactly as rescanning every segment before each further point would wear it down,
// whatever the points (ties, zero-length segments, segments on both sides of the bound, the
// ends of the 32-bit range), also when one store is reused for stroke after stroke.
#include "stroke/StrokeStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace tarlo {
namespace {

// The rule written out: a full buffer has its shortest segment merged by a full rescan before
// the next point is appended.
struct CRescanningStore {
    void Add(CPoint point)
    {
        if (nPoints >= kStrokeCapacity)
            MergeShortestSegment(points, nPoints);
        points.resize(static_cast<std::size_t>(nPoints));
        points.push_back(point);
        ++nPoints;
    }
    CPointArray points;
    std::int32_t nPoints = 0;
};

CPointArray Stored(const CStrokeStore& store)
{
    CPointArray points;
    std::int32_t nPoints = -1;
    store.CopyTo(points, nPoints);
    EXPECT_EQ(nPoints, store.Count());
    EXPECT_EQ(points.size(), static_cast<std::size_t>(nPoints));
    return points;
}

std::string Describe(const CPointArray& points)
{
    std::ostringstream text;
    for (const CPoint& p : points)
        text << '(' << p.x << ',' << p.y << ')';
    return text.str();
}

// A random stroke of `count` points: mostly a hand's small steps (zero-length ones included, as
// tarlo-cli takes repeated points), some long ones near and beyond the 1000-pixel bound, and now
// and then a jump to the ends of the 32-bit range. With smallShare 0 nearly every segment is at
// least 1000 long, so that often none beats the bound and the first segment is merged.
CPointArray RandomStroke(int count, std::uint32_t seed, int smallShare = 85)
{
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> large(-1500, 1500);
    CPointArray points;
    std::int64_t x = 0;
    std::int64_t y = 0;
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    for (int i = 0; i < count; ++i) {
        const int k = kind(engine);
        if (k < smallShare) {
            x += small(engine);
            y += small(engine);
        } else if (k < 99) {
            const int dx = large(engine);
            x += smallShare == 0 && dx > -1000 && dx < 1000 ? dx + (dx < 0 ? -1000 : 1000) : dx;
            y += large(engine) / 3;
        } else {
            x = (engine() & 1) != 0 ? std::numeric_limits<std::int32_t>::max()
                                    : std::numeric_limits<std::int32_t>::min();
        }
        x = clamp(x);
        y = clamp(y);
        points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return points;
}

TEST(StrokeStore, StrokesUpToTheCapacityAreKeptAsDrawn)
{
    for (int count : {0, 1, 2, 999, kStrokeCapacity}) {
        SCOPED_TRACE(count);
        const CPointArray stroke = RandomStroke(count, 7);
        CStrokeStore store;
        for (const CPoint& p : stroke)
            store.Add(p);
        EXPECT_EQ(Describe(Stored(store)), Describe(stroke));
    }
}

TEST(StrokeStore, LongStrokesMatchRescanningEverySegment)
{
    // Compared after every point through the first merges, then every 97 points, then at the end.
    struct Case {
        int count;
        std::uint32_t seed;
        int smallShare;
    };
    for (const Case c : {Case{1001, 1, 85}, Case{1002, 2, 85}, Case{2500, 3, 85}, Case{6000, 4, 85}, Case{20000, 5, 85},
                         Case{3000, 6, 0}, Case{3000, 7, 30}}) {
        SCOPED_TRACE(testing::Message() << c.count << " points, seed " << c.seed << ", small steps " << c.smallShare);
        const CPointArray stroke = RandomStroke(c.count, c.seed, c.smallShare);
        CStrokeStore store;
        CRescanningStore reference;
        for (int i = 0; i < c.count; ++i) {
            store.Add(stroke[static_cast<std::size_t>(i)]);
            reference.Add(stroke[static_cast<std::size_t>(i)]);
            if (i < 1100 ? i >= 995 : (i % 97 == 0 || i + 1 == c.count)) {
                ASSERT_EQ(Describe(Stored(store)), Describe(reference.points)) << "after point " << i;
            }
        }
    }
}

TEST(StrokeStore, OrdersStartingAgainChangeNothing)
{
    // Each segment's key carries an order that grows along the stroke; after 2^34 points the
    // orders are given again from 0. Here that happens every 1500 points.
    const CPointArray stroke = RandomStroke(8000, 21);
    CStrokeStore store(1500);
    CRescanningStore reference;
    for (std::size_t i = 0; i < stroke.size(); ++i) {
        store.Add(stroke[i]);
        reference.Add(stroke[i]);
        if (i % 499 == 0 || i + 1 == stroke.size()) {
            ASSERT_EQ(Describe(Stored(store)), Describe(reference.points)) << "after point " << i;
        }
    }
}

TEST(StrokeStore, AReusedStoreStartsEachStrokeAfresh)
{
    // The view and tarlo-cli keep one store for every stroke: a long stroke, a short one, and a
    // long one again give what fresh stores give.
    CStrokeStore reused;
    for (const auto& [count, seed] : {std::pair{3000, 11u}, std::pair{40, 12u}, std::pair{1700, 13u}}) {
        SCOPED_TRACE(count);
        const CPointArray stroke = RandomStroke(count, seed);
        CStrokeStore fresh;
        CRescanningStore reference;
        reused.Clear();
        for (const CPoint& p : stroke) {
            reused.Add(p);
            fresh.Add(p);
            reference.Add(p);
        }
        EXPECT_EQ(Describe(Stored(reused)), Describe(reference.points));
        EXPECT_EQ(Describe(Stored(fresh)), Describe(reference.points));
    }
}

TEST(StrokeStore, CopyToFillsTheFrontOfALargerBuffer)
{
    // The view's buffer keeps its 1000 entries; only the first Count() are the stroke.
    CStrokeStore store;
    store.Add({1, 2});
    store.Add({3, 4});
    CPointArray buffer(kStrokeCapacity, CPoint{9, 9});
    std::int32_t nPoints = 0;
    store.CopyTo(buffer, nPoints);
    EXPECT_EQ(nPoints, 2);
    ASSERT_EQ(buffer.size(), static_cast<std::size_t>(kStrokeCapacity));
    EXPECT_EQ(buffer[0], (CPoint{1, 2}));
    EXPECT_EQ(buffer[1], (CPoint{3, 4}));
    EXPECT_EQ(buffer[2], (CPoint{9, 9}));
}

} // namespace
} // namespace tarlo
