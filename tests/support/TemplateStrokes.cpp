/*
 * Walks a template row's directions from the origin in floating point, then shifts and rounds the
 * whole path once, so rounding errors do not add up along the stroke; StrokeLine turns such points
 * into text.
 */
#include "tests/support/TemplateStrokes.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"

#include <algorithm>
#include <cmath>

namespace tarlo::test {

std::vector<CPoint> TemplateStroke(int c, CPoint centre, double length, int steps)
{
    const double kDegree = 3.1415926535 / 180.0;
    struct CPointF {
        double x, y;
    };
    std::vector<CPointF> path{{0.0, 0.0}};
    for (int j = 0; j < kSegmentCount; ++j) {
        const double angle = GestureTemplates[c][j] * kDegree;
        // A copy, since push_back may reallocate path and leave a reference dangling.
        const CPointF start = path.back();
        for (int s = 1; s <= steps; ++s) {
            // With length 12 and steps 4 this is 3, 6, 9, 12; at 90 degrees x grows by that much
            // while y stays.
            const double walked = length * s / steps;
            path.push_back({start.x + std::sin(angle) * walked, start.y + std::cos(angle) * walked});
        }
    }
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const CPointF& p : path) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double shiftX = centre.x - (minX + maxX) / 2, shiftY = centre.y - (minY + maxY) / 2;
    std::vector<CPoint> points;
    points.reserve(path.size());
    for (const CPointF& p : path)
        points.push_back(CPoint{static_cast<std::int32_t>(std::round(p.x + shiftX)),
                                static_cast<std::int32_t>(std::round(p.y + shiftY))});
    return points;
}

std::string StrokeLine(const std::vector<CPoint>& points)
{
    std::string line;
    for (const CPoint& p : points) {
        // The separator goes before each point but the first, so no space trails.
        if (!line.empty())
            line += ' ';
        line += std::to_string(p.x) + ',' + std::to_string(p.y);
    }
    return line;
}

} // namespace tarlo::test
