// Naming a stroke: the network's outputs, and for a set of the user's own the second
// opinion of the taught strokes' shapes, combined output by output.
#include "training/GestureNetwork.h"

#include <algorithm>

namespace tarlo {

void CGestureNetwork::SetTaughtExamples(std::vector<CExample> examples)
{
    m_taughtExamples = std::move(examples);
    m_opinion.SetExamples(m_set, m_taughtExamples);
    SetStrokeSets();
}

void CGestureNetwork::Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores,
                                CEvidence* evidence) const
{
    // With a second opinion only the order of the network's outputs and a few of their values
    // matter, so the float pass gives them (several times faster on a 256-gesture network).
    const bool fast = HasSecondOpinion() && m_perceptron.ForwardFloatNetInputs(features, scores);
    if (!fast) {
        thread_local CFloatArray input; // the thread's own, kept: Forward leaves the hidden outputs in it
        input.assign(features.begin(), features.end());
        m_perceptron.Forward(input, scores);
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
    m_opinion.Combine(stroke, scores, fast, evidence);
}

bool CGestureNetwork::IsBlank() const
{
    const CFloatArray& weights = m_perceptron.Weights();
    return std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0.0f; });
}

double CGestureNetwork::Confidence(const CEvidence& evidence) const
{
    if (!HasSecondOpinion() || evidence.winner < 0)
        return evidence.output; // the winner's output itself, as it always was
    return m_opinion.Confidence(evidence);
}

double CGestureNetwork::ConfidenceOf(std::size_t output, std::span<const CPoint> stroke, float score) const
{
    if (!HasSecondOpinion() || output >= OutputCount())
        return score;
    return m_opinion.ConfidenceOf(output, stroke);
}

} // namespace tarlo
