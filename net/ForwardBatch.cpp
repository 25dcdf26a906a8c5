// Forward passes of a batch of examples side by side, one lane per example. Each lane sums its
// own neuron's terms in input order from the bias term on, in double, and rounds where a single
// pass rounds, so every lane's result is bit for bit Forward's on its example; only the order in
// which independent sums are formed changes, so that many of them are in flight at once.
#include "net/Perceptron.h"

#include "net/SigmoidLanes.h"
#include "net/VectorLanes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>

namespace tarlo {

namespace {

constexpr std::size_t kLaneBlock = 16; // lanes summed together: 4 groups of accumulators
constexpr std::size_t kGroups = kLaneBlock / kLaneWidth;
static_assert(kBatchLanes % kLaneBlock == 0);

// One layer for lanes 0 .. count - 1: neurons neurons on `inputs` values each (Inputs when known
// at compile time, else 0), their weights from `weights` on, every block of 16 lanes that holds
// a used lane summed: acc[t] = bias + sum over k of below[k][t] * w[1 + k], added in k order,
// each lane on its own, then rounded to float and activated.
template <std::size_t Inputs>
TARLO_LANES_INLINE void BatchLayerBody(const double* below, std::size_t inputCount, const float* weights,
                                       std::size_t neurons, ActivationFunction activation, std::size_t count,
                                       double* out)
{
    assert(Inputs == 0 || Inputs == inputCount);
    const std::size_t inputs = Inputs != 0 ? Inputs : inputCount;
    const std::size_t lanes = (count + kLaneBlock - 1) / kLaneBlock * kLaneBlock;
    for (std::size_t j = 0; j < neurons; ++j) {
        const float* w = weights + j * (inputs + 1);
        double* row = out + j * kBatchLanes;
        for (std::size_t first = 0; first < lanes; first += kLaneBlock) {
            CDoubleLanes sums[kGroups];
            for (std::size_t g = 0; g < kGroups; ++g)
                sums[g] = LanesOf(static_cast<double>(w[0]));
            for (std::size_t k = 0; k < inputs; ++k) {
                const double weight = w[1 + k];
                const double* values = below + k * kBatchLanes + first;
                for (std::size_t g = 0; g < kGroups; ++g)
                    sums[g] = sums[g] + LoadLanes(values + kLaneWidth * g) * weight;
            }
            for (std::size_t g = 0; g < kGroups; ++g)
                StoreLanes(row + first + kLaneWidth * g, RoundedToFloat(sums[g]));
        }
        if (activation == &Sigmoid) // whole groups: the lanes past count hold sums too
            SigmoidLanes(row, (count + kLaneWidth - 1) / kLaneWidth * kLaneWidth);
        else if (activation != nullptr)
            for (std::size_t t = 0; t < count; ++t)
                row[t] = static_cast<float>(activation(static_cast<float>(row[t])));
    }
}

template <std::size_t Inputs>
void BatchLayerPlain(const double* below, std::size_t inputs, const float* weights, std::size_t neurons,
                     ActivationFunction activation, std::size_t count, double* out)
{
    BatchLayerBody<Inputs>(below, inputs, weights, neurons, activation, count, out);
}

#if TARLO_LANES_AVX2
template <std::size_t Inputs>
TARLO_TARGET_AVX2 void BatchLayerAvx2(const double* below, std::size_t inputs, const float* weights,
                                      std::size_t neurons, ActivationFunction activation, std::size_t count,
                                      double* out)
{
    BatchLayerBody<Inputs>(below, inputs, weights, neurons, activation, count, out);
}
#endif

} // namespace

CBatchLayerFunction BatchLayerFor(std::size_t inputs)
{
    // The gesture networks' layers all have 32 inputs: 32 features, 32 hidden units.
    constexpr std::size_t kUnrolledInputs = 32;
#if TARLO_LANES_AVX2
    if (Avx2Lanes())
        return inputs == kUnrolledInputs ? &BatchLayerAvx2<kUnrolledInputs> : &BatchLayerAvx2<0>;
#endif
    return inputs == kUnrolledInputs ? &BatchLayerPlain<kUnrolledInputs> : &BatchLayerPlain<0>;
}

void CPerceptron::ForwardBatch(const CBatchValues& input, std::size_t count, std::span<double> output) const
{
    assert(m_layerSizes.size() >= 2 && count <= kBatchLanes && input.size() == InputCount() * kBatchLanes);
    assert(output.size() == OutputCount() * kBatchLanes && m_batchLayers.size() + 1 == m_layerSizes.size());
    if (m_inputGain != 1.0f || m_biasInput != 1.0f) {
        ForwardBatchOneByOne(input, count, output);
        return;
    }
    const std::size_t layers = m_layerSizes.size() - 1;
    std::size_t widest = 0; // of the layers below the last
    for (std::size_t l = 1; l < layers; ++l)
        widest = std::max<std::size_t>(widest, m_layerSizes[l]);
    // The layers below the last, in turn; every value is written before it is read.
    const std::unique_ptr<double[]> between(new double[2 * widest * kBatchLanes]);
    const double* below = input.data();
    std::size_t cursor = 0;
    for (std::size_t l = 1; l <= layers; ++l) {
        const std::size_t inputs = m_layerSizes[l - 1];
        const std::size_t neurons = m_layerSizes[l];
        assert(cursor + neurons * (inputs + 1) <= m_weights.size());
        double* out = l == layers ? output.data() : between.get() + (l % 2) * widest * kBatchLanes;
        m_batchLayers[l - 1](below, inputs, m_weights.data() + cursor, neurons, m_activation, count, out);
        below = out;
        cursor += neurons * (inputs + 1);
    }
    assert(cursor == m_weights.size()); // every weight used exactly once
}

// The general formula, lane by lane through Forward: its factors of gain and bias input are
// written out in one place only.
void CPerceptron::ForwardBatchOneByOne(const CBatchValues& input, std::size_t count, std::span<double> output) const
{
    const std::size_t inputs = InputCount();
    std::fill(output.begin(), output.end(), 0.0);
    CFloatArray laneInput, laneOutput;
    for (std::size_t t = 0; t < count; ++t) {
        laneInput.resize(inputs);
        for (std::size_t k = 0; k < inputs; ++k)
            laneInput[k] = static_cast<float>(input[k * kBatchLanes + t]);
        Forward(laneInput, laneOutput);
        for (std::size_t o = 0; o < laneOutput.size(); ++o)
            output[o * kBatchLanes + t] = laneOutput[o];
    }
}

} // namespace tarlo
