// The second opinion: the shapes of each output, and their word on the network's highest outputs.
#include "training/SecondOpinion.h"

#include "gesture/GestureTables.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace tarlo {

void CSecondOpinion::SetExamples(const CGestureSet& set, std::span<const CExample> examples)
{
    m_shapes.clear();
    m_first.clear();
    const std::size_t count = set.Count();
    std::vector<std::vector<CMatchShape>> byOutput(count);
    for (const CExample& example : examples) {
        if (example.gestureClass >= 0 && static_cast<std::size_t>(example.gestureClass) < count)
            byOutput[static_cast<std::size_t>(example.gestureClass)].push_back(MatchShapeOf(example.points));
    }
    if (std::all_of(byOutput.begin(), byOutput.end(), [](const auto& shapes) { return shapes.empty(); }))
        return; // nothing taught: the network alone
    for (std::size_t c = 0; c < count; ++c) {
        if (byOutput[c].empty() && set.IsBuiltIn(c))
            byOutput[c].push_back(MatchShapeOf(TemplatePath(set.BuiltInClass(c))));
        m_first.push_back(static_cast<std::uint32_t>(m_shapes.size()));
        m_shapes.insert(m_shapes.end(), byOutput[c].begin(), byOutput[c].end());
    }
    m_first.push_back(static_cast<std::uint32_t>(m_shapes.size()));
}

void CSecondOpinion::Combine(std::span<const CPoint> stroke, CFloatArray& scores, bool netInputs) const
{
    assert(!Empty() && scores.size() + 1 == m_first.size());
    // Only the network's highest outputs are compared with their shapes, so that a set of 256
    // gestures costs little more than a few of them; the others cannot win and score 0. The
    // arrays live on the stack: a set holds at most kMaxGestureCount gestures.
    const std::size_t count = scores.size();
    assert(count <= kMaxGestureCount);
    std::array<std::uint16_t, kMaxGestureCount> top{}; // the highest first, the lowest output among equals
    const std::size_t asked = std::min(count, static_cast<std::size_t>(std::clamp(m_parameters.candidates, 1, 256)));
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
        for (std::uint32_t s = m_first[top[i]]; s < m_first[top[i] + 1u]; ++s)
            d = std::min(d, MatchDistance(shape, m_shapes[s]));
        nearest[i] = d;
        best = std::min(best, d);
    }
    const double w = m_parameters.weight;
    std::array<float, kMaxGestureCount> askedScores{};
    for (std::size_t i = 0; i < asked; ++i) {
        if (!std::isfinite(nearest[i]))
            continue; // a new gesture's output without shapes: cannot happen once trained
        const double m = std::exp(-(nearest[i] - best) / m_parameters.spread);
        const float output = scores[top[i]];
        const double net = std::max(0.0, static_cast<double>(netInputs ? LogisticFloat(output) : output));
        askedScores[i] = static_cast<float>(std::pow(net, 1.0 - w) * std::pow(m, w));
    }
    std::fill(scores.begin(), scores.end(), 0.0f); // not asked: cannot win
    for (std::size_t i = 0; i < asked; ++i)
        scores[top[i]] = askedScores[i];
}

} // namespace tarlo
