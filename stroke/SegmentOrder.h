// The geometry the reduction shares with the bounded stroke store: the midpoint of two points,
// the order in which segments are merged (shortest first, earliest among equals, nothing at or
// above the bound) as one 64-bit key per segment, and a tournament tree that finds the smallest
// key in O(log n). Internal to the stroke target: callers use StrokeFeatures.h and StrokeStore.h.
#pragma once

#include "stroke/StrokeFeatures.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarlo::segment {

// Coordinates are any 32-bit values (the view keeps receiving positions far outside its client
// area while it holds the capture), so every sum and difference is formed in 64 bits, where
// none can overflow.

// Each sum halved by integer division, which truncates toward zero (a sum of -3 gives -1). The
// halved sum always lies between the two coordinates.
inline CPoint Midpoint(CPoint a, CPoint b)
{
    const std::int64_t sumX = std::int64_t{a.x} + b.x;
    const std::int64_t sumY = std::int64_t{a.y} + b.y;
    return CPoint{static_cast<std::int32_t>(sumX / 2), static_cast<std::int32_t>(sumY / 2)};
}

// A segment's key: its squared length, capped at kMergeBound^2, above its `order` (any number
// that grows with the segment's place in the stroke, below 2^44). The smallest key is the
// shortest segment, the earliest among equals. Comparing squared integer lengths orders segments
// as comparing their double lengths does (distinct integers below 2^52 have distinct square
// roots), and every length of kMergeBound or more is alike, since none of them can be merged as
// the shortest. The rule's fallback follows: when no segment is shorter than the bound, all keys
// tie on the cap and the earliest segment, the first, has the smallest.
constexpr unsigned kOrderBits = 44;
constexpr std::uint64_t kOrderLimit = std::uint64_t{1} << kOrderBits;
constexpr std::uint64_t kBoundSquared = std::uint64_t{kMergeBound} * kMergeBound;
static_assert(kBoundSquared <= std::numeric_limits<std::uint64_t>::max() >> kOrderBits);
// The key of a leaf that stands for no segment.
constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t Key(CPoint a, CPoint b, std::uint64_t order)
{
    assert(order < kOrderLimit);
    const std::int64_t dx = std::int64_t{a.x} - b.x;
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    std::uint64_t squared = kBoundSquared;
    if (dx > -kMergeBound && dx < kMergeBound && dy > -kMergeBound && dy < kMergeBound)
        squared = std::min(static_cast<std::uint64_t>(dx * dx + dy * dy), kBoundSquared);
    return squared << kOrderBits | order;
}

// The smallest of `leaves` keys, kept up to date in O(log n) per change. Leaf i holds the key of
// the segment that starts at slot i of the caller's points, kGone for none; the caller puts in
// the order part what it needs to find that slot again.
class CShortestSegments {
public:
    // Leaves 0 .. leaves - 1, all gone.
    explicit CShortestSegments(std::size_t leaves = 0) { Reset(leaves); }

    // The same again, for another number of leaves; the memory is kept.
    void Reset(std::size_t leaves)
    {
        m_leaves = 1;
        while (m_leaves < leaves)
            m_leaves *= 2;
        m_nodes.assign(2 * m_leaves, kGone);
    }

    // Every leaf gone again.
    void Clear() { std::fill(m_nodes.begin(), m_nodes.end(), kGone); }

    // Sets leaves without updating the inner nodes; Build then does them all at once.
    void Fill(std::size_t leaf, std::uint64_t key) { m_nodes[m_leaves + leaf] = key; }
    void Build()
    {
        for (std::size_t node = m_leaves - 1; node >= 1; --node)
            m_nodes[node] = std::min(m_nodes[2 * node], m_nodes[2 * node + 1]);
    }

    void Set(std::size_t leaf, std::uint64_t key)
    {
        assert(leaf < m_leaves);
        // The new winner travels up in a register, meeting each sibling on the way: no node
        // waits for the store of the one below it.
        std::size_t node = m_leaves + leaf;
        m_nodes[node] = key;
        for (std::uint64_t winner = key; node > 1; node /= 2) {
            winner = std::min(winner, m_nodes[node ^ 1]);
            if (m_nodes[node / 2] == winner)
                break; // this subtree's winner stands, so every one above it does too
            m_nodes[node / 2] = winner;
        }
    }

    // The order part of the smallest key. Precondition: some leaf holds a segment.
    std::uint64_t ShortestOrder() const { return m_nodes[1] & (kOrderLimit - 1); }

private:
    std::size_t m_leaves = 1;
    std::vector<std::uint64_t> m_nodes; // 1 is the root, m_leaves + i the leaf i
};

} // namespace tarlo::segment
