/*
 * Fills the feature vector in one pass, writing each angle's cosine and its sine count places
 * later.
 */
#include "Angles.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace tarlo {

void AnglesToFeatures(std::span<const float> angles, std::span<float> features)
{
    assert(features.size() == 2 * angles.size());
    const std::size_t count = angles.size();
    for (std::size_t j = 0; j < count; ++j) {
        const double radians = static_cast<double>(angles[j]) * kDegreesToRadians;
        // With 16 angles, 90 degrees at j = 3 gives about 0 in features[3] and 1 in features[19].
        features[j] = static_cast<float>(std::cos(radians));
        features[count + j] = static_cast<float>(std::sin(radians));
    }
}

} // namespace tarlo
