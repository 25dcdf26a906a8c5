/*
 * Turns a gesture into numbers that depend on neither its position nor its size. Each stroke is
 * walked by arc length for its directions, then its box is measured against the box of the whole
 * gesture. Strokes keep their index throughout, even those that yield only zeros.
 */
#include "stroke/StrokeSet.h"

#include <algorithm>
#include <cmath>

namespace tarlo {

namespace {

// The 16 directions of stroke after resampling it to 17 points equally spaced along its path.
void Directions(std::span<const CPoint> stroke, CStrokeShape& shape)
{
    double total = 0.0;
    for (std::size_t i = 1; i < stroke.size(); ++i)
        total += std::hypot(double(stroke[i].x) - stroke[i - 1].x, double(stroke[i].y) - stroke[i - 1].y);
    // This also keeps a one-point stroke from reaching stroke[1] below.
    if (!(total > 0.0))
        return; // a dot: no direction
    std::array<double, kPointCount> x{}, y{};
    std::size_t segment = 1;
    double start = 0.0; // arc length at stroke[segment - 1]
    for (int k = 0; k < kPointCount; ++k) {
        const double at = total * k / kSegmentCount;
        double length = std::hypot(double(stroke[segment].x) - stroke[segment - 1].x,
                                   double(stroke[segment].y) - stroke[segment - 1].y);
        // Since at only grows, the scan resumes where it stopped, and it stays on the last segment
        // if rounding overshoots. For (0,0), (32,0), (32,32), total is 64; k = 10 gives at = 40,
        // past the first 32, so t = 8 / 32 and the sample is (32, 8).
        while (segment + 1 < stroke.size() && start + length < at) {
            start += length;
            ++segment;
            length = std::hypot(double(stroke[segment].x) - stroke[segment - 1].x,
                                double(stroke[segment].y) - stroke[segment - 1].y);
        }
        const CPoint& a = stroke[segment - 1];
        const CPoint& b = stroke[segment];
        // A stroke that opens with a repeated position has length 0 at k = 0, where dividing would
        // give NaN.
        const double t = length > 0.0 ? std::clamp((at - start) / length, 0.0, 1.0) : 0.0;
        x[static_cast<std::size_t>(k)] = a.x + t * (double(b.x) - a.x);
        y[static_cast<std::size_t>(k)] = a.y + t * (double(b.y) - a.y);
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSegmentCount); ++k) {
        const double dx = x[k + 1] - x[k], dy = y[k + 1] - y[k];
        const double norm = std::hypot(dx, dy);
        // Neighbouring samples can coincide where the path doubles back; that direction stays 0.
        if (norm > 0.0) {
            shape.dx[k] = static_cast<float>(dx / norm);
            shape.dy[k] = static_cast<float>(dy / norm);
        }
    }
}

struct CBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

CBox BoxOf(std::span<const CPoint> points)
{
    CBox box{double(points[0].x), double(points[0].y), double(points[0].x), double(points[0].y)};
    for (const CPoint& p : points) {
        box.left = std::min(box.left, double(p.x)), box.right = std::max(box.right, double(p.x));
        box.top = std::min(box.top, double(p.y)), box.bottom = std::max(box.bottom, double(p.y));
    }
    return box;
}

} // namespace

CStrokeSetShape StrokeSetShapeOf(const CStrokesView& gesture)
{
    CStrokeSetShape shape;
    if (gesture.points.empty())
        return shape;
    const CBox whole = BoxOf(gesture.points);
    const double side = std::max(whole.right - whole.left, whole.bottom - whole.top);
    // One scale for both axes keeps the proportions; it is 0 when all points coincide.
    const double scale = side > 0.0 ? 1.0 / side : 0.0;
    const double midX = 0.5 * (whole.left + whole.right), midY = 0.5 * (whole.top + whole.bottom);
    shape.strokes.resize(gesture.Count());
    for (std::size_t i = 0; i < gesture.Count(); ++i) {
        const std::span<const CPoint> stroke = gesture.Stroke(i);
        CStrokeShape& s = shape.strokes[i];
        // BoxOf reads points[0], so it must not get an empty stroke.
        if (stroke.empty())
            continue;
        Directions(stroke, s);
        const CBox box = BoxOf(stroke);
        // In a 200 x 100 gesture, a stroke filling the left half gets cx -0.25, cy 0, width 0.5
        // and height 0.5.
        s.cx = static_cast<float>((0.5 * (box.left + box.right) - midX) * scale);
        s.cy = static_cast<float>((0.5 * (box.top + box.bottom) - midY) * scale);
        s.width = static_cast<float>((box.right - box.left) * scale);
        s.height = static_cast<float>((box.bottom - box.top) * scale);
    }
    return shape;
}

} // namespace tarlo
