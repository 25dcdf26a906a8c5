// The logistic function four lanes at a time without the library's exp, bit for bit Sigmoid
// rounded to float. Sigmoid's double result R carries 29 bits more than the float it is rounded
// to, so a close enough estimate decides the float: e ~ exp(-x) by a polynomial (relative error
// a few units in the last place, about 2^-50; the library's exp and the roundings of
// 1 / (1 + e) add less than 2^-50 more), r = 1 / (1 + e), and when r * (1 - 2^-40) and
// r * (1 + 2^-40), which enclose R, round to the same float, that float is Sigmoid's, since
// rounding never decreases. Otherwise (a few lanes in 100,000: R lies within 2^-40 of the point
// halfway between two floats), and for inputs below -86 (results near the smallest floats) or
// NaN, the lane takes Sigmoid itself.
#include "net/SigmoidLanes.h"

#include "net/Perceptron.h"
#include "net/VectorLanes.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tarlo {

namespace {

constexpr double kLog2E = 0x1.71547652b82fep0;
constexpr double kLn2High = 0x1.62e42feep-1; // ln 2 in 32 bits: k * kLn2High is exact for |k| < 2^20
constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
constexpr double kRoundingShift = 0x1.8p52; // x + it - it is x rounded to an integer, |x| < 2^51
constexpr double kMargin = 0x1p-40;
constexpr double kHighestPower = 86.0;  // exp(86) keeps 1 / (1 + e) above the smallest normal float
constexpr double kLowestPower = -100.0; // below it, 1 + e is exactly 1, as in Sigmoid

// 1 / n!, n = 12 down to 0: e^r to 2^-52 for |r| <= ln 2 / 2 (the next term is below 2^-55).
constexpr double kTaylor[] = {1.0 / 479001600.0,
                              1.0 / 39916800.0,
                              1.0 / 3628800.0,
                              1.0 / 362880.0,
                              1.0 / 40320.0,
                              1.0 / 5040.0,
                              1.0 / 720.0,
                              1.0 / 120.0,
                              1.0 / 24.0,
                              1.0 / 6.0,
                              0.5,
                              1.0,
                              1.0};

// Groups of four lanes handled together: their independent chains of multiplications and
// additions overlap (one group alone would wait on each step of its polynomial).
constexpr std::size_t kGroups = 2;

// exp(z) for every lane of z in [kLowestPower, kHighestPower]: z = k ln 2 + r with
// |r| <= ln 2 / 2, e^r by its Taylor polynomial, times 2^k made in the exponent bits.
template <std::size_t Groups>
TARLO_LANES_INLINE void ExpGroups(CDoubleLanes* z)
{
    CDoubleLanes shifted[Groups], r[Groups], e[Groups];
    for (std::size_t g = 0; g < Groups; ++g) {
        shifted[g] = z[g] * kLog2E + kRoundingShift; // k in its low bits
        const CDoubleLanes k = shifted[g] - kRoundingShift;
        r[g] = (z[g] - k * kLn2High) - k * kLn2Low;
        e[g] = LanesOf(kTaylor[0]);
    }
    for (std::size_t n = 1; n < std::size(kTaylor); ++n)
        for (std::size_t g = 0; g < Groups; ++g)
            e[g] = e[g] * r[g] + kTaylor[n];
    for (std::size_t g = 0; g < Groups; ++g) {
        const CBitLanes exponent = (BitsOf(shifted[g]) + 1023) << 52; // 2^k
        z[g] = e[g] * DoublesOf(exponent);
    }
}

// values[0 .. 4 * Groups): each lane decided here gets its result; the returned mask has bit t
// set for each lane t left as it was.
template <std::size_t Groups>
TARLO_LANES_INLINE unsigned SigmoidGroups(double* values)
{
    CDoubleLanes x[Groups], e[Groups];
    for (std::size_t g = 0; g < Groups; ++g) {
        x[g] = LoadLanes(values + kLaneWidth * g);
        const CDoubleLanes z = -x[g];
        e[g] = Select(z < kLowestPower, LanesOf(kLowestPower), Select(z > kHighestPower, LanesOf(kHighestPower), z));
    }
    ExpGroups<Groups>(e);
    unsigned left = 0;
    for (std::size_t g = 0; g < Groups; ++g) {
        const CDoubleLanes r = 1.0 / (1.0 + e[g]);
        const CDoubleLanes low = RoundedToFloat(r * (1.0 - kMargin));
        const CDoubleLanes high = RoundedToFloat(r * (1.0 + kMargin));
        const CBitLanes decided = (low == high) & (x[g] >= -kHighestPower); // NaN: neither
        StoreLanes(values + kLaneWidth * g, Select(decided, low, x[g]));
        left |= UnsetLanes(decided) << (kLaneWidth * g);
    }
    return left;
}

double SigmoidAsFloat(double value) { return static_cast<float>(Sigmoid(static_cast<float>(value))); }

TARLO_LANES_INLINE void SigmoidLanesBody(double* values, std::size_t count)
{
    std::size_t t = 0;
    const auto finish = [&](std::size_t lanes, unsigned left) {
        for (std::size_t u = 0; left != 0; ++u, left >>= 1)
            if ((left & 1u) != 0)
                values[t + u] = SigmoidAsFloat(values[t + u]);
        t += lanes;
    };
    for (; t + kGroups * kLaneWidth <= count;)
        finish(kGroups * kLaneWidth, SigmoidGroups<kGroups>(values + t));
    for (; t + kLaneWidth <= count;)
        finish(kLaneWidth, SigmoidGroups<1>(values + t));
    for (; t < count; ++t)
        values[t] = SigmoidAsFloat(values[t]);
}

void SigmoidLanesPlain(double* values, std::size_t count) { SigmoidLanesBody(values, count); }

#if TARLO_LANES_AVX2
TARLO_TARGET_AVX2 void SigmoidLanesAvx2(double* values, std::size_t count) { SigmoidLanesBody(values, count); }
#endif

std::atomic<bool> g_avx2Lanes{HasAvx2()};

} // namespace

bool Avx2Lanes() { return g_avx2Lanes.load(std::memory_order_relaxed); }

void SetAvx2Lanes(bool on) { g_avx2Lanes.store(on && HasAvx2(), std::memory_order_relaxed); }

void SigmoidLanes(double* values, std::size_t count)
{
#if TARLO_LANES_AVX2
    if (Avx2Lanes()) {
        SigmoidLanesAvx2(values, count);
        return;
    }
#endif
    SigmoidLanesPlain(values, count);
}

} // namespace tarlo
