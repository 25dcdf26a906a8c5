// Direction angles and the feature vector. An angle is in degrees, measured from the downward
// screen direction (+y) towards the right (+x): 0 down, 90 right, 180 up, 270 left, so
// cos = dy / len and sin = dx / len. Knows nothing of strokes or of the network.
#pragma once

#include "GestureConstants.h"

namespace tarlo {

// pi as the recogniser has always used it: ten decimals, not the full-precision value.
inline constexpr double kPi = 3.1415926535;
// Degrees to radians: both factors and the product in double, 0.017453292519444445.
inline constexpr double kDegreesToRadians = kPi * (1.0 / 180.0);

// 16 angles in degrees -> 32 features: features[j] = cos(angles[j] * factor) and
// features[16 + j] = sin(angles[j] * factor), each evaluated in double and rounded to float.
void AnglesToFeatures(const float angles[kSegmentCount], float features[kFeatureCount]);

} // namespace tarlo
