// The synthetic example generator: a random gesture class, its template angles each perturbed
// with probability 49/100 by an offset whose amplitude decays from 45 degrees at the first
// iteration towards 45/e^2 at the last, the features of those angles, and a one-hot target.
// The draws from the random source come in a fixed order (class, then per angle a decision and,
// when perturbed, an offset); a replay of the source replays the example.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"

#include <cassert>
#include <cmath>
#include <span>

namespace tarlo {

CGestureNetwork::CGestureNetwork() : CPerceptron({kFeatureCount, kHiddenCount, kClassCount}) {}

double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta)
{
    const int decision = DrawRandom();
    if (decision % 100 <= 50)
        return theta;

    assert(iterationCount > 0);
    // Degrees; 45 at the first iteration, 45/e at the middle of the run.
    const double amplitude = 45.0 * std::exp(-(2.0 * iteration) / static_cast<double>(iterationCount));
    const double u = DrawRandom() * (1.0 / kRandomMax); // [0, 1], both ends included
    double shifted = theta + (-amplitude + u * (amplitude - (-amplitude)));
    // Back onto the circle; strict tests, so exactly 360 and exactly 0 stay as they are.
    if (shifted > 360.0)
        shifted -= 360.0;
    if (shifted < 0.0)
        shifted += 360.0;
    return shifted;
}

bool CGestureNetwork::GetExample(int reserved, std::uint16_t iteration, CFloatArray& input, CFloatArray& target)
{
    (void)reserved;
    assert(input.size() == InputCount() && target.size() == OutputCount());
    const std::size_t classCount = OutputCount();
    const std::size_t angleCount = InputCount() / 2u;
    assert(classCount <= static_cast<std::size_t>(kClassCount) &&
           angleCount <= static_cast<std::size_t>(kSegmentCount));

    const std::size_t gestureClass = static_cast<std::size_t>(DrawRandom()) % classCount;
    const float* angles = GestureTemplates[gestureClass];
    const auto count = static_cast<std::uint16_t>(m_iterationCount);
    // Each perturbed angle is stored as float before its cosine and sine are taken.
    float perturbed[kSegmentCount];
    for (std::size_t j = 0; j < angleCount; ++j)
        perturbed[j] = static_cast<float>(PerturbAngle(iteration, count, angles[j]));
    AnglesToFeatures(std::span<const float>(perturbed, angleCount), std::span<float>(input).first(2 * angleCount));

    target.assign(target.size(), m_targetLow);
    target[gestureClass] = m_targetHigh;
    return true;
}

} // namespace tarlo
