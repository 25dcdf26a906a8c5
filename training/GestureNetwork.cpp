// The gesture network: its shapes, and its examples from its generator.
#include "training/GestureNetwork.h"

#include <cassert>

namespace tarlo {

CGestureNetwork::CGestureNetwork() : CPerceptron({kFeatureCount, kHiddenCount, kClassCount}), m_generator(m_set) {}

// 32 hidden units, as the built-ins' network: one per gesture (up to 64) named no more strokes
// right on bench/teaching's persons, and cost recognition time with large sets.
CGestureNetwork::CGestureNetwork(const CGestureSet& set) : CGestureNetwork(set, kHiddenCount) {}

CGestureNetwork::CGestureNetwork(const CGestureSet& set, unsigned hidden)
    : CPerceptron({kFeatureCount, hidden, static_cast<unsigned>(set.Count())}), m_set(set), m_generator(set)
{
}

bool CGestureNetwork::GetExample(std::uint16_t iteration, CFloatArray& input, CFloatArray& target)
{
    assert(input.size() == InputCount() && target.size() == OutputCount() && OutputCount() == m_set.Count());
    m_generator.Example(iteration, static_cast<std::uint16_t>(m_iterationCount), input, target, m_targetLow,
                        m_targetHigh);
    return true;
}

} // namespace tarlo
