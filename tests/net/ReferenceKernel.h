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

// What the network keeps to itself, for the tests that look inside: its fields as they are (to
// set up by hand, reshape or break on purpose) and the stages of a training step, to check them
// one at a time.
class CPerceptronPeer {
public:
    static CFloatArray& Weights(CPerceptron& net) { return net.m_weights; }
    static CFloatArray& Deltas(CPerceptron& net) { return net.m_deltas; }
    static CFloatArray& WeightChanges(CPerceptron& net) { return net.m_weightChanges; }
    static void SetInputGain(CPerceptron& net, float gain) { net.m_inputGain = gain; }
    static void SetBiasInput(CPerceptron& net, float biasInput) { net.m_biasInput = biasInput; }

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
    const double g = net.InputGain();
    const CFloatArray& weights = net.Weights();
    for (std::size_t j = 0; j < out.size(); ++j) {
        double s = ((static_cast<double>(weights[cursor]) * static_cast<double>(net.BiasInput())) * g) / g;
        ++cursor;
        for (std::size_t k = 0; k < below.size(); ++k) {
            s = s + ((static_cast<double>(below[k]) * g) * (static_cast<double>(weights[cursor]) * g)) / g;
            ++cursor;
        }
        const float y = static_cast<float>(s);
        out[j] = net.Activation() != nullptr ? static_cast<float>(net.Activation()(y)) : y;
    }
}

inline void Forward(const CPerceptron& net, CFloatArray& input, CFloatArray& output)
{
    std::uint16_t cursor = 0;
    output.resize(net.LayerSizes()[1]);
    ForwardLayer(net, input, output, cursor);
    for (std::size_t l = 2; l < net.LayerSizes().size(); ++l) {
        input = output;
        output.resize(net.LayerSizes()[l]);
        ForwardLayer(net, input, output, cursor);
    }
}

inline CFloatArray ForwardAll(const CPerceptron& net, const CFloatArray& input)
{
    CFloatArray below = input;
    CFloatArray result;
    std::uint16_t cursor = 0;
    for (std::size_t l = 1; l < net.LayerSizes().size(); ++l) {
        CFloatArray out(net.LayerSizes()[l]);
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
            const double t = o == c ? net.TargetHigh() : net.TargetLow();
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
// network: what holds the perceptron (Perceptron()) and provides the examples (GetExample).
template <class Network, class ColumnFunction>
void TrainingRun(Network& network, std::uint32_t n, int width, double rate, double momentum, ColumnFunction column)
{
    CPerceptron& net = network.Perceptron();
    std::size_t neurons = 0;
    for (std::size_t l = 1; l < net.LayerSizes().size(); ++l)
        neurons += net.LayerSizes()[l];
    CPerceptronPeer::Deltas(net).resize(neurons);
    CPerceptronPeer::WeightChanges(net).resize(net.Weights().size());
    net.Randomize(-0.25f, 0.25f);
    net.UseSigmoid();
    CFloatArray input(net.InputCount());
    CFloatArray target(net.OutputCount());
    net.SetIterationCount(n);
    const std::uint32_t k = width > 0 ? n / static_cast<std::uint32_t>(width) + 1 : 0;
    float sum = 0.0f;
    int x = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        network.GetExample(static_cast<std::uint16_t>(i), input, target);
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
