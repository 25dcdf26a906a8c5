#include "training/StrokeMatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarlo {

namespace {

struct CXY {
    double x;
    double y;
};

// Equally spaced points along the polyline, the first and the last included, then normalised.
CMatchShape Normalised(const std::vector<CXY>& line)
{
    std::vector<double> arc(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i)
        arc[i] = arc[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    const double total = arc.back();
    std::array<CXY, kMatchPoints> points{};
    std::size_t segment = 1;
    for (int k = 0; k < kMatchPoints; ++k) {
        const double at = total * k / (kMatchPoints - 1);
        while (segment + 1 < line.size() && arc[segment] < at)
            ++segment;
        const double length = arc[segment] - arc[segment - 1];
        const double t = length > 0.0 ? std::clamp((at - arc[segment - 1]) / length, 0.0, 1.0) : 0.0;
        points[static_cast<std::size_t>(k)] = CXY{line[segment - 1].x + t * (line[segment].x - line[segment - 1].x),
                                                  line[segment - 1].y + t * (line[segment].y - line[segment - 1].y)};
    }
    double cx = 0.0, cy = 0.0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const CXY& p : points) {
        cx += p.x, cy += p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    cx /= kMatchPoints, cy /= kMatchPoints;
    const double side = std::max(maxX - minX, maxY - minY);
    const double scale = side > 0.0 ? 1.0 / side : 0.0;
    CMatchShape shape;
    for (std::size_t k = 0; k < points.size(); ++k) {
        shape.x[k] = static_cast<float>((points[k].x - cx) * scale);
        shape.y[k] = static_cast<float>((points[k].y - cy) * scale);
    }
    return shape;
}

} // namespace

CMatchShape MatchShapeOf(std::span<const CPoint> points)
{
    std::vector<CXY> line;
    line.reserve(points.size());
    for (const CPoint& p : points)
        line.push_back(CXY{static_cast<double>(p.x), static_cast<double>(p.y)});
    if (line.size() < 2)
        line.resize(2, line.empty() ? CXY{0, 0} : line[0]);
    return Normalised(line);
}

CMatchShape MatchShapeOf(std::span<const CPathPoint> path)
{
    std::vector<CXY> line;
    for (const CPathPoint& p : path)
        line.push_back(CXY{p.x, p.y});
    if (line.size() < 2)
        line.resize(2, line.empty() ? CXY{0, 0} : line[0]);
    return Normalised(line);
}

double MatchDistance(const CMatchShape& a, const CMatchShape& b)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); ++k)
        sum += std::hypot(static_cast<double>(a.x[k]) - b.x[k], static_cast<double>(a.y[k]) - b.y[k]);
    return sum / kMatchPoints;
}

} // namespace tarlo
