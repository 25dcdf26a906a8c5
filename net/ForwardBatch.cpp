// Forward passes of a batch of examples side by side, one lane per example. Each lane sums its
// own neuron's terms in input order from the bias term on, in double, and rounds where a single
// pass rounds, so every lane's result is bit for bit Forward's on its example; only the order in
// which independent sums are formed changes, so that many of them are in flight at once.
#include "net/Perceptron.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarlo {

namespace {

constexpr std::size_t kLaneBlock = 16; // lanes summed together: 8 SSE2 registers of accumulators
static_assert(kBatchLanes % kLaneBlock == 0);

// A layer width compiled on its own, so that its loops are fully known: both layers of the
// gesture network have 32 inputs, and the error measure runs them 7000 times in a training run.
constexpr std::size_t kUnrolledInputs = 32;

// Block sums of one neuron over kLaneBlock lanes from lane `first` on: acc[t] = bias + sum over
// k < inputs of below[k][first + t] * w[1 + k], added in k order, each lane on its own. SSE2
// (every x86-64) adds two lanes per instruction; the operations are the same IEEE double ones
// as the scalar loop's. Inputs: the input count when known at compile time, else 0.
template <std::size_t Inputs>
void SumLanes(const double* below, std::size_t inputCount, std::size_t first, const float* w, double* acc)
{
    const std::size_t inputs = Inputs != 0 ? Inputs : inputCount;
#if defined(__SSE2__)
    constexpr std::size_t kPairs = kLaneBlock / 2;
    __m128d sums[kPairs];
    const __m128d bias = _mm_set1_pd(static_cast<double>(w[0]));
    for (std::size_t p = 0; p < kPairs; ++p)
        sums[p] = bias;
    for (std::size_t k = 0; k < inputs; ++k) {
        const __m128d weight = _mm_set1_pd(static_cast<double>(w[1 + k]));
        const double* values = below + k * kBatchLanes + first;
        for (std::size_t p = 0; p < kPairs; ++p)
            sums[p] = _mm_add_pd(sums[p], _mm_mul_pd(_mm_loadu_pd(values + 2 * p), weight));
    }
    for (std::size_t p = 0; p < kPairs; ++p)
        _mm_storeu_pd(acc + 2 * p, sums[p]);
#else
    for (std::size_t t = 0; t < kLaneBlock; ++t)
        acc[t] = static_cast<double>(w[0]);
    for (std::size_t k = 0; k < inputs; ++k) {
        const double weight = w[1 + k];
        const double* values = below + k * kBatchLanes + first;
        for (std::size_t t = 0; t < kLaneBlock; ++t)
            acc[t] += values[t] * weight;
    }
#endif
}

// A neuron's outputs in lanes 0 .. count - 1 from their net inputs (already rounded to float).
void ActivateLanes(ActivationFunction activation, double* lanes, std::size_t count)
{
    if (activation == nullptr)
        return;
    if (activation == &Sigmoid) {
        // Sigmoid's own formula, split so that the divisions of many lanes overlap.
        double powers[kBatchLanes];
        for (std::size_t t = 0; t < count; ++t)
            powers[t] = std::exp(-static_cast<double>(static_cast<float>(lanes[t])));
        for (std::size_t t = 0; t < count; ++t)
            lanes[t] = static_cast<float>(1.0 / (1.0 + powers[t]));
        return;
    }
    for (std::size_t t = 0; t < count; ++t)
        lanes[t] = static_cast<float>(activation(static_cast<float>(lanes[t])));
}

} // namespace

void CPerceptron::ForwardBatch(CBatchValues& input, std::size_t count, CBatchValues& output) const
{
    assert(m_layerSizes.size() >= 2 && count <= kBatchLanes && input.size() == InputCount() * kBatchLanes);
    if (m_inputGain != 1.0f || m_biasInput != 1.0f) {
        ForwardBatchOneByOne(input, count, output);
        return;
    }
    const std::size_t lanes = (count + kLaneBlock - 1) / kLaneBlock * kLaneBlock;
    std::size_t cursor = 0;
    for (std::size_t l = 1; l < m_layerSizes.size(); ++l) {
        if (l > 1)
            input.swap(output);
        const std::size_t inputs = m_layerSizes[l - 1];
        const std::size_t neurons = m_layerSizes[l];
        assert(cursor + neurons * (inputs + 1) <= m_weights.size());
        output.resize(neurons * kBatchLanes);
        for (std::size_t j = 0; j < neurons; ++j) {
            const float* w = m_weights.data() + cursor + j * (inputs + 1);
            double* out = output.data() + j * kBatchLanes;
            for (std::size_t first = 0; first < lanes; first += kLaneBlock) {
                double acc[kLaneBlock];
                if (inputs == kUnrolledInputs)
                    SumLanes<kUnrolledInputs>(input.data(), inputs, first, w, acc);
                else
                    SumLanes<0>(input.data(), inputs, first, w, acc);
                for (std::size_t t = 0; t < kLaneBlock; ++t)
                    out[first + t] = static_cast<float>(acc[t]);
            }
            ActivateLanes(m_activation, out, count);
        }
        cursor += neurons * (inputs + 1);
    }
}

// The general formula, lane by lane through Forward: its factors of gain and bias input are
// written out in one place only.
void CPerceptron::ForwardBatchOneByOne(const CBatchValues& input, std::size_t count, CBatchValues& output) const
{
    const std::size_t inputs = InputCount();
    output.assign(static_cast<std::size_t>(OutputCount()) * kBatchLanes, 0.0);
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
