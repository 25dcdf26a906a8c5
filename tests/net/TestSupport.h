// Helpers shared by the tests of net/ and training/: random sources that a test controls, and
// straightforward forms of the network's arithmetic (one neuron, one pass at a time, written
// from the formulas and never optimised) that serve as the oracle for the library's fast paths.
#pragma once

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/Perceptron.h"
#include "net/RandomSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace tarlo::test {

// Makes `source` the process-wide random source for one scope.
class CRandomSourceScope {
public:
    explicit CRandomSourceScope(IRandomSource& source) : m_previous(SetRandomSource(&source)) {}
    ~CRandomSourceScope() { SetRandomSource(m_previous); }
    CRandomSourceScope(const CRandomSourceScope&) = delete;
    CRandomSourceScope& operator=(const CRandomSourceScope&) = delete;

private:
    IRandomSource* m_previous;
};

// The process's generator as it is at program start, counting its draws.
class CCountingSource final : public IRandomSource {
public:
    int Next() override
    {
        ++m_draws;
        return m_generator.Next();
    }
    CLinearCongruentialSource m_generator;
    std::size_t m_draws = 0;
};

// Draw number n (0-based) answers script(n); a test fails if it draws past `limit`.
class CScriptedSource final : public IRandomSource {
public:
    CScriptedSource(std::vector<int> values) : m_values(std::move(values)) {}
    int Next() override
    {
        if (m_draws >= m_values.size()) {
            ADD_FAILURE() << "more draws than scripted (" << m_values.size() << ")";
            return 0;
        }
        return m_values[m_draws++];
    }
    std::vector<int> m_values;
    std::size_t m_draws = 0;
};

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline ::testing::AssertionResult SameBits(const CFloatArray& a, const CFloatArray& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a[i] << " and " << b[i] << " (of " << a.size() << ")";
    return ::testing::AssertionSuccess();
}

// Deterministic values uniform in [lo, hi].
inline CFloatArray RandomFloats(std::size_t count, float lo, float hi, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> distribution(lo, hi);
    CFloatArray values(count);
    for (float& value : values)
        value = distribution(engine);
    return values;
}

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

} // namespace reference
} // namespace tarlo::test
