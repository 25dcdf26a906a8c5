#include "training/ExampleAngles.h"

#include "gesture/Angles.h"
#include "stroke/StrokeFeatures.h"
#include "stroke/StrokeStore.h"

#include <cassert>
#include <cmath>

namespace tarlo {

// An example line holds a stroke as the window stored it: never more points than the store keeps.
static_assert(kMaxExamplePoints == static_cast<std::size_t>(kStrokeCapacity));

CExampleAngles ExampleAnglesOf(const CExample& example)
{
    CExampleAngles stroke;
    stroke.gestureClass = example.gestureClass;
    CPointArray points = example.points;
    auto nPoints = static_cast<std::int32_t>(points.size());
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    const bool resampled = ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input);
    assert(resampled); // an example holds at least 2 points
    (void)resampled;
    for (int j = 0; j < kSegmentCount; ++j) {
        // cos = dy / len, sin = dx / len: the angle from down towards the right.
        double degrees = std::atan2(static_cast<double>(segSin[j]), static_cast<double>(segCos[j])) / kDegreesToRadians;
        if (degrees < 0.0)
            degrees += 360.0;
        stroke.angles[j] = static_cast<float>(degrees);
    }
    return stroke;
}

bool LoadExampleAngles(const char* path, std::vector<CExampleAngles>& strokes, std::string* error,
                       CExamplesFailure* failure)
{
    return LoadExampleAngles(path, CGestureSet(), strokes, error, failure);
}

bool LoadExampleAngles(const char* path, const CGestureSet& set, std::vector<CExampleAngles>& strokes,
                       std::string* error, CExamplesFailure* failure)
{
    strokes.clear();
    std::vector<CExample> examples;
    if (!ReadExamplesFile(path, set, examples, error, failure))
        return false;
    strokes.reserve(examples.size());
    for (const CExample& example : examples)
        strokes.push_back(ExampleAnglesOf(example));
    return true;
}

} // namespace tarlo
