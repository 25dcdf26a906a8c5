// The synthetic example generator: a random gesture class, its template angles each perturbed
// with probability 49/100 by an offset whose amplitude decays from 45 degrees at the first
// iteration towards 45/e^2 at the last, the features of those angles, and a one-hot target.
// The draws from the random source come in a fixed order (class, then per angle a decision and,
// when perturbed, an offset); a replay of the source replays the example.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tarlo {

CGestureNetwork::CGestureNetwork() : CPerceptron({kFeatureCount, kHiddenCount, kClassCount}) {}

CGestureNetwork::CGestureNetwork(std::initializer_list<unsigned> layerSizes) : CPerceptron(layerSizes) {}

namespace {

// Back onto the circle; strict tests, so exactly 360 and exactly 0 stay as they are.
double FoldAngle(double theta)
{
    if (theta > 360.0)
        theta -= 360.0;
    if (theta < 0.0)
        theta += 360.0;
    return theta;
}

// A uniform offset in [-amplitude, amplitude] from one draw, in 32768 steps.
double DrawOffset(double amplitude)
{
    const double u = DrawRandom() * (1.0 / kRandomMax); // [0, 1], both ends included
    return -amplitude + u * (amplitude - (-amplitude));
}

// The noise rule with its amplitude scaled by `scale` (1 for the templates' own noise).
double PerturbAngleScaled(std::uint16_t iteration, std::uint16_t iterationCount, double theta, double scale)
{
    const int decision = DrawRandom();
    if (decision % 100 <= 50)
        return theta;

    assert(iterationCount > 0);
    // Degrees; 45 at the first iteration, 45/e at the middle of the run.
    const double amplitude = 45.0 * std::exp(-(2.0 * iteration) / static_cast<double>(iterationCount)) * scale;
    return FoldAngle(theta + DrawOffset(amplitude));
}

// Features of 16 angles in degrees, each stored as float before its cosine and sine are taken.
template <class AngleOf>
void FillFeatures(std::size_t angleCount, CFloatArray& input, AngleOf angleOf)
{
    for (std::size_t j = 0; j < angleCount; ++j) {
        const float angle = static_cast<float>(angleOf(j));
        const double radians = static_cast<double>(angle) * kDegreesToRadians;
        input[j] = static_cast<float>(std::cos(radians));
        input[angleCount + j] = static_cast<float>(std::sin(radians));
    }
}

} // namespace

double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta)
{
    return PerturbAngleScaled(iteration, iterationCount, theta, 1.0);
}

void CGestureNetwork::SetTaughtStrokes(std::vector<CTaughtStroke> strokes)
{
    m_taught = std::move(strokes);
    m_taughtByClass.assign(kClassCount, {});
    for (std::size_t t = 0; t < m_taught.size(); ++t) {
        assert(m_taught[t].gestureClass >= 0 && m_taught[t].gestureClass < kClassCount);
        m_taughtByClass[static_cast<std::size_t>(m_taught[t].gestureClass)].push_back(static_cast<std::uint32_t>(t));
    }
}

void CGestureNetwork::TemplateExample(std::size_t gestureClass, std::uint16_t iteration, CFloatArray& input) const
{
    const float* angles = GestureTemplates[gestureClass];
    const auto count = static_cast<std::uint16_t>(m_iterationCount);
    FillFeatures(InputCount() / 2u, input, [&](std::size_t j) { return PerturbAngle(iteration, count, angles[j]); });
}

void CGestureNetwork::TaughtExample(const CTaughtStroke& stroke, std::uint16_t iteration, CFloatArray& input) const
{
    const auto count = static_cast<std::uint16_t>(m_iterationCount);
    const double turn = m_mix.turn > 0.0 ? DrawOffset(m_mix.turn) : 0.0;
    // The middle of the stroke moved by up to `warp` segments, the ends kept: the segments before
    // it stretched, those after it squeezed, as a hand that hurries or lingers moves its corners.
    const double half = kSegmentCount / 2.0;
    const double middle = half + (m_mix.warp > 0.0 ? DrawOffset(m_mix.warp) : 0.0);
    FillFeatures(InputCount() / 2u, input, [&](std::size_t j) {
        const double x = static_cast<double>(j) + 0.5;
        const double u = x <= half ? x * middle / half : middle + (x - half) * (kSegmentCount - middle) / half;
        const auto from = static_cast<std::size_t>(std::clamp(static_cast<int>(u), 0, kSegmentCount - 1));
        return PerturbAngleScaled(iteration, count, FoldAngle(stroke.angles[from] + turn), m_mix.noise);
    });
}

bool CGestureNetwork::GetExample(int reserved, std::uint16_t iteration, CFloatArray& input, CFloatArray& target)
{
    (void)reserved;
    assert(input.size() == InputCount() && target.size() == OutputCount());
    const std::size_t classCount = OutputCount();
    assert(classCount <= static_cast<std::size_t>(kClassCount) && InputCount() / 2u <= static_cast<std::size_t>(kSegmentCount));

    const std::size_t gestureClass = static_cast<std::size_t>(DrawRandom()) % classCount;
    // Without taught strokes not one draw more: the run is the untaught one bit for bit.
    const std::vector<std::uint32_t>* taught = m_taught.empty() ? nullptr : &m_taughtByClass[gestureClass];
    if (taught != nullptr && !taught->empty() && DrawRandom() % 100 < m_mix.percent)
        TaughtExample(m_taught[(*taught)[static_cast<std::size_t>(DrawRandom()) % taught->size()]], iteration, input);
    else
        TemplateExample(gestureClass, iteration, input);

    target.assign(target.size(), m_targetLow);
    target[gestureClass] = m_targetHigh;
    return true;
}

} // namespace tarlo
