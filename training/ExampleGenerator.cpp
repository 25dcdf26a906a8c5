// The synthetic example generator (ExampleGenerator.h). The draws from the random source come in a fixed order (class,
// then per angle a decision and, when perturbed, an offset); a replay of the source replays the example. With taught
// strokes, some iterations of a taught class take a varied taught stroke in place of the template.
#include "training/ExampleGenerator.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>

namespace tarlo {

CExampleGenerator::CExampleGenerator(const CGestureSet& set)
{
    for (std::size_t c = 0; c < set.Count(); ++c)
        m_builtIn.push_back(set.BuiltInClass(c));
}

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

// The features of angleCount angles (degrees) that angleOf(j) gives, each stored as float
// before its cosine and sine are taken.
template <class AngleOf>
void FillFeatures(std::size_t angleCount, CFloatArray& input, AngleOf angleOf)
{
    float angles[kSegmentCount];
    for (std::size_t j = 0; j < angleCount; ++j)
        angles[j] = static_cast<float>(angleOf(j));
    AnglesToFeatures(std::span<const float>(angles, angleCount), std::span<float>(input).first(2 * angleCount));
}

// The unsigned angle between two directions, in degrees, [0, 180].
double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta)
{
    const int decision = DrawRandom();
    if (decision % 100 <= 50)
        return theta;

    assert(iterationCount > 0);
    // Degrees; 45 at the first iteration, 45/e at the middle of the run.
    const double amplitude = 45.0 * std::exp(-(2.0 * iteration) / static_cast<double>(iterationCount));
    return FoldAngle(theta + DrawOffset(amplitude));
}

void CExampleGenerator::SetTaughtStrokes(std::vector<CExampleAngles> strokes)
{
    m_taught = std::move(strokes);
    const std::size_t outputs = m_builtIn.size();
    m_taughtByClass.assign(outputs, {});
    for (std::size_t t = 0; t < m_taught.size(); ++t) {
        assert(m_taught[t].gestureClass >= 0 && static_cast<std::size_t>(m_taught[t].gestureClass) < outputs);
        m_taughtByClass[static_cast<std::size_t>(m_taught[t].gestureClass)].push_back(static_cast<std::uint32_t>(t));
    }
    m_distanceByClass.assign(outputs, 0.0);
    for (std::size_t c = 0; c < m_taughtByClass.size(); ++c) {
        const int builtIn = m_builtIn[c];
        if (builtIn < 0 || m_taughtByClass[c].empty())
            continue; // a new gesture has no template to be near or far from
        double sum = 0.0;
        for (std::uint32_t t : m_taughtByClass[c]) {
            for (int j = 0; j < kSegmentCount; ++j)
                sum += AngleBetween(m_taught[t].angles[j], GestureTemplates[builtIn][j]);
        }
        m_distanceByClass[c] = sum / (kSegmentCount * static_cast<double>(m_taughtByClass[c].size()));
    }
}

int CExampleGenerator::UntrainableGesture() const
{
    for (std::size_t c = 0; c < m_builtIn.size(); ++c) {
        const bool taught = c < m_taughtByClass.size() && !m_taughtByClass[c].empty();
        if (m_builtIn[c] < 0 && !taught)
            return static_cast<int>(c);
    }
    return -1;
}

const float* CExampleGenerator::ReferenceAngles(std::size_t output) const
{
    const int builtIn = m_builtIn[output];
    if (builtIn >= 0)
        return GestureTemplates[builtIn];
    if (output < m_taughtByClass.size() && !m_taughtByClass[output].empty())
        return m_taught[m_taughtByClass[output].front()].angles;
    return m_noTemplate;
}

void CExampleGenerator::TemplateExample(std::size_t builtIn, std::uint16_t iteration, std::uint16_t count,
                                        CFloatArray& input) const
{
    const float* angles = GestureTemplates[builtIn];
    FillFeatures(input.size() / 2u, input, [&](std::size_t j) { return PerturbAngle(iteration, count, angles[j]); });
}

// The stroke's middle moved by up to `warp` segments (one draw), its ends kept: the segments
// before the middle stretched, those after it squeezed, or the other way round, as a hand that
// hurries or lingers moves its corners along the stroke. Then the template noise per angle.
void CExampleGenerator::TaughtExample(const CExampleAngles& stroke, std::uint16_t iteration, std::uint16_t count,
                                      CFloatArray& input) const
{
    const double half = kSegmentCount / 2.0;
    const double middle = half + (m_mix.warp > 0.0 ? DrawOffset(m_mix.warp) : 0.0);
    FillFeatures(input.size() / 2u, input, [&](std::size_t j) {
        const double x = static_cast<double>(j) + 0.5; // the segment's centre, in segments
        const double u = x <= half ? x * middle / half : middle + (x - half) * (kSegmentCount - middle) / half;
        const auto from = static_cast<std::size_t>(std::clamp(static_cast<int>(u), 0, kSegmentCount - 1));
        return PerturbAngle(iteration, count, stroke.angles[from]);
    });
}

void CExampleGenerator::Example(std::uint16_t iteration, std::uint16_t iterationCount, CFloatArray& input,
                                CFloatArray& target, float low, float high) const
{
    const std::size_t classCount = m_builtIn.size();
    assert(target.size() == classCount && input.size() / 2u <= static_cast<std::size_t>(kSegmentCount));

    const std::size_t gestureClass = static_cast<std::size_t>(DrawRandom()) % classCount;
    const int builtIn = m_builtIn[gestureClass];
    // Without taught strokes not one draw more: the run is the untaught one bit for bit.
    const std::vector<std::uint32_t>* taught = m_taught.empty() ? nullptr : &m_taughtByClass[gestureClass];
    const auto pickTaught = [&] {
        return m_taught[(*taught)[static_cast<std::size_t>(DrawRandom()) % taught->size()]];
    };
    if (builtIn < 0) { // a new gesture is only its taught strokes (Train makes sure it has some)
        assert(taught != nullptr && !taught->empty());
        TaughtExample(pickTaught(), iteration, iterationCount, input);
    } else {
        const int percent =
            taught != nullptr && m_distanceByClass[gestureClass] > m_mix.far ? m_mix.percentFar : m_mix.percent;
        if (taught != nullptr && !taught->empty() && DrawRandom() % 100 < percent)
            TaughtExample(pickTaught(), iteration, iterationCount, input);
        else
            TemplateExample(static_cast<std::size_t>(builtIn), iteration, iterationCount, input);
    }

    target.assign(target.size(), low);
    target[gestureClass] = high;
}

} // namespace tarlo
