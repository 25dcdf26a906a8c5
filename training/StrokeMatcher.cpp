#include "training/StrokeMatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "net/SigmoidLanes.h"
#include "net/VectorLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if TARLO_LANES_AVX2
#include <immintrin.h>
#endif

namespace tarlo {

namespace {

struct CXY {
    double x;
    double y;
};

// Equally spaced points along the polyline line[0 .. count) (count >= 2), the first and the last
// included, then normalised. One walk along it, nothing allocated: a stroke is named at once.
template <class PointAt>
CMatchShape Normalised(std::size_t count, PointAt pointAt)
{
    // The segments' lengths, measured once: those of a stroke of up to kKept points are kept
    // for the walk (a stroke is stored with at most 1000), a longer one's measured again there.
    constexpr std::size_t kKept = 1024;
    std::array<double, kKept> lengths;
    const auto lengthOf = [&](std::size_t i) { // segment i - 1 .. i
        const CXY a = pointAt(i - 1), b = pointAt(i);
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    };
    double total = 0.0;
    for (std::size_t i = 1; i < count; ++i) {
        const double length = lengthOf(i);
        if (i < kKept)
            lengths[i] = length;
        total += length;
    }
    std::array<CXY, kMatchPoints> points{};
    std::size_t segment = 1;
    CXY from = pointAt(0), to = pointAt(1);
    double start = 0.0; // arc length at `from`
    double length = lengths[1];
    for (int k = 0; k < kMatchPoints; ++k) {
        const double at = total * k / (kMatchPoints - 1);
        while (segment + 1 < count && start + length < at) {
            start += length;
            ++segment;
            from = to;
            to = pointAt(segment);
            length = segment < kKept ? lengths[segment] : lengthOf(segment);
        }
        const double t = length > 0.0 ? std::clamp((at - start) / length, 0.0, 1.0) : 0.0;
        points[static_cast<std::size_t>(k)] = CXY{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
    }
    double cx = 0.0, cy = 0.0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const CXY& p : points) {
        cx += p.x, cy += p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    cx /= kMatchPoints, cy /= kMatchPoints;
    const double side = std::max(maxX - minX, maxY - minY);
    const double scale = side > 0.0 ? 1.0 / side : 0.0;
    CMatchShape shape;
    for (std::size_t k = 0; k < points.size(); ++k) {
        shape.x[k] = static_cast<float>((points[k].x - cx) * scale);
        shape.y[k] = static_cast<float>((points[k].y - cy) * scale);
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const double ux = points[k + 1].x - points[k].x, uy = points[k + 1].y - points[k].y;
        const double step = std::sqrt(ux * ux + uy * uy);
        if (step > 0.0) {
            shape.dx[k] = static_cast<float>(ux / step);
            shape.dy[k] = static_cast<float>(uy / step);
        }
    }
    const float endX = shape.x.back() - shape.x.front(), endY = shape.y.back() - shape.y.front();
    shape.closed = side > 0.0 && std::sqrt(endX * endX + endY * endY) < kClosedEnds;
    return shape;
}

} // namespace

CMatchShape MatchShapeOf(std::span<const CPoint> points)
{
    if (points.empty())
        return CMatchShape{};
    // A single point is read twice through the clamped index, which gives Normalised the two it
    // needs. Empty input has to return earlier, since size() - 1 would wrap.
    return Normalised(std::max<std::size_t>(points.size(), 2), [&](std::size_t i) {
        const CPoint& p = points[std::min(i, points.size() - 1)];
        return CXY{static_cast<double>(p.x), static_cast<double>(p.y)};
    });
}

CMatchShape MatchShapeOf(std::span<const CPathPoint> path)
{
    if (path.empty())
        return CMatchShape{};
    return Normalised(std::max<std::size_t>(path.size(), 2), [&](std::size_t i) {
        const CPathPoint& p = path[std::min(i, path.size() - 1)];
        return CXY{p.x, p.y};
    });
}

namespace {

// The sum of the distances between the kMatchPoints points (ax[k], ay[k]) and (bx[k], by[k]): in
// float, four points at a time where SSE2 is there (every x86-64), as the programs compare a
// stroke with hundreds of shapes.
float PointSum(const float* ax, const float* ay, const float* bx, const float* by)
{
    static_assert(kMatchPoints % 4 == 0);
    float sum = 0.0f;
#if defined(__SSE2__)
    __m128 total = _mm_setzero_ps();
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); k += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(ax + k), _mm_loadu_ps(bx + k));
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ay + k), _mm_loadu_ps(by + k));
        total = _mm_add_ps(total, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, total);
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); ++k) {
        const float dx = ax[k] - bx[k], dy = ay[k] - by[k];
        sum += std::sqrt(dx * dx + dy * dy);
    }
#endif
    return sum;
}

// The turn distance of the kMatchPoints - 1 steps (adx[k], ady[k]) and (bdx[k], bdy[k]).
double StepDistance(const float* adx, const float* ady, const float* bdx, const float* bdy)
{
    float sum = 0.0f;
#if defined(__SSE2__)
    // Four steps at a time; b's last entry is 0, so the 32nd product adds nothing.
    __m128 total = _mm_setzero_ps();
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); k += 4)
        total = _mm_add_ps(total, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(adx + k), _mm_loadu_ps(bdx + k)),
                                             _mm_mul_ps(_mm_loadu_ps(ady + k), _mm_loadu_ps(bdy + k))));
    float lanes[4];
    _mm_storeu_ps(lanes, total);
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(kMatchPoints); ++k)
        sum += adx[k] * bdx[k] + ady[k] * bdy[k];
#endif
    constexpr double kSteps = kMatchPoints - 1;
    return (1.0 - static_cast<double>(sum) / kSteps) / 2.0;
}

#if TARLO_LANES_AVX2
// The same two sums eight points at a time where the processor has AVX2: the same operations on
// each point, and the totals' lanes added block by block in the same order, so the same bits.
TARLO_TARGET_AVX2 inline float PointSumAvx2(const float* ax, const float* ay, const float* bx, const float* by)
{
    __m128 total = _mm_setzero_ps();
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); k += 8) {
        const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(ax + k), _mm256_loadu_ps(bx + k));
        const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(ay + k), _mm256_loadu_ps(by + k));
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
        total = _mm_add_ps(total, _mm256_castps256_ps128(d));
        total = _mm_add_ps(total, _mm256_extractf128_ps(d, 1));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, total);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

TARLO_TARGET_AVX2 inline double StepDistanceAvx2(const float* adx, const float* ady, const float* bdx, const float* bdy)
{
    __m128 total = _mm_setzero_ps();
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); k += 8) {
        const __m256 dots = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(adx + k), _mm256_loadu_ps(bdx + k)),
                                          _mm256_mul_ps(_mm256_loadu_ps(ady + k), _mm256_loadu_ps(bdy + k)));
        total = _mm_add_ps(total, _mm256_castps256_ps128(dots));
        total = _mm_add_ps(total, _mm256_extractf128_ps(dots, 1));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, total);
    const float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    constexpr double kSteps = kMatchPoints - 1;
    return (1.0 - static_cast<double>(sum) / kSteps) / 2.0;
}
#endif

// The two sums as plain SSE2 code, and as AVX2 code for a LoopDistance compiled for it.
struct CSse2Sums {
    static float Points(const float* ax, const float* ay, const float* bx, const float* by)
    {
        return PointSum(ax, ay, bx, by);
    }
    static double Steps(const float* adx, const float* ady, const float* bdx, const float* bdy)
    {
        return StepDistance(adx, ady, bdx, bdy);
    }
};
#if TARLO_LANES_AVX2
struct CAvx2Sums {
    TARLO_TARGET_AVX2 static float Points(const float* ax, const float* ay, const float* bx, const float* by)
    {
        return PointSumAvx2(ax, ay, bx, by);
    }
    TARLO_TARGET_AVX2 static double Steps(const float* adx, const float* ady, const float* bdx, const float* bdy)
    {
        return StepDistanceAvx2(adx, ady, bdx, bdy);
    }
};
#endif

} // namespace

double MatchDistance(const CMatchShape& a, const CMatchShape& b)
{
    return static_cast<double>(PointSum(a.x.data(), a.y.data(), b.x.data(), b.y.data())) / kMatchPoints;
}

double TurnDistance(const CMatchShape& a, const CMatchShape& b)
{
    return StepDistance(a.dx.data(), a.dy.data(), b.dx.data(), b.dy.data());
}

CMatchLoop::CMatchLoop(const CMatchShape& loop) : shape(loop)
{
    // Its points 0 .. kMatchPoints - 2, the last one being about the first again, and the steps
    // between them.
    constexpr std::size_t kLoop = kMatchPoints - 1;
    if (!shape.closed)
        return; // compared from its first point only
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::size_t k = i < kLoop ? i : i < 2 * kLoop ? i - kLoop : i - 2 * kLoop;
        x[i] = shape.x[k];
        y[i] = shape.y[k];
        dx[i] = shape.dx[k];
        dy[i] = shape.dy[k];
    }
}

double LoopDistance(const CMatchShape& a, const CMatchShape& b, double turnWeight)
{
    return LoopDistance(CMatchLoop(a), b, turnWeight);
}

namespace {

// LoopDistance with the sums of Sums (written once, compiled for each processor).
template <class Sums>
TARLO_LANES_INLINE double LoopDistanceWith(const CMatchLoop& a, const CMatchShape& b, double turnWeight)
{
    double best =
        static_cast<double>(Sums::Points(a.shape.x.data(), a.shape.y.data(), b.x.data(), b.y.data())) / kMatchPoints +
        (turnWeight > 0.0 ? turnWeight * Sums::Steps(a.shape.dx.data(), a.shape.dy.data(), b.dx.data(), b.dy.data())
                          : 0.0);
    if (!a.shape.closed || !b.closed)
        return best;
    const auto from = [&](std::size_t shift) {
        const double points =
            static_cast<double>(Sums::Points(&a.x[shift], &a.y[shift], b.x.data(), b.y.data())) / kMatchPoints;
        return turnWeight > 0.0
                   ? points + turnWeight * Sums::Steps(&a.dx[shift], &a.dy[shift], b.dx.data(), b.dy.data())
                   : points;
    };
    // The start points worth asking: the two whose eight points a quarter of the loop apart lie
    // nearest b's (squared distances, a cheap measure), then the two beside each of them. A loop's
    // distance changes little from one start point to the next.
    constexpr std::size_t kLoop = kMatchPoints - 1;
    std::array<float, kLoop> rough{};
    for (std::size_t shift = 1; shift < kLoop; ++shift) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < static_cast<std::size_t>(kMatchPoints); k += 4) {
            const float ex = a.x[shift + k] - b.x[k], ey = a.y[shift + k] - b.y[k];
            sum += ex * ex + ey * ey;
        }
        rough[shift] = sum;
    }
    std::size_t first = 1, second = 2;
    if (rough[second] < rough[first])
        std::swap(first, second);
    for (std::size_t shift = 3; shift < kLoop; ++shift) {
        if (rough[shift] < rough[first]) {
            second = first;
            first = shift;
        } else if (rough[shift] < rough[second]) {
            second = shift;
        }
    }
    std::array<bool, kLoop> asked{};
    asked[0] = true; // the start point as drawn, above
    for (const std::size_t centre : {first}) {
        for (const std::size_t shift : {(centre + kLoop - 1) % kLoop, centre, (centre + 1) % kLoop}) {
            if (!asked[shift]) {
                asked[shift] = true;
                best = std::min(best, from(shift));
            }
        }
    }
    return best;
}

double LoopDistanceSse2(const CMatchLoop& a, const CMatchShape& b, double turnWeight)
{
    return LoopDistanceWith<CSse2Sums>(a, b, turnWeight);
}

#if TARLO_LANES_AVX2
TARLO_TARGET_AVX2 double LoopDistanceAvx2(const CMatchLoop& a, const CMatchShape& b, double turnWeight)
{
    return LoopDistanceWith<CAvx2Sums>(a, b, turnWeight);
}
#endif

} // namespace

double LoopDistance(const CMatchLoop& a, const CMatchShape& b, double turnWeight)
{
#if TARLO_LANES_AVX2
    if (Avx2Lanes()) // on this processor, unless the tests turned it off
        return LoopDistanceAvx2(a, b, turnWeight);
#endif
    return LoopDistanceSse2(a, b, turnWeight);
}

} // namespace tarlo
