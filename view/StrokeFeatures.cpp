#include "view/StrokeFeatures.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace tarlo {
namespace {

// Coordinates are any 32-bit values (the view keeps receiving positions far outside its client
// area while it holds the capture), so every sum and difference is formed in 64 bits, where
// none can overflow, and the squared length in 128 bits, where it is exact.

// The midpoint used by both searches: each sum halved by integer division, which truncates
// toward zero (a sum of -3 gives -1). The halved sum always lies between the two coordinates.
CPoint Midpoint(CPoint a, CPoint b)
{
    const std::int64_t sumX = std::int64_t{a.x} + b.x;
    const std::int64_t sumY = std::int64_t{a.y} + b.y;
    return CPoint{static_cast<std::int32_t>(sumX / 2), static_cast<std::int32_t>(sumY / 2)};
}

// dx^2 + dy^2 of two integer differences (each below 2^33 in magnitude), formed exactly and
// rounded once to double: exact whenever the result fits a double's 53-bit significand, as it
// always does for on-screen strokes.
double SquaredLength(std::int64_t dx, std::int64_t dy)
{
    __extension__ using Wide = unsigned __int128;
    const Wide ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    const Wide ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    return static_cast<double>(ax * ax + ay * ay);
}

// Length of the segment a-b in pixels, as both searches compare it.
double SegmentLength(CPoint a, CPoint b)
{
    const std::int64_t dx = std::int64_t{a.x} - b.x;
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    return std::sqrt(SquaredLength(dx, dy));
}

// The reduction's rule for a list of segment lengths: the first segment strictly shorter than
// every earlier one and than the fixed bound 1000.0 (pixels); segment 0 when none is shorter
// than the bound. The bound is not +infinity: a stroke made only of long segments loses its
// first segment.
// length(k) gives the length of segment k, for k < count.
template <class SegmentLengthOf>
std::size_t ShortestIndex(std::size_t count, SegmentLengthOf length)
{
    std::size_t candidate = 0;
    double bound = 1000.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double current = length(k);
        if (current < bound) {
            bound = current;
            candidate = k;
        }
    }
    return candidate;
}

// Replaces points k and k+1 by their midpoint, at position k; the later points move down.
void MergeAt(CPointArray& points, std::int32_t& nPoints, std::size_t k)
{
    points[k] = Midpoint(points[k], points[k + 1]);
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    --nPoints;
}

// Extension pass: the first segment strictly longer than every earlier one (segment 0 if all are
// of length 0) gets its midpoint inserted after its first end.
void SplitLongestSegment(CPointArray& points, std::int32_t& nPoints)
{
    std::int32_t candidate = 0;
    double best = 0.0;
    for (std::int32_t k = 0; k + 1 < nPoints; ++k) {
        const double length = SegmentLength(points[k], points[k + 1]);
        if (length > best) {
            best = length;
            candidate = k;
        }
    }
    const CPoint middle = Midpoint(points[candidate], points[candidate + 1]);
    points.insert(points.begin() + candidate + 1, middle);
    ++nPoints;
}

// All reduction passes down to nTarget points. Equivalent to calling MergeShortestSegment until
// nPoints == nTarget, but the lengths are kept between passes: a merge changes only the two
// segments beside the new midpoint, so a 999-point stroke costs one length per merge instead of
// one rescan of square roots per pass.
void ReduceTo(CPointArray& points, std::int32_t& nPoints, std::int32_t nTarget)
{
    std::vector<double> lengths(static_cast<std::size_t>(nPoints - 1));
    for (std::int32_t k = 0; k + 1 < nPoints; ++k)
        lengths[k] = SegmentLength(points[k], points[k + 1]);

    while (nPoints > nTarget) {
        const std::size_t k = ShortestIndex(lengths.size(), [&](std::size_t i) { return lengths[i]; });
        MergeAt(points, nPoints, k);
        // Segment k (old k .. k+1) is gone; k-1 now ends and k now starts at the midpoint.
        lengths.erase(lengths.begin() + static_cast<std::ptrdiff_t>(k));
        if (k > 0)
            lengths[k - 1] = SegmentLength(points[k - 1], points[k]);
        if (k < lengths.size())
            lengths[k] = SegmentLength(points[k], points[k + 1]);
    }
}

// Direction of the segment from p to q (later minus earlier): cosine dy / len rounded to float;
// sine derived from that rounded cosine, sqrt(1 - cos^2), so it may differ in the last bit from
// the float nearest dx / len; negative when dx < 0. Coincident points read as a downward segment.
void SegmentDirection(CPoint p, CPoint q, float& cosine, float& sine)
{
    const std::int64_t dx = std::int64_t{q.x} - p.x;
    const std::int64_t dy = std::int64_t{q.y} - p.y;
    if (dx == 0 && dy == 0) {
        cosine = 1.0f;
        sine = 0.0f;
        return;
    }
    const double length = std::sqrt(SquaredLength(dx, dy));
    cosine = static_cast<float>(static_cast<double>(dy) / length);
    const double c = cosine;
    sine = static_cast<float>(std::sqrt(1.0 - c * c));
    if (dx < 0)
        sine = -sine;
}

} // namespace

bool ExtractFeatures(CPointArray& points, std::int32_t& nPoints, std::uint16_t nTargetPoints,
                     std::vector<float>& segCos, std::vector<float>& segSin, std::vector<float>& input)
{
    if (nPoints < 2)
        return false;
    assert(nTargetPoints >= 2);
    assert(points.size() >= static_cast<std::size_t>(nPoints));
    const std::int32_t nTarget = nTargetPoints;
    const std::size_t segments = static_cast<std::size_t>(nTarget - 1);
    assert(segCos.size() >= segments && segSin.size() >= segments);

    while (nPoints < nTarget)
        SplitLongestSegment(points, nPoints);
    if (nPoints > nTarget)
        ReduceTo(points, nPoints, nTarget);

    for (std::size_t j = 0; j < segments; ++j)
        SegmentDirection(points[j], points[j + 1], segCos[j], segSin[j]);

    // 16 cosines then 16 sines: the input order the network was trained with.
    input.assign(segCos.begin(), segCos.end());
    input.insert(input.end(), segSin.begin(), segSin.end());
    return true;
}

void MergeShortestSegment(CPointArray& points, std::int32_t& nPoints)
{
    assert(nPoints >= 2);
    assert(points.size() >= static_cast<std::size_t>(nPoints));
    const std::size_t k = ShortestIndex(static_cast<std::size_t>(nPoints - 1), [&](std::size_t i) {
        return SegmentLength(points[i], points[i + 1]);
    });
    MergeAt(points, nPoints, k);
}

} // namespace tarlo
