// Stroke resampling and the feature vector, without any window: a stroke of integer points is
// brought to exactly 17 points (split the longest segment, merge the shortest) and its 16
// segments become 16 cosines then 16 sines. Shared by the view, the command-line tool and tests.
#pragma once

#include "gesture/Point.h"

#include <cstdint>
#include <vector>

namespace tarlo {

// The reduction's fixed bound, in pixels: a segment is merged as the shortest only if it is
// shorter than this; when none is, segment 0 is merged. It is not +infinity, so a stroke made
// only of long segments loses its first segment.
inline constexpr std::int32_t kMergeBound = 1000;

// Brings points[0 .. nPoints) to nTargetPoints points in place (points grows or shrinks by one
// per inserted or removed point), writes segCos[0..15] and segSin[0..15] (not resized), and
// rebuilds input as the 32 features. nPoints < 2: returns false and changes nothing.
bool ExtractFeatures(CPointArray& points, std::int32_t& nPoints, std::uint16_t nTargetPoints,
                     std::vector<float>& segCos, std::vector<float>& segSin, std::vector<float>& input);

// One reduction pass, the rule written out: the shortest segment of points[0 .. nPoints) (lowest
// index among ties, segment 0 if none is shorter than kMergeBound) is replaced by its midpoint,
// found by rescanning every segment. Precondition: nPoints >= 2.
void MergeShortestSegment(CPointArray& points, std::int32_t& nPoints);

} // namespace tarlo
