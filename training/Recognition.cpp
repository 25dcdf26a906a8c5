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
    m_matchShapes.clear();
    m_matchFirst.clear();
    m_spread.clear();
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
    MeasureSpreads();
}

void CGestureNetwork::SetSecondOpinion(const CSecondOpinion& opinion)
{
    m_opinion = opinion;
    MeasureSpreads(); // they depend on how shapes are compared
}

void CGestureNetwork::MeasureSpreads()
{
    m_spread.clear();
    if (m_matchFirst.empty())
        return;
    const std::size_t count = m_matchFirst.size() - 1;
    m_spread.assign(count, 0.0);
    for (std::size_t c = 0; c < count; ++c) {
        // Its first 16 shapes tell well enough, and keep a gesture taught thousands of times quick.
        const std::uint32_t first = m_matchFirst[c], end = std::min(m_matchFirst[c + 1], first + 16u);
        if (end - first < 2)
            continue;
        double sum = 0.0;
        for (std::uint32_t a = first; a < end; ++a) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::uint32_t b = first; b < end; ++b) {
                if (b != a)
                    nearest = std::min(nearest, LoopDistance(m_matchShapes[a], m_matchShapes[b], m_opinion.turn));
            }
            sum += nearest;
        }
        m_spread[c] = sum / (end - first);
    }
}

void CGestureNetwork::Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores,
                                CEvidence* evidence) const
{
    const bool fast = HasSecondOpinion() && FastNetInputs(features, scores);
    if (!fast) {
        thread_local CFloatArray input; // the thread's own, kept: Forward leaves the hidden outputs in it
        input.assign(features.begin(), features.end());
        Forward(input, scores);
        if (!HasSecondOpinion()) {
            if (evidence != nullptr) {
                *evidence = CEvidence{};
                evidence->winner = WinningClass(scores);
                evidence->output = scores[static_cast<std::size_t>(evidence->winner)];
                evidence->score = evidence->output;
            }
            return;
        }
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
            d = std::min(d, LoopDistance(shape, m_matchShapes[s], m_opinion.turn));
        nearest[i] = d;
        best = std::min(best, d);
    }
    const double w = m_opinion.weight;
    std::array<float, kMaxGestureCount> askedScores{};
    std::array<float, kMaxGestureCount> outputs{};
    for (std::size_t i = 0; i < asked; ++i) {
        if (!std::isfinite(nearest[i]))
            continue; // a new gesture's output without shapes: cannot happen once trained
        const double m = std::exp(-(nearest[i] - best) / m_opinion.spread);
        const double net = std::max(0.0, static_cast<double>(fast ? Logistic(scores[top[i]]) : scores[top[i]]));
        outputs[i] = static_cast<float>(net);
        askedScores[i] = static_cast<float>(std::pow(net, 1.0 - w) * std::pow(m, w));
    }
    std::fill(scores.begin(), scores.end(), 0.0f); // not asked: cannot win
    for (std::size_t i = 0; i < asked; ++i)
        scores[top[i]] = askedScores[i];
    if (evidence == nullptr)
        return;
    // The winner and the runner-up among the asked ones, as WinningClass picks them.
    std::size_t first = 0, second = asked;
    for (std::size_t i = 1; i < asked; ++i) {
        const auto better = [&](std::size_t a, std::size_t b) {
            return askedScores[a] > askedScores[b] || (askedScores[a] == askedScores[b] && top[a] < top[b]);
        };
        if (better(i, first)) {
            second = first;
            first = i;
        } else if (second == asked || better(i, second)) {
            second = i;
        }
    }
    *evidence = CEvidence{};
    evidence->winner = top[first];
    evidence->output = outputs[first];
    evidence->score = askedScores[first];
    evidence->distance = nearest[first];
    evidence->spread = Spread(top[first]);
    if (second < asked) {
        evidence->runnerUp = top[second];
        evidence->runnerUpScore = askedScores[second];
        evidence->runnerUpDistance = nearest[second];
    }
}

bool CGestureNetwork::IsBlank() const
{
    return std::all_of(m_weights.begin(), m_weights.end(), [](float w) { return w == 0.0f; });
}

double CGestureNetwork::Confidence(const CEvidence& evidence) const
{
    if (!HasSecondOpinion() || evidence.winner < 0)
        return evidence.output; // the winner's output itself, as it always was
    return ShapeConfidence(static_cast<std::size_t>(evidence.winner), evidence.distance);
}

double CGestureNetwork::ConfidenceOf(std::size_t output, std::span<const CPoint> stroke, float score) const
{
    if (!HasSecondOpinion() || output + 1 >= m_matchFirst.size())
        return score;
    const CMatchShape shape = MatchShapeOf(stroke);
    double distance = std::numeric_limits<double>::infinity();
    for (std::uint32_t s = m_matchFirst[output]; s < m_matchFirst[output + 1]; ++s)
        distance = std::min(distance, LoopDistance(shape, m_matchShapes[s], m_opinion.turn));
    return ShapeConfidence(output, distance);
}

double CGestureNetwork::ShapeConfidence(std::size_t output, double distance) const
{
    if (!std::isfinite(distance))
        return 0.0; // an output without shapes
    const bool several = m_matchFirst[output + 1] - m_matchFirst[output] >= 2;
    const double width = several ? m_opinion.perSpread * Spread(output) + m_opinion.floor : m_opinion.single;
    return width > 0.0 ? std::pow(0.5, distance / width) : 0.0;
}

} // namespace tarlo
