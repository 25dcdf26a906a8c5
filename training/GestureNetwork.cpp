// The gesture network: its shapes, its examples from its generator, and its network file.
#include "training/GestureNetwork.h"

#include <cassert>

namespace tarlo {

CGestureNetwork::CGestureNetwork() : m_perceptron({kFeatureCount, kHiddenCount, kClassCount}), m_generator(m_set) {}

// 32 hidden units, as the built-ins' network: one per gesture (up to 64) named no more strokes
// right on bench/teaching's persons, and cost recognition time with large sets.
CGestureNetwork::CGestureNetwork(const CGestureSet& set) : CGestureNetwork(set, kHiddenCount) {}

CGestureNetwork::CGestureNetwork(const CGestureSet& set, unsigned hidden)
    : m_perceptron({kFeatureCount, hidden, static_cast<unsigned>(set.Count())}), m_set(set), m_generator(set)
{
    if (!IsHeaderless())
        m_opinion.SetExamples(m_set, {}); // the built-ins' template paths, before anything is taught
}

bool CGestureNetwork::GetExample(std::uint16_t iteration, CFloatArray& input, CFloatArray& target)
{
    assert(input.size() == InputCount() && target.size() == OutputCount() && OutputCount() == m_set.Count());
    m_generator.Example(iteration, static_cast<std::uint16_t>(m_perceptron.IterationCount()), input, target,
                        m_perceptron.TargetLow(), m_perceptron.TargetHigh());
    return true;
}

bool CGestureNetwork::LoadNetwork(const char* path, std::string* error, CNetworkFileFailure* failure,
                                  ENetworkFormat* format)
{
    CNetworkFileContents contents;
    ENetworkFormat read = ENetworkFormat::Headerless;
    if (!ReadNetworkFile(path, contents, read, error, failure))
        return false;
    if (read == ENetworkFormat::Headerless && IsHeaderless()) {
        m_perceptron.SetWeights(std::move(contents.weights)); // the rest of this network stays, as it always did
    } else {
        CGestureNetwork fresh(contents.set, contents.layerSizes[1]);
        fresh.m_perceptron.SetWeights(std::move(contents.weights));
        fresh.SetTaughtExamples(std::move(contents.strokes));
        *this = std::move(fresh);
    }
    m_perceptron.UseSigmoid(); // a saved network was trained with it
    if (format != nullptr)
        *format = read;
    return true;
}

bool CGestureNetwork::SaveNetwork(const char* path, std::string* error, CNetworkFileFailure* failure) const
{
    if (IsHeaderless()) {
        CNetworkFileFailure why;
        if (m_perceptron.Save(path, error, &why.file))
            return true;
        why.kind = CNetworkFileFailure::EKind::File;
        if (failure != nullptr)
            *failure = why;
        return false;
    }
    CNetworkFileContents contents;
    contents.layerSizes.assign(m_perceptron.LayerSizes().begin(), m_perceptron.LayerSizes().end());
    contents.set = m_set;
    contents.strokes = m_taughtExamples;
    contents.weights = m_perceptron.Weights();
    return WriteNetworkFile(path, contents, error, failure);
}

bool CGestureNetwork::IsHeaderless() const
{
    return m_set.IsDefault() && m_perceptron.LayerSizes() == CCountArray{kFeatureCount, kHiddenCount, kClassCount};
}

} // namespace tarlo
