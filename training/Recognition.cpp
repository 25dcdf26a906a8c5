// Naming a stroke: the network's outputs, and for a taught set of the user's own the second
// opinion of the taught strokes' shapes, combined output by output.
#include "training/GestureNetwork.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarlo {

namespace {

// The net inputs of one layer of a network of unit gain and bias input, in float: each neuron's
// bias plus its weights on `inputs` values (8 at a time in two SSE2 registers, every x86-64 has
// them), `activate` applying the logistic function in float.
void FloatLayer(const float* below, std::size_t inputs, const float* weights, std::size_t neurons, float* out,
                bool activate)
{
    const std::size_t stride = inputs + 1;
    for (std::size_t j = 0; j < neurons; ++j) {
        const float* w = weights + j * stride + 1;
        float sum = weights[j * stride];
        std::size_t k = 0;
#if defined(__SSE2__)
        __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
        for (; k + 8 <= inputs; k += 8) {
            low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(w + k), _mm_loadu_ps(below + k)));
            high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(w + k + 4), _mm_loadu_ps(below + k + 4)));
        }
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(low, high));
        sum += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
        for (; k < inputs; ++k)
            sum += w[k] * below[k];
        out[j] = activate ? 1.0f / (1.0f + std::exp(-sum)) : sum;
    }
}

float Logistic(float x) { return 1.0f / (1.0f + std::exp(-x)); }

} // namespace

// The network's outputs for a set of the user's own, as net inputs (before the logistic
// function, which keeps their order): Forward's formula in float, several times faster than its
// double sums on a 256-gesture network. False for another shape of network (a hand-made one,
// more than 256 hidden units): the caller takes Forward.
bool CGestureNetwork::FastNetInputs(const CFloatArray& features, CFloatArray& netInputs) const
{
    float middle[256];
    if (m_layerSizes.size() != 3 || m_layerSizes[0] != kFeatureCount || m_layerSizes[1] > std::size(middle) ||
        m_inputGain != 1.0f || m_biasInput != 1.0f || m_activation != &Sigmoid || features.size() != kFeatureCount)
        return false;
    const std::size_t inputs = m_layerSizes[0], hidden = m_layerSizes[1];
    FloatLayer(features.data(), inputs, m_weights.data(), hidden, middle, true);
    netInputs.resize(m_layerSizes[2]);
    FloatLayer(middle, hidden, m_weights.data() + hidden * (inputs + 1), netInputs.size(), netInputs.data(), false);
    return true;
}

void CGestureNetwork::SetTaughtExamples(std::vector<CExample> examples)
{
    m_taughtExamples = std::move(examples);
    SetStrokeSets();
    m_matchShapes.clear();
    m_matchFirst.clear();
    const std::size_t count = m_set.Count();
    std::vector<std::vector<CMatchShape>> byOutput(count);
    for (const CExample& example : m_taughtExamples) {
        if (example.gestureClass >= 0 && static_cast<std::size_t>(example.gestureClass) < count)
            byOutput[static_cast<std::size_t>(example.gestureClass)].push_back(MatchShapeOf(example.points));
    }
    if (std::all_of(byOutput.begin(), byOutput.end(), [](const auto& shapes) { return shapes.empty(); }))
        return; // nothing taught: the network alone
    for (std::size_t c = 0; c < count; ++c) {
        if (byOutput[c].empty() && m_set.IsBuiltIn(c))
            byOutput[c].push_back(MatchShapeOf(TemplatePath(m_set.BuiltInClass(c))));
        m_matchFirst.push_back(static_cast<std::uint32_t>(m_matchShapes.size()));
        m_matchShapes.insert(m_matchShapes.end(), byOutput[c].begin(), byOutput[c].end());
    }
    m_matchFirst.push_back(static_cast<std::uint32_t>(m_matchShapes.size()));
}

void CGestureNetwork::Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores) const
{
    const bool fast = HasSecondOpinion() && FastNetInputs(features, scores);
    if (!fast) {
        CFloatArray input = features; // Forward leaves the hidden outputs in it
        Forward(input, scores);
        if (!HasSecondOpinion())
            return;
    }
    // Only the network's highest outputs are compared with their shapes, so that a set of 256
    // gestures costs little more than a few of them; the others cannot win and score 0. The
    // arrays live on the stack: a set holds at most kMaxGestureCount gestures.
    const std::size_t count = scores.size();
    assert(count <= kMaxGestureCount);
    std::array<std::uint16_t, kMaxGestureCount> top{}; // the highest first, the lowest output among equals
    const std::size_t asked = std::min(count, static_cast<std::size_t>(std::clamp(m_opinion.candidates, 1, 256)));
    std::size_t held = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (held == asked && !(scores[c] > scores[top[held - 1]]))
            continue;
        std::size_t at = held < asked ? held++ : held - 1;
        for (; at > 0 && scores[c] > scores[top[at - 1]]; --at)
            top[at] = top[at - 1];
        top[at] = static_cast<std::uint16_t>(c);
    }
    // The nearest shape of each asked output (infinity for one without shapes), and the best.
    const CMatchShape shape = MatchShapeOf(stroke);
    std::array<double, kMaxGestureCount> nearest{};
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < asked; ++i) {
        double d = std::numeric_limits<double>::infinity();
        for (std::uint32_t s = m_matchFirst[top[i]]; s < m_matchFirst[top[i] + 1u]; ++s)
            d = std::min(d, MatchDistance(shape, m_matchShapes[s]));
        nearest[i] = d;
        best = std::min(best, d);
    }
    const double w = m_opinion.weight;
    std::array<float, kMaxGestureCount> askedScores{};
    for (std::size_t i = 0; i < asked; ++i) {
        if (!std::isfinite(nearest[i]))
            continue; // a new gesture's output without shapes: cannot happen once trained
        const double m = std::exp(-(nearest[i] - best) / m_opinion.spread);
        const double net = std::max(0.0, static_cast<double>(fast ? Logistic(scores[top[i]]) : scores[top[i]]));
        askedScores[i] = static_cast<float>(std::pow(net, 1.0 - w) * std::pow(m, w));
    }
    std::fill(scores.begin(), scores.end(), 0.0f); // not asked: cannot win
    for (std::size_t i = 0; i < asked; ++i)
        scores[top[i]] = askedScores[i];
}

} // namespace tarlo
