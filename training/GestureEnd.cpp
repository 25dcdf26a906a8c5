/*
 * Splits strokes into gestures with two independent tests that keep no state: one measures
 * distance when a new stroke starts, the other compares shapes when a stroke ends. Neither reads
 * the rule's timeoutMs.
 */
#include "training/GestureEnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarlo {

bool IsFarPress(const CGestureNetwork& network, const CStrokesView& soFar, CPoint press, const CGestureEndRule& rule)
{
    if (soFar.points.empty())
        return false;
    double left = soFar.points[0].x, right = left, top = soFar.points[0].y, bottom = top;
    for (const CPoint& p : soFar.points) {
        left = std::min(left, double(p.x)), right = std::max(right, double(p.x));
        top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
    }
    // 0 while the press is level with the box, so a press inside it is at distance 0.
    const double dx = std::max({left - press.x, 0.0, press.x - right});
    const double dy = std::max({top - press.y, 0.0, press.y - bottom});
    const double side = std::max({right - left, bottom - top, network.TypicalGestureSize()});
    // Passing the largest limit passes them all: a 100 by 40 box with typical size 80 gives
    // max(150, 30) = 150 pixels by default.
    const double reach = std::max(rule.farShare * side, double(rule.farMinimum));
    return std::hypot(dx, dy) > reach;
}

bool EndsAtRelease(const CGestureNetwork& network, const CStrokesView& soFar, const CGestureEndRule& rule)
{
    if (!network.HasMultistrokeGestures() || soFar.Count() >= kMaxGestureStrokes)
        return true;
    const CStrokeSetShape shape = StrokeSetShapeOf(soFar);
    std::vector<double> nearest;
    network.StrokeSets().Nearest(shape, network.OutputCount(), nearest);
    // With no distances, infinity fails the bound below, so the gesture stays open.
    const double best = nearest.empty() ? INFINITY : *std::min_element(nearest.begin(), nearest.end());
    return best <= rule.completeBound && !network.StrokeSets().Continues(shape, rule.continueBound);
}

} // namespace tarlo
