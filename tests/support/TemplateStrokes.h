// Strokes drawn along the gesture templates, as a user following a template would draw them.
// Qt-free: points in view pixels, y downwards.
#pragma once

#include "stroke/StrokeFeatures.h"

#include <string>
#include <vector>

namespace tarlo::test {

// A stroke following template row c: 16 segments of `length` pixels in the template's
// directions (0 = down, 90 = right), each walked in `steps` positions (16 * steps + 1 points),
// moved so that its bounding box is centred on `centre`; positions are rounded to the nearest
// pixel, halves away from zero.
std::vector<CPoint> TemplateStroke(int c, CPoint centre, double length = 12.0, int steps = 4);

// A stroke as one line of tarlo-cli's input: "x,y x,y ...".
std::string StrokeLine(const std::vector<CPoint>& points);

} // namespace tarlo::test
