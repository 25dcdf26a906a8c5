// The detailed gesture event, "PREFIX GestureInfo id=N score=S x=X y=Y w=W h=H t0=T0 t1=T1
// points=P strokes=S name=NAME", sent after each gesture drawn in the window so that other agents know
// where, when and how surely it was drawn; and the box that gathers a stroke's positions.
#pragma once

#include "gesture/Point.h"

#include <cstdint>
#include <string>
#include <string_view>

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

struct CGestureInfo {
    std::uint64_t id = 0;                             // the stroke's number in this run, from 1
    float score = 0.0f;                               // the winning output
    std::int64_t x = 0, y = 0, width = 0, height = 0; // the box, logical pixels (see CStrokeBox)
    std::int64_t pressMs = 0, releaseMs = 0;          // milliseconds since the Unix epoch, UTC: the
                                                      // first press, the last release
    std::int64_t points = 0;                          // positions captured, before any thinning or resampling
                                                      // (all strokes')
    std::int64_t strokes = 1;                         // the gesture's strokes
    std::string name; // "?" when the stroke was left unnamed; last, so it may hold spaces
};

// "PREFIX Gesture=NAME": the announcement of a named stroke.
std::string GestureText(std::string_view prefix, std::string_view name);

// "PREFIX GestureInfo id=... name=NAME", the score with 3 decimals.
std::string GestureInfoText(std::string_view prefix, const CGestureInfo& info);

} // namespace tarlo
