// The float forward pass: Forward's formula with every sum and the logistic function in float,
// for callers that name a stroke with a large network and need only the order of its outputs.
#include "net/Perceptron.h"
#include "net/SigmoidLanes.h"
#include "net/VectorLanes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if TARLO_LANES_AVX2
#include <immintrin.h>
#endif

namespace tarlo {

namespace {

// The widest layer below the last that the pass takes: its values live on the stack.
constexpr std::size_t kWidestFloatLayer = 256;

// One layer of `neurons` neurons on `inputs` values: each neuron's bias plus its weights on the
// values (8 at a time in two SSE2 registers, every x86-64 has them), the logistic function
// applied when `activate`.
void FloatLayer(const float* below, std::size_t inputs, const float* weights, std::size_t neurons, float* out,
                bool activate)
{
    const std::size_t stride = inputs + 1;
    for (std::size_t j = 0; j < neurons; ++j) {
        const float* w = weights + j * stride + 1;
        float sum = weights[j * stride];
        std::size_t k = 0;
#if defined(__SSE2__)
        __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
        for (; k + 8 <= inputs; k += 8) {
            low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(w + k), _mm_loadu_ps(below + k)));
            high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(w + k + 4), _mm_loadu_ps(below + k + 4)));
        }
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(low, high));
        sum += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
        for (; k < inputs; ++k)
            sum += w[k] * below[k];
        out[j] = activate ? LogisticFloat(sum) : sum;
    }
}

#if TARLO_LANES_AVX2
// The same layer with each neuron's two four-lane sums in one AVX2 register, four neurons at a
// time: the same products and sums lane by lane, its halves added as the two SSE2 registers are,
// and each neuron's four lanes added pairwise, (0 + 1) + (2 + 3), as above, so the same bits.
TARLO_TARGET_AVX2 __m128 NeuronLanes(const float* w, const float* below, std::size_t inputs)
{
    __m256 both = _mm256_setzero_ps();
    for (std::size_t k = 0; k + 8 <= inputs; k += 8)
        both = _mm256_add_ps(both, _mm256_mul_ps(_mm256_loadu_ps(w + k), _mm256_loadu_ps(below + k)));
    return _mm_add_ps(_mm256_castps256_ps128(both), _mm256_extractf128_ps(both, 1));
}

TARLO_TARGET_AVX2 void FloatLayerAvx2(const float* below, std::size_t inputs, const float* weights, std::size_t neurons,
                                      float* out, bool activate)
{
    if (inputs % 8 != 0) { // a tail after the lanes: one neuron at a time, as above
        FloatLayer(below, inputs, weights, neurons, out, activate);
        return;
    }
    const std::size_t stride = inputs + 1;
    std::size_t j = 0;
    for (; j + 4 <= neurons; j += 4) {
        const float* w = weights + j * stride;
        const __m128 lanes =
            _mm_hadd_ps(_mm_hadd_ps(NeuronLanes(w + 1, below, inputs), NeuronLanes(w + stride + 1, below, inputs)),
                        _mm_hadd_ps(NeuronLanes(w + 2 * stride + 1, below, inputs),
                                    NeuronLanes(w + 3 * stride + 1, below, inputs)));
        const __m128 bias = _mm_setr_ps(w[0], w[stride], w[2 * stride], w[3 * stride]);
        _mm_storeu_ps(out + j, _mm_add_ps(bias, lanes));
    }
    for (; j < neurons; ++j) {
        float lanes[4];
        _mm_storeu_ps(lanes, NeuronLanes(weights + j * stride + 1, below, inputs));
        out[j] = weights[j * stride] + ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
    }
    if (activate) {
        for (std::size_t n = 0; n < neurons; ++n)
            out[n] = LogisticFloat(out[n]);
    }
}
#endif

// The layer's variant for this processor (Avx2Lanes).
using CFloatLayer = void (*)(const float*, std::size_t, const float*, std::size_t, float*, bool);
CFloatLayer PickedFloatLayer()
{
#if TARLO_LANES_AVX2
    if (Avx2Lanes())
        return FloatLayerAvx2;
#endif
    return FloatLayer;
}

} // namespace

float LogisticFloat(float x) { return 1.0f / (1.0f + std::exp(-x)); }

bool CPerceptron::ForwardFloatNetInputs(const CFloatArray& input, CFloatArray& netInputs) const
{
    if (m_layerSizes.size() < 2 || input.size() != InputCount() || m_inputGain != 1.0f || m_biasInput != 1.0f ||
        m_activation != &Sigmoid)
        return false;
    for (std::size_t l = 1; l + 1 < m_layerSizes.size(); ++l)
        if (m_layerSizes[l] > kWidestFloatLayer)
            return false;
    std::array<float, kWidestFloatLayer> between[2];
    const float* below = input.data();
    std::size_t cursor = 0;
    netInputs.resize(OutputCount());
    const CFloatLayer layer = PickedFloatLayer();
    for (std::size_t l = 1; l < m_layerSizes.size(); ++l) {
        const std::size_t inputs = m_layerSizes[l - 1];
        const std::size_t neurons = m_layerSizes[l];
        const bool last = l + 1 == m_layerSizes.size();
        float* out = last ? netInputs.data() : between[l % 2].data();
        assert(cursor + neurons * (inputs + 1) <= m_weights.size());
        layer(below, inputs, m_weights.data() + cursor, neurons, out, !last);
        cursor += neurons * (inputs + 1);
        below = out;
    }
    assert(cursor == m_weights.size()); // every weight used exactly once
    return true;
}

} // namespace tarlo
