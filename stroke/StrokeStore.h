// The bounded stroke store: the points of one stroke as they arrive, at most kStrokeCapacity of
// them. When it is full, its shortest segment is merged (the reduction's own rule, see
// MergeShortestSegment) before the next point is stored, so a long stroke keeps its whole shape
// in bounded memory. The desktop view and tarlo-cli both store strokes here. Qt-free.
#pragma once

#include "stroke/SegmentOrder.h"
#include "stroke/StrokeFeatures.h"

#include <cstdint>
#include <vector>

namespace tarlo {

// Points a stroke holds before each further point costs a merge.
inline constexpr std::int32_t kStrokeCapacity = 1000;

class CStrokeStore {
public:
    CStrokeStore() : CStrokeStore(kOrderLimit) {}
    // For tests: orders start again from 0 after orderLimit points rather than 2^34, so that a
    // test can reach the restart.
    explicit CStrokeStore(std::uint64_t orderLimit);

    // Forgets the stroke: no points.
    void Clear();
    // Stores point after the others; when kStrokeCapacity points are held, first merges the
    // shortest segment, exactly as MergeShortestSegment on the points in order would. O(1) while
    // the store is not full, O(log kStrokeCapacity) per point once it is.
    void Add(CPoint point);
    // Points held, 0 .. kStrokeCapacity.
    std::int32_t Count() const { return m_count; }
    // Writes the points in drawing order to points[0 .. Count()) (points grows if it is shorter,
    // and keeps its entries beyond) and sets nPoints to Count().
    void CopyTo(CPointArray& points, std::int32_t& nPoints) const;

private:
    // Slots hold points; while the store has never been full, slot i is point i. Once it has,
    // the points form a list through m_next (slot 0 always first: merging removes the second end
    // of a segment) and m_shortest orders the segment starting at each slot by its key.
    static constexpr std::uint16_t kNone = 0xFFFF;
    // A segment's order in its key is the point's order above its slot, so that the shortest
    // segment's slot is read from the key.
    static constexpr unsigned kSlotBits = 10;
    static constexpr std::uint64_t kSlotMask = (1u << kSlotBits) - 1;
    static constexpr std::uint64_t kOrderLimit = segment::kOrderLimit >> kSlotBits;
    static_assert(kStrokeCapacity <= kSlotMask + 1);

    void StartMerging();
    void MergeShortest();
    std::uint64_t KeyFrom(std::uint16_t slot) const;
    void Relabel();

    std::int32_t m_count = 0;
    bool m_merging = false;
    std::uint16_t m_last = 0; // slot of the newest point
    std::uint16_t m_free = 0; // slot freed by the last merge
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_orderLimit;
    std::vector<CPoint> m_slots;
    std::vector<std::uint64_t> m_order; // grows along the stroke, below kOrderLimit
    std::vector<std::uint16_t> m_next;
    std::vector<std::uint16_t> m_previous;
    segment::CShortestSegments m_shortest;
};

} // namespace tarlo
