// The fixed sizes of the recogniser: a stroke of 17 points has 16 segments, whose cosines and
// sines make the 32 network inputs; the network has one output per gesture class, 29 of them.
// Everything that sizes an array by these counts takes them from here.
#pragma once

namespace tarlo {

inline constexpr int kPointCount = 17;                  // points of a resampled stroke
inline constexpr int kSegmentCount = kPointCount - 1;   // segments, one direction angle each: 16
inline constexpr int kFeatureCount = 2 * kSegmentCount; // 16 cosines then 16 sines: 32
inline constexpr int kHiddenCount = 32;                 // hidden units of the system's network
inline constexpr int kClassCount = 29;                  // gesture classes = network outputs

} // namespace tarlo
