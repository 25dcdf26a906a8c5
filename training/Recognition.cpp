// Naming a stroke: the network's outputs, and for a taught set of the user's own the second
// opinion of the taught strokes' shapes, combined output by output.
#include "training/GestureNetwork.h"

namespace tarlo {

void CGestureNetwork::SetTaughtExamples(std::vector<CExample> examples)
{
    m_taughtExamples = std::move(examples);
    m_opinion.SetExamples(m_set, m_taughtExamples);
}

void CGestureNetwork::Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores) const
{
    // With a second opinion only the order of the network's outputs and a few of their values
    // matter, so the float pass gives them (several times faster on a 256-gesture network).
    const bool fast = HasSecondOpinion() && ForwardFloatNetInputs(features, scores);
    if (!fast) {
        CFloatArray input = features; // Forward leaves the hidden outputs in it
        Forward(input, scores);
        if (!HasSecondOpinion())
            return;
    }
    m_opinion.Combine(stroke, scores, fast);
}

} // namespace tarlo
