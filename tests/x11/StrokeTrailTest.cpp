// The trail's shape along one segment: every pixel of the line, drawn width wide, is covered,
// nothing lies far from the line, and runs along it are one rectangle each.
#include "x11/StrokeTrail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tarlo {
namespace {

bool Covered(const std::vector<xcb_rectangle_t>& rectangles, int x, int y)
{
    for (const xcb_rectangle_t& r : rectangles) {
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return true;
    }
    return false;
}

// Distance from pixel (x, y) to the segment from a to b.
double Distance(xcb_point_t a, xcb_point_t b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 == 0.0 ? 0.0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

TEST(StrokeTrail, ASegmentIsCoveredByFewRectanglesCloseToIt)
{
    const struct {
        xcb_point_t a, b;
        int width;
        std::size_t mostRectangles;
        const char* why;
    } rows[] = {
        {{10, 10}, {60, 10}, 3, 1, "a row is one rectangle"},
        {{60, 10}, {10, 10}, 3, 1, "drawn right to left"},
        {{10, 60}, {10, 10}, 3, 1, "a column, upwards"},
        {{5, 5}, {5, 5}, 3, 1, "a point: one square"},
        {{0, 0}, {20, 20}, 3, 21, "a diagonal: one square per pixel"},
        {{100, 100}, {40, 85}, 3, 16, "shallow, leftwards and up"},
        {{-20, -30}, {-12, 30}, 4, 9, "steep, at negative coordinates, even width"},
        {{0, 0}, {7, 3}, 1, 4, "one pixel wide"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<xcb_rectangle_t> rectangles;
        SegmentRectangles(row.a, row.b, row.width, rectangles);
        EXPECT_LE(rectangles.size(), row.mostRectangles);
        // The line at each whole pixel of its longer axis: a rasteriser draws the pixel nearest to
        // it there, so that pixel, and those a margin across the line's width away, must be
        // covered (a margin of 0.5 pixel at width 3).
        const double margin = std::max(0.0, (row.width - 1) / 2.0 - 0.5);
        const int steps = std::max(std::abs(row.b.x - row.a.x), std::abs(row.b.y - row.a.y));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            const double fx = row.a.x + t * (row.b.x - row.a.x), fy = row.a.y + t * (row.b.y - row.a.y);
            for (const double ox : {-margin, 0.0, margin}) {
                for (const double oy : {-margin, 0.0, margin}) {
                    const double x = fx + ox, y = fy + oy;
                    if (std::abs(x - std::floor(x) - 0.5) < 1e-6 || std::abs(y - std::floor(y) - 0.5) < 1e-6)
                        continue; // on the edge between two pixels
                    const int px = static_cast<int>(std::floor(x + 0.5)), py = static_cast<int>(std::floor(y + 0.5));
                    ASSERT_TRUE(Covered(rectangles, px, py)) << "pixel " << px << "," << py << " at t = " << t;
                }
            }
        }
        for (const xcb_rectangle_t& r : rectangles) {
            for (int x = r.x; x < r.x + r.width; ++x)
                for (int y = r.y; y < r.y + r.height; ++y)
                    ASSERT_LE(Distance(row.a, row.b, x, y), row.width + 1.0) << "pixel " << x << "," << y;
        }
    }
}

} // namespace
} // namespace tarlo
