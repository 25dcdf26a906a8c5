// Direction angles and the feature vector. An angle is in degrees, measured from the downward
// screen direction (+y) towards the right (+x): 0 down, 90 right, 180 up, 270 left, so
// cos = dy / len and sin = dx / len. Knows nothing of strokes or of the network.
#pragma once

#include "GestureConstants.h"

#include <span>

namespace tarlo {

// pi as the recogniser has always used it: ten decimals, not the full-precision value.
inline constexpr double kPi = 3.1415926535;
// Degrees to radians: both factors and the product in double, 0.017453292519444445.
inline constexpr double kDegreesToRadians = kPi * (1.0 / 180.0);

// h angles in degrees -> 2h features: features[j] = cos(angles[j] * factor) and
// features[h + j] = sin(angles[j] * factor), each evaluated in double and rounded to float.
// features holds exactly twice as many values as angles (32 for the 16 angles of a stroke).
void AnglesToFeatures(std::span<const float> angles, std::span<float> features);

} // namespace tarlo
