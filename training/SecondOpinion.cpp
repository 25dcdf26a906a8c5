// The second opinion: the shapes of each output, their word on the network's highest outputs,
// and the confidence in the winner.
#include "training/SecondOpinion.h"

#include "gesture/GestureTables.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace tarlo {

void CShapeOpinion::SetParameters(const CParameters& parameters)
{
    m_parameters = parameters;
    MeasureSpreads(); // they depend on how shapes are compared
}

void CShapeOpinion::SetExamples(const CGestureSet& set, std::span<const CExample> examples)
{
    m_shapes.clear();
    m_first.clear();
    m_spread.clear();
    const std::size_t count = set.Count();
    std::vector<std::vector<CMatchShape>> byOutput(count);
    for (const CExample& example : examples) {
        if (example.gestureClass >= 0 && static_cast<std::size_t>(example.gestureClass) < count)
            byOutput[static_cast<std::size_t>(example.gestureClass)].push_back(MatchShapeOf(example.points));
    }
    // A built-in gesture nobody taught answers with its template's path, so that a set of
    // built-ins taught nothing has its shapes too.
    for (std::size_t c = 0; c < count; ++c) {
        if (byOutput[c].empty() && set.IsBuiltIn(c))
            byOutput[c].push_back(MatchShapeOf(TemplatePath(set.BuiltInClass(c))));
    }
    if (std::all_of(byOutput.begin(), byOutput.end(), [](const auto& shapes) { return shapes.empty(); }))
        return; // no shape at all (new gestures nobody taught): the network alone
    for (std::size_t c = 0; c < count; ++c) {
        m_first.push_back(static_cast<std::uint32_t>(m_shapes.size()));
        m_shapes.insert(m_shapes.end(), byOutput[c].begin(), byOutput[c].end());
    }
    m_first.push_back(static_cast<std::uint32_t>(m_shapes.size()));
    MeasureSpreads();
}

void CShapeOpinion::MeasureSpreads()
{
    m_spread.clear();
    if (m_first.empty())
        return;
    const std::size_t count = m_first.size() - 1;
    m_spread.assign(count, 0.0);
    for (std::size_t c = 0; c < count; ++c) {
        // Its first 16 shapes tell well enough, and keep a gesture taught thousands of times quick.
        const std::uint32_t first = m_first[c], end = std::min(m_first[c + 1], first + 16u);
        if (end - first < 2)
            continue;
        double sum = 0.0;
        for (std::uint32_t a = first; a < end; ++a) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::uint32_t b = first; b < end; ++b) {
                if (b != a)
                    nearest = std::min(nearest, LoopDistance(m_shapes[a], m_shapes[b], m_parameters.turn));
            }
            sum += nearest;
        }
        m_spread[c] = sum / (end - first);
    }
}

void CShapeOpinion::Combine(std::span<const CPoint> stroke, CFloatArray& scores, bool netInputs,
                            CEvidence* evidence) const
{
    assert(!Empty() && scores.size() + 1 == m_first.size());
    // Only the network's highest outputs are compared with their shapes, so that a set of 256
    // gestures costs little more than a few of them; the others cannot win and score 0. The
    // arrays live on the stack: a set holds at most kMaxGestureCount gestures.
    const std::size_t count = scores.size();
    assert(count <= kMaxGestureCount);
    std::array<std::uint16_t, kMaxGestureCount> top{}; // the highest first, the lowest output among equals
    const std::size_t asked =
        count <= static_cast<std::size_t>(std::max(m_parameters.askAllUpTo, 0))
            ? count
            : std::min(count, static_cast<std::size_t>(std::clamp(m_parameters.candidates, 1, 256)));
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
    const CMatchLoop loop(shape); // ready for many comparisons
    std::array<double, kMaxGestureCount> nearest{};
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < asked; ++i) {
        double d = std::numeric_limits<double>::infinity();
        for (std::uint32_t s = m_first[top[i]]; s < m_first[top[i] + 1u]; ++s)
            d = std::min(d, LoopDistance(loop, m_shapes[s], m_parameters.turn));
        nearest[i] = d;
        best = std::min(best, d);
    }
    const double w = m_parameters.weight;
    std::array<float, kMaxGestureCount> askedScores{};
    std::array<float, kMaxGestureCount> outputs{};
    for (std::size_t i = 0; i < asked; ++i) {
        if (!std::isfinite(nearest[i]))
            continue; // a new gesture's output without shapes: cannot happen once trained
        const double m = std::exp(-(nearest[i] - best) / m_parameters.spread);
        const double net =
            std::max(0.0, static_cast<double>(netInputs ? LogisticFloat(scores[top[i]]) : scores[top[i]]));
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

double CShapeOpinion::Confidence(const CEvidence& evidence) const
{
    if (evidence.winner < 0)
        return evidence.output;
    return ShapeConfidence(static_cast<std::size_t>(evidence.winner), evidence.distance);
}

double CShapeOpinion::ConfidenceOf(std::size_t output, std::span<const CPoint> stroke) const
{
    assert(output + 1 < m_first.size());
    const CMatchShape shape = MatchShapeOf(stroke);
    const CMatchLoop loop(shape); // ready for many comparisons
    double distance = std::numeric_limits<double>::infinity();
    for (std::uint32_t s = m_first[output]; s < m_first[output + 1]; ++s)
        distance = std::min(distance, LoopDistance(loop, m_shapes[s], m_parameters.turn));
    return ShapeConfidence(output, distance);
}

double CShapeOpinion::ShapeConfidence(std::size_t output, double distance) const
{
    if (!std::isfinite(distance))
        return 0.0; // an output without shapes
    const bool several = m_first[output + 1] - m_first[output] >= 2;
    const double width = several ? m_parameters.perSpread * Spread(output) + m_parameters.floor : m_parameters.single;
    return width > 0.0 ? std::pow(0.5, distance / width) : 0.0;
}

} // namespace tarlo
