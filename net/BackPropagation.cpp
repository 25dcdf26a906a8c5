// One back-propagation step with momentum: forward pass, error terms from the output layer down,
// weight changes smoothed with the previous change of each weight, then the weights. Every error
// term and change comes from the weights as they were before the step; each formula runs in
// double and is rounded to float where it is stored.
#include "net/Perceptron.h"

#include <cassert>

namespace tarlo {

std::size_t CPerceptron::NeuronOffset(std::size_t layer) const
{
    std::size_t offset = 0;
    for (std::size_t l = 1; l < layer; ++l)
        offset += m_layerSizes[l];
    return offset;
}

std::size_t CPerceptron::WeightOffset(std::size_t layer) const
{
    std::size_t offset = 0;
    for (std::size_t l = 1; l < layer; ++l)
        offset += static_cast<std::size_t>(m_layerSizes[l]) * (m_layerSizes[l - 1] + 1u);
    return offset;
}

void CPerceptron::PrepareTraining()
{
    std::uint16_t neurons = 0;
    for (std::size_t l = 1; l < m_layerSizes.size(); ++l)
        neurons = static_cast<std::uint16_t>(neurons + m_layerSizes[l]);
    m_deltas.resize(neurons);
    m_weightChanges.resize(m_weights.size());
}

void CPerceptron::TrainStep(const CFloatArray& input, const CFloatArray& target, double learningRate, double momentum)
{
    assert(m_layerSizes.size() >= 2);
    assert(input.size() == InputCount() && target.size() == OutputCount());
    assert(m_activation != nullptr && m_activationDerivative != nullptr);
    assert(m_deltas.size() == NeuronOffset(m_layerSizes.size()) && "PrepareTraining was not called");
    assert(m_weightChanges.size() == m_weights.size() && "PrepareTraining was not called");

    CFloatArray values; // the outputs of every non-input layer, then the layer inputs
    ForwardAll(input, values);
    ComputeDeltas(values, target);

    // The values feeding the weights: the inputs, then the outputs of every layer but the last.
    values.insert(values.begin(), input.begin(), input.end());
    values.resize(values.size() - OutputCount());
    ComputeWeightChanges(values, momentum, learningRate);
    ApplyWeightChanges();
}

void CPerceptron::ComputeDeltas(const CFloatArray& outputs, const CFloatArray& target)
{
    assert(m_deltas.size() == outputs.size());
    assert(m_activationDerivative != nullptr);
    const ActivationFunction derivative = m_activationDerivative;

    // Output layer: f'(y) * (t - y), walking down from the last neuron.
    std::size_t index = m_deltas.size();
    for (std::size_t t = target.size(); t-- > 0;) {
        --index;
        const double y = outputs[index];
        m_deltas[index] = static_cast<float>(derivative(outputs[index]) * (static_cast<double>(target[t]) - y));
    }

    // Hidden layers, top down: each neuron sums, over the neurons q of the layer above (last q
    // first), the weight q applies to it times q's error term; bias weights take no part.
    for (std::size_t l = m_layerSizes.size() - 2; l >= 1; --l) {
        const std::size_t count = m_layerSizes[l];
        const std::size_t aboveCount = m_layerSizes[l + 1];
        const std::size_t aboveDeltas = NeuronOffset(l + 1);
        const std::size_t aboveWeights = WeightOffset(l + 1);
        const std::size_t block = count + 1; // weights per neuron of the layer above
        for (std::size_t j = count; j-- > 0;) {
            --index;
            double sum = 0.0;
            for (std::size_t q = aboveCount; q-- > 0;)
                sum += static_cast<double>(m_weights[aboveWeights + q * block + j + 1]) *
                       static_cast<double>(m_deltas[aboveDeltas + q]);
            m_deltas[index] = static_cast<float>(derivative(outputs[index]) * sum);
        }
    }
    assert(index == 0);
}

void CPerceptron::ComputeWeightChanges(const CFloatArray& layerInputs, double momentum, double learningRate)
{
    assert(m_weightChanges.size() == m_weights.size());
    const double keep = 1.0 - momentum; // the share of the new gradient term
    const double bias = m_biasInput;
    std::size_t cursor = 0;
    std::size_t neuron = 0;
    std::size_t offset = 0;
    for (std::size_t l = 1; l < m_layerSizes.size(); ++l) {
        const std::size_t inputs = m_layerSizes[l - 1];
        assert(offset + inputs <= layerInputs.size());
        for (std::size_t j = 0; j < m_layerSizes[l]; ++j, ++neuron) {
            const double delta = m_deltas[neuron];
            float& biasChange = m_weightChanges[cursor++];
            biasChange = static_cast<float>(learningRate * (keep * (delta * bias) + momentum * biasChange));
            for (std::size_t k = 0; k < inputs; ++k) {
                float& change = m_weightChanges[cursor++];
                change = static_cast<float>(
                    learningRate * (keep * (static_cast<double>(layerInputs[offset + k]) * delta) + momentum * change));
            }
        }
        offset += inputs;
    }
    assert(cursor == m_weights.size());
}

void CPerceptron::ApplyWeightChanges()
{
    assert(m_weightChanges.size() == m_weights.size());
    for (std::size_t i = 0; i < m_weights.size(); ++i)
        m_weights[i] = static_cast<float>(static_cast<double>(m_weightChanges[i]) + static_cast<double>(m_weights[i]));
}

} // namespace tarlo
