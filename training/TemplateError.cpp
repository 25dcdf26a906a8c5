// The error measure of a training run: root-mean-square difference between the network's outputs
// on the 29 unperturbed templates and their one-hot targets, over all 29 x 29 outputs.
//
// A training run measures it at every iteration (29 forward passes each, 203,000 in a run of
// 7000), so the system's 32-32-29 network takes a faster road with the same arithmetic: the
// templates' features never change and are computed once, and the 29 passes run side by side,
// one lane per template. Each lane still sums its own neuron's terms in input order from the
// bias term on, in double, rounding where a single pass would, so every result is bit for bit
// that of 29 separate forward passes.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarlo {

namespace {

// Templates are processed in lanes of a fixed width; lanes past the 29th hold zero features and
// their results are never read.
constexpr std::size_t kLanes = 32;
constexpr std::size_t kLaneBlock = 16; // lanes summed together: 8 SSE2 registers of accumulators

// Values of one layer for every template: [unit][template].
template <std::size_t Units>
struct CLaneValues {
    alignas(16) double values[Units][kLanes];
};

// The unperturbed templates' features, [feature][template], as doubles (exact copies of floats).
const CLaneValues<kFeatureCount>& TemplateFeatures()
{
    static const CLaneValues<kFeatureCount> features = [] {
        CLaneValues<kFeatureCount> result{};
        float row[kFeatureCount];
        for (std::size_t c = 0; c < static_cast<std::size_t>(kClassCount); ++c) {
            AnglesToFeatures(GestureTemplates[c], row);
            for (std::size_t k = 0; k < static_cast<std::size_t>(kFeatureCount); ++k)
                result.values[k][c] = row[k];
        }
        return result;
    }();
    return features;
}

// Block sums of one neuron over kLaneBlock lanes: acc[t] = bias + sum over k of below[k][t] * w[k],
// added in k order, each lane on its own. SSE2 (every x86-64) adds two lanes per instruction;
// the operations are the same IEEE double ones as the scalar loop's.
template <std::size_t Inputs>
void SumLanes(const double (*below)[kLanes], std::size_t first, const float* w, double* acc)
{
#if defined(__SSE2__)
    constexpr std::size_t kPairs = kLaneBlock / 2;
    __m128d sums[kPairs];
    const __m128d bias = _mm_set1_pd(static_cast<double>(w[0]));
    for (std::size_t p = 0; p < kPairs; ++p)
        sums[p] = bias;
    for (std::size_t k = 0; k < Inputs; ++k) {
        const __m128d weight = _mm_set1_pd(static_cast<double>(w[1 + k]));
        const double* values = below[k] + first;
        for (std::size_t p = 0; p < kPairs; ++p)
            sums[p] = _mm_add_pd(sums[p], _mm_mul_pd(_mm_load_pd(values + 2 * p), weight));
    }
    for (std::size_t p = 0; p < kPairs; ++p)
        _mm_storeu_pd(acc + 2 * p, sums[p]);
#else
    for (std::size_t t = 0; t < kLaneBlock; ++t)
        acc[t] = static_cast<double>(w[0]);
    for (std::size_t k = 0; k < Inputs; ++k) {
        const double weight = w[1 + k];
        const double* values = below[k] + first;
        for (std::size_t t = 0; t < kLaneBlock; ++t)
            acc[t] += values[t] * weight;
    }
#endif
}

// A neuron's outputs for the 29 templates from their net inputs (already rounded to float).
void ActivateLanes(ActivationFunction activation, double* lanes)
{
    if (activation == nullptr)
        return;
    if (activation == &Sigmoid) {
        // Sigmoid's own formula, split so that the divisions of many lanes overlap.
        double powers[kClassCount];
        for (std::size_t t = 0; t < static_cast<std::size_t>(kClassCount); ++t)
            powers[t] = std::exp(-static_cast<double>(static_cast<float>(lanes[t])));
        for (std::size_t t = 0; t < static_cast<std::size_t>(kClassCount); ++t)
            lanes[t] = static_cast<float>(1.0 / (1.0 + powers[t]));
        return;
    }
    for (std::size_t t = 0; t < static_cast<std::size_t>(kClassCount); ++t)
        lanes[t] = static_cast<float>(activation(static_cast<float>(lanes[t])));
}

// One layer of Units neurons on Inputs values, for every template at once. weights: the layer's
// first weight (bias, then Inputs weights per neuron). Valid only for unit input gain and bias
// input, where the net input is bias + sum of value * weight with every product exact.
template <std::size_t Inputs, std::size_t Units>
void LayerForAllTemplates(const CLaneValues<Inputs>& below, const float* weights, ActivationFunction activation,
                          CLaneValues<Units>& out)
{
    for (std::size_t j = 0; j < Units; ++j) {
        const float* w = weights + j * (Inputs + 1);
        double* lanes = out.values[j];
        for (std::size_t first = 0; first < kLanes; first += kLaneBlock) {
            double acc[kLaneBlock];
            SumLanes<Inputs>(below.values, first, w, acc);
            for (std::size_t t = 0; t < kLaneBlock; ++t)
                lanes[first + t] = static_cast<float>(acc[t]);
        }
        ActivateLanes(activation, lanes);
    }
}

double SquaredError(float output, float target)
{
    const double difference = static_cast<double>(output) - static_cast<double>(target);
    return difference * difference;
}

} // namespace

float CGestureNetwork::TemplateError() const
{
    const bool systemShape = m_layerSizes.size() == 3 && m_layerSizes[0] == kFeatureCount &&
                             m_layerSizes[1] == kHiddenCount && m_layerSizes[2] == kClassCount;
    if (!systemShape || !m_set.IsDefault() || m_inputGain != 1.0f || m_biasInput != 1.0f)
        return TemplateErrorOneByOne();

    CLaneValues<kHiddenCount> hidden;
    CLaneValues<kClassCount> outputs;
    LayerForAllTemplates(TemplateFeatures(), m_weights.data(), m_activation, hidden);
    constexpr std::size_t kFirstOutputWeight = std::size_t{kHiddenCount} * (kFeatureCount + 1); // 1056
    LayerForAllTemplates(hidden, m_weights.data() + kFirstOutputWeight, m_activation, outputs);

    double sum = 0.0; // in class order, then output order, as one pass after another would add
    for (std::size_t c = 0; c < static_cast<std::size_t>(kClassCount); ++c)
        for (std::size_t o = 0; o < static_cast<std::size_t>(kClassCount); ++o)
            sum += SquaredError(static_cast<float>(outputs.values[o][c]), o == c ? m_targetHigh : m_targetLow);
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(kClassCount) * kClassCount)));
}

float CGestureNetwork::TemplateErrorOneByOne() const
{
    const std::size_t classCount = OutputCount();
    const std::size_t angleCount = InputCount() / 2u;
    assert(classCount <= m_set.Count() && angleCount <= static_cast<std::size_t>(kSegmentCount));

    CFloatArray input;
    CFloatArray output;
    double sum = 0.0;
    for (std::size_t c = 0; c < classCount; ++c) {
        // Rebuilt for every class: Forward leaves the hidden outputs in it.
        input.assign(InputCount(), 0.0f);
        AnglesToFeatures(std::span<const float>(ReferenceAngles(c), angleCount),
                         std::span<float>(input).first(2 * angleCount));
        output.resize(classCount);
        Forward(input, output);
        for (std::size_t o = 0; o < classCount; ++o)
            sum += SquaredError(output[o], o == c ? m_targetHigh : m_targetLow);
    }
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(classCount) * static_cast<double>(classCount))));
}

} // namespace tarlo
