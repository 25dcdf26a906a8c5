// The reference kernel: straightforward forms of the network's arithmetic (one neuron, one pass
// at a time, written from the formulas and never optimised) and the training run written out
// step by step with them. The tests take it as the oracle for the library's fast paths; the core
// benchmark times the library's run against it. No test framework here, so that both can use it.
#pragma once

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/Perceptron.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarlo::test {

// The stages of a training step, which the network keeps to itself, for the tests that check
// them one at a time.
class CPerceptronPeer {
public:
    static void ComputeDeltas(CPerceptron& net, const CFloatArray& outputs, const CFloatArray& target)
    {
        net.ComputeDeltas(outputs, target);
    }
    static void ComputeWeightChanges(CPerceptron& net, const CFloatArray& layerInputs, double momentum, double rate)
    {
        net.ComputeWeightChanges(layerInputs, momentum, rate);
    }
    static void ApplyWeightChanges(CPerceptron& net) { net.ApplyWeightChanges(); }
};

namespace reference {

// One neuron after another, every factor of the formula, the sum in double from the bias on.
inline void ForwardLayer(const CPerceptron& net, const CFloatArray& below, CFloatArray& out, std::uint16_t& cursor)
{
    const double g = net.m_inputGain;
    for (std::size_t j = 0; j < out.size(); ++j) {
        double s = ((static_cast<double>(net.m_weights[cursor]) * static_cast<double>(net.m_biasInput)) * g) / g;
        ++cursor;
        for (std::size_t k = 0; k < below.size(); ++k) {
            s = s + ((static_cast<double>(below[k]) * g) * (static_cast<double>(net.m_weights[cursor]) * g)) / g;
            ++cursor;
        }
        const float y = static_cast<float>(s);
        out[j] = net.m_activation != nullptr ? static_cast<float>(net.m_activation(y)) : y;
    }
}

inline void Forward(const CPerceptron& net, CFloatArray& input, CFloatArray& output)
{
    std::uint16_t cursor = 0;
    output.resize(net.m_layerSizes[1]);
    ForwardLayer(net, input, output, cursor);
    for (std::size_t l = 2; l < net.m_layerSizes.size(); ++l) {
        input = output;
        output.resize(net.m_layerSizes[l]);
        ForwardLayer(net, input, output, cursor);
    }
}

inline CFloatArray ForwardAll(const CPerceptron& net, const CFloatArray& input)
{
    CFloatArray below = input;
    CFloatArray result;
    std::uint16_t cursor = 0;
    for (std::size_t l = 1; l < net.m_layerSizes.size(); ++l) {
        CFloatArray out(net.m_layerSizes[l]);
        ForwardLayer(net, below, out, cursor);
        result.insert(result.end(), out.begin(), out.end());
        below = out;
    }
    return result;
}

// 29 separate passes on freshly built template features.
inline float TemplateError(const CPerceptron& net)
{
    const std::size_t n = net.OutputCount();
    double sum = 0.0;
    for (std::size_t c = 0; c < n; ++c) {
        CFloatArray input(kFeatureCount);
        AnglesToFeatures(GestureTemplates[c], input);
        CFloatArray output;
        Forward(net, input, output);
        for (std::size_t o = 0; o < n; ++o) {
            const double t = o == c ? net.m_targetHigh : net.m_targetLow;
            sum = sum + (static_cast<double>(output[o]) - t) * (static_cast<double>(output[o]) - t);
        }
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n * n)));
}

// The step with the reference forward pass; the three later stages are the library's own,
// which the worked examples and the gradient check cover.
inline void TrainStep(CPerceptron& net, const CFloatArray& input, const CFloatArray& target, double rate,
                      double momentum)
{
    CFloatArray values = ForwardAll(net, input);
    CPerceptronPeer::ComputeDeltas(net, values, target);
    values.insert(values.begin(), input.begin(), input.end());
    values.resize(values.size() - net.OutputCount());
    CPerceptronPeer::ComputeWeightChanges(net, values, momentum, rate);
    CPerceptronPeer::ApplyWeightChanges(net);
}

// The training run written out step by step with the passes above: deltas and changes sized by
// hand, random weights in [-0.25, 0.25], Sigmoid, then n iterations of example, error, column
// and step. The curve has a column every n / width + 1 iterations (none for width <= 0): each
// calls column(x, height), height 10 times the errors summed since the last, truncated.
template <class ColumnFunction>
void TrainingRun(CPerceptron& net, std::uint32_t n, int width, double rate, double momentum, ColumnFunction column)
{
    std::size_t neurons = 0;
    for (std::size_t l = 1; l < net.m_layerSizes.size(); ++l)
        neurons += net.m_layerSizes[l];
    net.m_deltas.resize(neurons);
    net.m_weightChanges.resize(net.m_weights.size());
    net.Randomize(-0.25f, 0.25f);
    net.m_activation = Sigmoid;
    net.m_activationDerivative = SigmoidDerivative;
    CFloatArray input(net.InputCount());
    CFloatArray target(net.OutputCount());
    net.m_iterationCount = n;
    const std::uint32_t k = width > 0 ? n / static_cast<std::uint32_t>(width) + 1 : 0;
    float sum = 0.0f;
    int x = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        net.GetExample(static_cast<std::uint16_t>(i), input, target);
        sum = static_cast<float>(static_cast<double>(sum) + TemplateError(net));
        if (k != 0 && i % k == 0) {
            column(x, static_cast<int>(10.0 * static_cast<double>(sum)));
            sum = 0.0f;
            ++x;
        }
        TrainStep(net, input, target, rate, momentum);
    }
}

} // namespace reference

} // namespace tarlo::test
