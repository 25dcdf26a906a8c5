// A gesture of several strokes as the multistroke recogniser sees it: each stroke on its own,
// resampled by arc length to 17 points, its 16 segment directions as unit vectors, and the place
// and size of its box within the gesture's box (in units of the gesture's larger side). The
// order of the strokes is kept but means nothing to the comparison (training/StrokeSetMatcher.h).
// Qt-free.
#pragma once

#include "gesture/GestureConstants.h"
#include "gesture/Strokes.h"

#include <array>
#include <vector>

namespace tarlo {

struct CStrokeShape {
    std::array<float, kSegmentCount> dx{}; // cos and sin of each segment's direction, screen axes;
    std::array<float, kSegmentCount> dy{}; // all 0 for a stroke without length (a dot)
    float cx = 0, cy = 0;                  // the centre of its box, from the gesture box's centre
    float width = 0, height = 0;           // its box
};

struct CStrokeSetShape {
    std::vector<CStrokeShape> strokes; // in drawing order
};

// The shape of gesture (at least one stroke; a stroke of one point is a dot).
CStrokeSetShape StrokeSetShapeOf(const CStrokesView& gesture);

} // namespace tarlo
