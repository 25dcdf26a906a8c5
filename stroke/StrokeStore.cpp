#include "stroke/StrokeStore.h"

#include <algorithm>
#include <cassert>

namespace tarlo {

CStrokeStore::CStrokeStore(std::uint64_t orderLimit)
    : m_orderLimit(std::min(orderLimit, kOrderLimit)),
      m_slots(kStrokeCapacity),
      m_order(kStrokeCapacity),
      m_next(kStrokeCapacity),
      m_previous(kStrokeCapacity),
      m_shortest(kStrokeCapacity)
{
}

void CStrokeStore::Clear()
{
    m_count = 0;
    m_merging = false;
    m_nextOrder = 0;
}

void CStrokeStore::Add(CPoint point)
{
    if (m_count < kStrokeCapacity && !m_merging) { // slot i is point i: a plain append
        m_slots[m_count] = point;
        m_order[m_count] = m_nextOrder++;
        ++m_count;
        return;
    }
    if (!m_merging)
        StartMerging();
    assert(m_count == kStrokeCapacity); // once full, every point costs one merge
    MergeShortest();
    if (m_nextOrder >= m_orderLimit)
        Relabel();
    const std::uint16_t slot = m_free;
    m_slots[slot] = point;
    m_order[slot] = m_nextOrder++;
    m_next[slot] = kNone;
    m_previous[slot] = m_last;
    m_next[m_last] = slot;
    m_shortest.Set(m_last, KeyFrom(m_last));
    m_last = slot;
    ++m_count;
}

void CStrokeStore::CopyTo(CPointArray& points, std::int32_t& nPoints) const
{
    if (points.size() < static_cast<std::size_t>(m_count))
        points.resize(static_cast<std::size_t>(m_count));
    if (!m_merging) {
        std::copy(m_slots.begin(), m_slots.begin() + m_count, points.begin());
    } else {
        std::size_t i = 0;
        for (std::uint16_t slot = 0; slot != kNone; slot = m_next[slot])
            points[i++] = m_slots[slot];
        assert(i == static_cast<std::size_t>(m_count));
    }
    nPoints = m_count;
}

// The first time the store is full: link the slots in order and key every segment.
void CStrokeStore::StartMerging()
{
    m_merging = true;
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_next[i] = i + 1 < m_count ? static_cast<std::uint16_t>(i + 1) : kNone;
        m_previous[i] = i > 0 ? static_cast<std::uint16_t>(i - 1) : kNone;
    }
    m_last = static_cast<std::uint16_t>(m_count - 1);
    m_shortest.Clear();
    for (std::int32_t i = 0; i < m_count; ++i)
        m_shortest.Fill(static_cast<std::size_t>(i), KeyFrom(static_cast<std::uint16_t>(i)));
    m_shortest.Build();
}

// MergeShortestSegment's pass, from the tree (which gives the first segment when none beats the
// bound): its first end becomes the midpoint and its second end's slot is freed.
void CStrokeStore::MergeShortest()
{
    const auto first = static_cast<std::uint16_t>(m_shortest.ShortestOrder() & kSlotMask);
    const std::uint16_t second = m_next[first];
    assert(second != kNone);
    m_slots[first] = segment::Midpoint(m_slots[first], m_slots[second]);
    const std::uint16_t after = m_next[second];
    m_next[first] = after;
    if (after != kNone)
        m_previous[after] = first;
    else
        m_last = first;
    m_shortest.Set(second, segment::kGone);
    m_shortest.Set(first, KeyFrom(first));
    if (m_previous[first] != kNone)
        m_shortest.Set(m_previous[first], KeyFrom(m_previous[first]));
    m_free = second;
    --m_count;
}

// The key of the segment that starts at slot, kGone for the last point.
std::uint64_t CStrokeStore::KeyFrom(std::uint16_t slot) const
{
    const std::uint16_t next = m_next[slot];
    return next == kNone ? segment::kGone
                         : segment::Key(m_slots[slot], m_slots[next], m_order[slot] << kSlotBits | slot);
}

// Orders only need to grow along the stroke; after m_orderLimit points they start again from 0.
void CStrokeStore::Relabel()
{
    m_nextOrder = 0;
    for (std::uint16_t slot = 0; slot != kNone; slot = m_next[slot])
        m_order[slot] = m_nextOrder++;
    m_shortest.Clear();
    for (std::uint16_t slot = 0; slot != kNone; slot = m_next[slot])
        m_shortest.Fill(slot, KeyFrom(slot));
    m_shortest.Build();
}

} // namespace tarlo
