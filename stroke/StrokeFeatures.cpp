#include "stroke/StrokeFeatures.h"

#include "stroke/SegmentOrder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tarlo {
namespace {

using segment::Midpoint;

// dx^2 + dy^2 of two integer differences of coordinates (formed in 64 bits, each below 2^33 in
// magnitude), formed exactly in 128 bits and rounded once to double: exact whenever the result fits a double's 53-bit
// significand, as it always does for on-screen strokes.
double SquaredLength(std::int64_t dx, std::int64_t dy)
{
    const auto ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    const auto ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 26; // both squares and their sum < 2^53
    if (ax < kExactInDouble && ay < kExactInDouble) {
        const double x = static_cast<double>(ax);
        const double y = static_cast<double>(ay);
        return x * x + y * y;
    }
    __extension__ using Wide = unsigned __int128;
    return static_cast<double>(Wide{ax} * ax + Wide{ay} * ay);
}

// Length of the segment a-b in pixels, as both searches compare it.
double SegmentLength(CPoint a, CPoint b)
{
    const std::int64_t dx = std::int64_t{a.x} - b.x;
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    return std::sqrt(SquaredLength(dx, dy));
}

// The reduction's rule over count segments, length(k) giving the length of segment k: the first
// segment strictly shorter than every earlier one and than the fixed bound kMergeBound (pixels);
// segment 0 when none is shorter than the bound.
template <class SegmentLengthOf>
std::size_t ShortestIndex(std::size_t count, SegmentLengthOf length)
{
    std::size_t candidate = 0;
    double bound = kMergeBound;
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

// All reduction passes down to nTarget points, with exactly the result of calling
// MergeShortestSegment until nPoints == nTarget (each pass: the first segment strictly shorter
// than kMergeBound and every earlier one, else segment 0), but without rescanning: points are
// unlinked from a list and the shortest segment comes from the tree (keyed by the segment's
// original index), so a 999-point stroke costs O(n log n) instead of ~500,000 comparisons.
void ReduceTo(CPointArray& points, std::int32_t& nPoints, std::int32_t nTarget)
{
    const auto n = static_cast<std::size_t>(nPoints);
    assert(n <= segment::kOrderLimit); // the order part of a key
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The thread's own, kept from one stroke to the next: a stroke allocates nothing here once
    // they have held one as long.
    thread_local std::vector<std::size_t> next, previous;
    thread_local segment::CShortestSegments shortest;
    next.resize(n);
    previous.resize(n);
    shortest.Reset(n); // a leaf per point: the last one starts no segment and stays gone
    for (std::size_t i = 0; i < n; ++i) {
        next[i] = i + 1 < n ? i + 1 : kNone;
        previous[i] = i > 0 ? i - 1 : kNone;
        if (i + 1 < n)
            shortest.Fill(i, segment::Key(points[i], points[i + 1], i));
    }
    shortest.Build();

    // Point 0 is never removed (a merge removes the second end), so segment 0 always starts at it.
    for (std::int32_t remaining = nPoints; remaining > nTarget; --remaining) {
        const std::size_t first = shortest.ShortestOrder();
        const std::size_t second = next[first];
        points[first] = Midpoint(points[first], points[second]);
        next[first] = next[second];
        if (next[first] != kNone)
            previous[next[first]] = first;
        shortest.Set(second, segment::kGone);
        shortest.Set(first,
                     next[first] != kNone ? segment::Key(points[first], points[next[first]], first) : segment::kGone);
        if (previous[first] != kNone)
            shortest.Set(previous[first], segment::Key(points[previous[first]], points[first], previous[first]));
    }

    // Close the gaps; entries beyond the stroke move down as one-by-one removals would move them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i != kNone; i = next[i])
        points[kept++] = points[i];
    assert(kept == static_cast<std::size_t>(nTarget));
    points.erase(points.begin() + nTarget, points.begin() + nPoints);
    nPoints = nTarget;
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
    const std::size_t k = ShortestIndex(static_cast<std::size_t>(nPoints - 1),
                                        [&](std::size_t i) { return SegmentLength(points[i], points[i + 1]); });
    MergeAt(points, nPoints, k);
}

} // namespace tarlo
