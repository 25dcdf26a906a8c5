// The second opinion on a stroke: its shape, as kMatchPoints points equally spaced along its
// path, moved to centre on its centroid and scaled so that the larger side of its bounding box
// is 1, compared point by point with the shapes of taught strokes. It sees what the 16
// directions do not: where the pen is, not only where it heads. Qt-free.
#pragma once

#include "gesture/GestureTables.h"
#include "gesture/Point.h"

#include <array>
#include <span>

namespace tarlo {

inline constexpr int kMatchPoints = 32;

// A stroke's normalised shape; x and y in units of its larger side, centroid at (0, 0).
// `closed`: its ends lie closer than kClosedEnds to each other, so that it may start anywhere
// round its loop. dx, dy: the unit direction from each point to the next (the last entry 0).
struct CMatchShape {
    std::array<float, kMatchPoints> x{};
    std::array<float, kMatchPoints> y{};
    std::array<float, kMatchPoints> dx{};
    std::array<float, kMatchPoints> dy{};
    bool closed = false;
};

// The largest distance between a closed shape's ends, in units of its larger side.
inline constexpr float kClosedEnds = 0.45f;

// The shape of a stroke of at least 2 points (a stroke without length gives kMatchPoints
// copies of (0, 0)).
CMatchShape MatchShapeOf(std::span<const CPoint> points);
// The shape of a template path (gesture/GestureTables.h), for a built-in gesture nobody taught.
CMatchShape MatchShapeOf(std::span<const CPathPoint> path);

// The mean distance between corresponding points of two shapes, in units of the larger side:
// 0 for the same shape, about 0.5 for unrelated ones.
double MatchDistance(const CMatchShape& a, const CMatchShape& b);
// The same, but when both shapes are closed, the least of it over every start point of a round
// its loop (its kMatchPoints - 1 distinct points shifted cyclically, in the direction drawn): a
// circle started further round than the one taught is still that circle.
// With turnWeight > 0, each start point's distance adds turnWeight times TurnDistance there.
double LoopDistance(const CMatchShape& a, const CMatchShape& b, double turnWeight = 0.0);

// A shape made ready to be compared with many others by LoopDistance: its loop's points and steps
// twice over, so that each start point's are a window of them.
struct CMatchLoop {
    explicit CMatchLoop(const CMatchShape& shape);
    const CMatchShape& shape;
    std::array<float, 2 * kMatchPoints> x{}, y{}, dx{}, dy{};
};
double LoopDistance(const CMatchLoop& a, const CMatchShape& b, double turnWeight = 0.0);
// How far apart the two shapes' directions lie, step by step: the mean of (1 - cos) / 2 of the
// angle between corresponding steps, 0 for the same directions, 1 for opposite ones.
double TurnDistance(const CMatchShape& a, const CMatchShape& b);

} // namespace tarlo
