// Four doubles side by side as one value (the compiler's vector extension), for the batch
// passes: the same IEEE operations lane by lane as on single doubles, compiled to two SSE2
// instructions each or, in a function marked TARLO_TARGET_AVX2 on a processor that has it, to
// one AVX2 instruction. No fused multiply-add is ever formed (the build has -ffp-contract=off
// and AVX2 alone has none), so every result is the scalar code's bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARLO_LANES_AVX2 1
#define TARLO_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define TARLO_LANES_AVX2 0
#define TARLO_TARGET_AVX2
#endif
// Code written once for both targets, inlined into each.
#define TARLO_LANES_INLINE inline __attribute__((always_inline))

// The lane helpers are always inlined: the warning that a 32-byte vector is passed differently
// with and without AVX concerns calls that never happen, here and in the files that use them
// (only net/'s batch passes include this header).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tarlo {

inline constexpr std::size_t kLaneWidth = 4;
using CDoubleLanes = double __attribute__((vector_size(32)));
using CBitLanes = std::int64_t __attribute__((vector_size(32)));
using CFloatLanes = float __attribute__((vector_size(16)));

// Whether this processor runs AVX2 code (asked once by each caller that picks a variant).
inline bool HasAvx2()
{
#if TARLO_LANES_AVX2
    __builtin_cpu_init(); // may run before the library's own start-up
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

TARLO_LANES_INLINE CDoubleLanes LanesOf(double value) { return CDoubleLanes{value, value, value, value}; }

TARLO_LANES_INLINE CDoubleLanes LoadLanes(const double* from)
{
    CDoubleLanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

TARLO_LANES_INLINE void StoreLanes(double* to, CDoubleLanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

TARLO_LANES_INLINE CBitLanes BitsOf(CDoubleLanes lanes)
{
    CBitLanes bits;
    std::memcpy(&bits, &lanes, sizeof bits);
    return bits;
}

TARLO_LANES_INLINE CDoubleLanes DoublesOf(CBitLanes bits)
{
    CDoubleLanes lanes;
    std::memcpy(&lanes, &bits, sizeof lanes);
    return lanes;
}

// Each lane rounded to float, as a double again.
TARLO_LANES_INLINE CDoubleLanes RoundedToFloat(CDoubleLanes lanes)
{
    return __builtin_convertvector(__builtin_convertvector(lanes, CFloatLanes), CDoubleLanes);
}

// Lane by lane: where mask is all ones, a; where it is zero, b.
TARLO_LANES_INLINE CDoubleLanes Select(CBitLanes mask, CDoubleLanes a, CDoubleLanes b)
{
    return DoublesOf((mask & BitsOf(a)) | (~mask & BitsOf(b)));
}

// Bit t set for each lane t whose mask (all ones or zero) is zero.
TARLO_LANES_INLINE unsigned UnsetLanes(CBitLanes mask)
{
#if defined(__SSE2__)
    using CHalf = long long __attribute__((vector_size(16)));
    const auto low = static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(CHalf{mask[0], mask[1]})));
    const auto high = static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(CHalf{mask[2], mask[3]})));
    return ~(low | high << 2) & 0xfu;
#else
    unsigned unset = 0;
    for (std::size_t t = 0; t < kLaneWidth; ++t)
        unset |= mask[t] == 0 ? 1u << t : 0u;
    return unset;
#endif
}

} // namespace tarlo
