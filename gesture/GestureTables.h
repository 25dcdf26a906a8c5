// The closed vocabulary: for each of the 29 gesture classes its name and its direction template
// (16 angles in degrees, 0 = down, 90 = right, 180 = up, 270 = left, every value in [0, 360)).
// Class c is row c of both tables and output unit c of the network. The order is part of every
// weights file ever saved: reordering the rows makes old files name strokes wrongly.
#pragma once

#include "GestureConstants.h"

#include <array>
#include <span>

namespace tarlo {

// Plain ASCII names, used unchanged wherever they are drawn or announced.
extern const char* const GestureNames[kClassCount];

// Angles in degrees, exact as 32-bit floats.
extern const float GestureTemplates[kClassCount][kSegmentCount];

// The class that one output per class names: the highest output, the lowest index among equal
// highest ones (a later output wins only if strictly greater). outputs holds at least one value.
int WinningClass(std::span<const float> outputs);

// A point of a drawn path, y downwards, in units of one template segment.
struct CPathPoint {
    double x = 0.0;
    double y = 0.0;
};

// The path gestureClass's template describes, for drawing its picture: point 0 at (0, 0) is
// where it starts, then each of the 16 directions adds one segment of length 1, so point 16 is
// where it ends and the last segment is the direction it ends in.
std::array<CPathPoint, kPointCount> TemplatePath(int gestureClass);

} // namespace tarlo
