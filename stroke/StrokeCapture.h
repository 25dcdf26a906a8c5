// One stroke being drawn, as the window's view and the guided teaching's canvas capture it: the
// press starts it, each new position while it is drawn (the same one again is none) goes into the
// bounded store (StrokeStore.h) and into the box of every position, and the release hands over
// the stroke as stored. Qt-free: the widgets only turn their mouse events into these calls.
#pragma once

#include "gesture/Point.h"
#include "stroke/StrokeStore.h"

#include <cstdint>
#include <span>

namespace tarlo {

// The smallest box holding every position added, and how many were added. 64-bit, so that
// positions far outside the window and an offset added to them never overflow.
class CStrokeBox {
public:
    void Clear() { *this = CStrokeBox(); }
    void Add(CPoint point);
    std::int64_t Count() const { return m_count; }
    // The box from (Left(), Top()) to (Left() + Width() - 1, Top() + Height() - 1), both ends
    // included: a single position is 1 x 1. All 0 while Count() is 0.
    std::int64_t Left() const { return m_count > 0 ? m_left : 0; }
    std::int64_t Top() const { return m_count > 0 ? m_top : 0; }
    std::int64_t Width() const { return m_count > 0 ? m_right - m_left + 1 : 0; }
    std::int64_t Height() const { return m_count > 0 ? m_bottom - m_top + 1 : 0; }

private:
    std::int64_t m_count = 0;
    std::int64_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

class CStrokeCapture {
public:
    // The press: a new stroke whose first position is point.
    void Begin(CPoint point);
    // A move: true when point was stored, false (nothing changes) outside a stroke or for the last
    // position again.
    bool Add(CPoint point);
    // The release: the stroke as stored (empty outside a stroke), which stays until the next Begin.
    std::span<const CPoint> End();
    // Drops the points so far; a stroke being drawn goes on with the next position.
    void ClearPoints() { m_store.Clear(); }

    bool Drawing() const { return m_drawing; }
    std::int32_t Count() const { return m_store.Count(); } // the points stored so far
    CPoint Last() const { return m_last; }                 // the last position stored
    // Every position's box and count since the press, those the store merged away included.
    const CStrokeBox& Box() const { return m_box; }

private:
    void Store(CPoint point);

    CStrokeStore m_store;
    CStrokeBox m_box;
    CPointArray m_stroke; // the last stroke, handed over at the release
    CPoint m_last;
    bool m_drawing = false;
};

} // namespace tarlo
