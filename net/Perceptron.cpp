// Construction, forward passes, random start and activation functions of CPerceptron.
// Numbers at rest are float32; each neuron's net input is summed in double from the bias term
// to the last term, in input order, and rounded to float once (so is its activation).
#include "net/Perceptron.h"

#include "net/RandomSource.h"
#include "net/SigmoidLanes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace tarlo {

namespace {

// W = sum over l >= 1 of n_l * (n_{l-1} + 1), in 16-bit unsigned arithmetic as the file format
// and the weight cursor count it.
std::uint16_t WeightCount(const CCountArray& sizes)
{
    std::uint16_t count = 0;
    for (std::size_t l = 1; l < sizes.size(); ++l)
        count = static_cast<std::uint16_t>(count + sizes[l] * (sizes[l - 1] + 1));
    return count;
}

// Neurons whose sums run side by side in the unit-gain path: independent accumulators hide the
// latency of the double additions, and each still adds its own terms in input order.
constexpr std::size_t kNeuronBlock = 8;

// sums[b] for b < Count: the net inputs of Count consecutive neurons, neuron b consuming its
// inputs + 1 weights from weights + b * (inputs + 1) on, summed in double in input order.
// Valid only when m_inputGain and m_biasInput are exactly 1.0: then x * 1 and x / 1 are exact
// and the general formula reduces to s = bias + sum of below[k] * w_k (each product exact).
template <std::size_t Count>
void SumBlockUnitGain(const float* below, std::size_t inputs, const float* weights, double* sums)
{
    const std::size_t stride = inputs + 1;
    double acc[Count];
    for (std::size_t b = 0; b < Count; ++b)
        acc[b] = static_cast<double>(weights[b * stride]);
    for (std::size_t k = 0; k < inputs; ++k) {
        const double value = static_cast<double>(below[k]);
        for (std::size_t b = 0; b < Count; ++b)
            acc[b] += value * static_cast<double>(weights[b * stride + 1 + k]);
    }
    for (std::size_t b = 0; b < Count; ++b)
        sums[b] = acc[b];
}

// A neuron's output from its net input: the activation rounded to float, or the net input itself.
float Activated(ActivationFunction activation, float netInput)
{
    return activation != nullptr ? static_cast<float>(activation(netInput)) : netInput;
}

// The layer's neurons, kNeuronBlock at a time, from their first weight `weights` on.
void ForwardLayerUnitGain(const CFloatArray& below, CFloatArray& out, const float* weights,
                          ActivationFunction activation)
{
    const std::size_t inputs = below.size();
    const std::size_t stride = inputs + 1;
    double sums[kNeuronBlock];
    std::size_t j = 0;
    for (; j + kNeuronBlock <= out.size(); j += kNeuronBlock) {
        SumBlockUnitGain<kNeuronBlock>(below.data(), inputs, weights + j * stride, sums);
        if (activation == &Sigmoid) { // the block's logistic at once, bit for bit the same
            for (double& sum : sums)
                sum = static_cast<float>(sum);
            SigmoidLanes(sums, kNeuronBlock);
            std::copy(std::begin(sums), std::end(sums), out.begin() + static_cast<std::ptrdiff_t>(j));
            continue;
        }
        for (std::size_t b = 0; b < kNeuronBlock; ++b)
            out[j + b] = Activated(activation, static_cast<float>(sums[b]));
    }
    for (; j < out.size(); ++j) {
        SumBlockUnitGain<1>(below.data(), inputs, weights + j * stride, sums);
        out[j] = Activated(activation, static_cast<float>(sums[0]));
    }
}

} // namespace

double Sigmoid(float x) { return 1.0 / (1.0 + std::exp(-static_cast<double>(x))); }

double SigmoidDerivative(float y)
{
    const double output = y;
    return (1.0 - output) * output;
}

CPerceptron::CPerceptron(std::initializer_list<unsigned> layerSizes) : CPerceptron(std::vector<unsigned>(layerSizes)) {}

CPerceptron::CPerceptron(const std::vector<unsigned>& layerSizes)
{
    m_layerSizes.reserve(layerSizes.size());
    for (unsigned size : layerSizes)
        m_layerSizes.push_back(static_cast<std::uint16_t>(size));
    m_weights.assign(WeightCount(m_layerSizes), 0.0f);
    for (std::size_t l = 1; l < m_layerSizes.size(); ++l)
        m_batchLayers.push_back(BatchLayerFor(m_layerSizes[l - 1]));
}

std::uint16_t CPerceptron::InputCount() const
{
    assert(!m_layerSizes.empty());
    return m_layerSizes.front();
}

std::uint16_t CPerceptron::OutputCount() const
{
    assert(!m_layerSizes.empty());
    return m_layerSizes.back();
}

void CPerceptron::ForwardLayer(const CFloatArray& below, CFloatArray& out, std::uint16_t& cursor) const
{
    const std::size_t inputs = below.size();
    const std::size_t neurons = out.size();
    assert(static_cast<std::size_t>(cursor) + neurons * (inputs + 1) <= m_weights.size());

    if (m_inputGain == 1.0f && m_biasInput == 1.0f) {
        ForwardLayerUnitGain(below, out, m_weights.data() + cursor, m_activation);
        cursor = static_cast<std::uint16_t>(cursor + neurons * (inputs + 1));
        return;
    }

    // The general formula, with every factor of it.
    const double gain = m_inputGain;
    for (std::size_t j = 0; j < neurons; ++j) {
        double sum = ((static_cast<double>(m_weights[cursor]) * m_biasInput) * gain) / gain;
        ++cursor;
        for (std::size_t k = 0; k < inputs; ++k) {
            sum += ((static_cast<double>(below[k]) * gain) * (static_cast<double>(m_weights[cursor]) * gain)) / gain;
            ++cursor;
        }
        out[j] = Activated(m_activation, static_cast<float>(sum));
    }
}

void CPerceptron::Forward(CFloatArray& input, CFloatArray& output) const
{
    assert(m_layerSizes.size() >= 2 && input.size() == InputCount());
    std::uint16_t cursor = 0;
    output.resize(m_layerSizes[1]);
    ForwardLayer(input, output, cursor);
    for (std::size_t l = 2; l < m_layerSizes.size(); ++l) {
        input.assign(output.begin(), output.end());
        output.resize(m_layerSizes[l]);
        ForwardLayer(input, output, cursor);
    }
    assert(cursor == m_weights.size()); // every weight used exactly once
}

void CPerceptron::ForwardAll(const CFloatArray& input, CFloatArray& result) const
{
    assert(m_layerSizes.size() >= 2 && input.size() == InputCount());
    std::uint16_t cursor = 0;
    CFloatArray below(input);
    CFloatArray layer(m_layerSizes[1]);
    ForwardLayer(below, layer, cursor);
    result.assign(layer.begin(), layer.end());
    for (std::size_t l = 2; l < m_layerSizes.size(); ++l) {
        below.swap(layer);
        layer.resize(m_layerSizes[l]);
        ForwardLayer(below, layer, cursor);
        result.insert(result.end(), layer.begin(), layer.end());
    }
    assert(cursor == m_weights.size()); // every weight used exactly once
}

void CPerceptron::Randomize(float lo, float hi)
{
    // 1/32767 as float: exactly 32769 * 2^-30.
    constexpr float kScale = 1.0f / 32767.0f;
    static_assert(kScale == 32769.0f / 1073741824.0f);
    const float range = static_cast<float>(static_cast<double>(hi) - static_cast<double>(lo));
    for (float& weight : m_weights) {
        const int r = DrawRandom();
        weight = static_cast<float>(static_cast<double>(lo) +
                                    (r * static_cast<double>(kScale)) * static_cast<double>(range));
    }
}

void CPerceptron::SetWeights(CFloatArray weights)
{
    assert(weights.size() == m_weights.size());
    m_weights = std::move(weights);
}

void CPerceptron::UseSigmoid()
{
    m_activation = Sigmoid;
    m_activationDerivative = SigmoidDerivative;
}

} // namespace tarlo
