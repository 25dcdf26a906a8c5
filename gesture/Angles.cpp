#include "Angles.h"

#include <cmath>

namespace tarlo {

void AnglesToFeatures(const float angles[kSegmentCount], float features[kFeatureCount])
{
    for (int j = 0; j < kSegmentCount; ++j) {
        const double radians = static_cast<double>(angles[j]) * kDegreesToRadians;
        features[j] = static_cast<float>(std::cos(radians));
        features[kSegmentCount + j] = static_cast<float>(std::sin(radians));
    }
}

} // namespace tarlo
