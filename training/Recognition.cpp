// Naming a stroke: the network's outputs, and for a taught set of the user's own the second
// opinion of the taught strokes' shapes, combined output by output.
#include "training/GestureNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarlo {

void CGestureNetwork::SetTaughtExamples(std::vector<CExample> examples)
{
    m_taughtExamples = std::move(examples);
    m_matchShapes.clear();
    m_matchOutputs.clear();
    std::vector<bool> taught(m_set.Count(), false);
    for (const CExample& example : m_taughtExamples) {
        if (example.gestureClass < 0 || static_cast<std::size_t>(example.gestureClass) >= m_set.Count())
            continue;
        m_matchShapes.push_back(MatchShapeOf(example.points));
        m_matchOutputs.push_back(static_cast<std::uint16_t>(example.gestureClass));
        taught[static_cast<std::size_t>(example.gestureClass)] = true;
    }
    if (m_matchShapes.empty())
        return; // nothing taught: the network alone
    for (std::size_t c = 0; c < m_set.Count(); ++c) {
        if (!taught[c] && m_set.IsBuiltIn(c)) {
            const auto path = TemplatePath(m_set.BuiltInClass(c));
            m_matchShapes.push_back(MatchShapeOf(path));
            m_matchOutputs.push_back(static_cast<std::uint16_t>(c));
        }
    }
}

void CGestureNetwork::Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores) const
{
    CFloatArray input = features; // Forward leaves the hidden outputs in it
    Forward(input, scores);
    if (!HasSecondOpinion())
        return;
    const CMatchShape shape = MatchShapeOf(stroke);
    std::vector<double> nearest(scores.size(), std::numeric_limits<double>::infinity());
    for (std::size_t s = 0; s < m_matchShapes.size(); ++s) {
        double& d = nearest[m_matchOutputs[s]];
        d = std::min(d, MatchDistance(shape, m_matchShapes[s]));
    }
    const double best = *std::min_element(nearest.begin(), nearest.end());
    const double w = m_opinion.weight;
    for (std::size_t c = 0; c < scores.size(); ++c) {
        const double m = std::isfinite(nearest[c]) ? std::exp(-(nearest[c] - best) / m_opinion.spread) : 0.0;
        const double net = std::max(0.0, static_cast<double>(scores[c]));
        scores[c] = static_cast<float>(std::pow(net, 1.0 - w) * std::pow(m, w));
    }
}

} // namespace tarlo
