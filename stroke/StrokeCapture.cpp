/*
 * Feeds each accepted position both to the store, which may merge points away, and to the box,
 * which keeps the full extent; End empties only the store, so the box still describes the finished
 * stroke until the next Begin.
 */
#include "stroke/StrokeCapture.h"

#include <algorithm>

namespace tarlo {

void CStrokeBox::Add(CPoint point)
{
    if (m_count == 0) {
        m_left = m_right = point.x;
        m_top = m_bottom = point.y;
    } else {
        m_left = std::min<std::int64_t>(m_left, point.x);
        m_right = std::max<std::int64_t>(m_right, point.x);
        m_top = std::min<std::int64_t>(m_top, point.y);
        m_bottom = std::max<std::int64_t>(m_bottom, point.y);
    }
    ++m_count;
}

void CStrokeCapture::Begin(CPoint point)
{
    m_drawing = true;
    m_store.Clear();
    m_box.Clear();
    Store(point);
}

bool CStrokeCapture::Add(CPoint point)
{
    if (!m_drawing || point == m_last)
        return false;
    Store(point);
    return true;
}

std::span<const CPoint> CStrokeCapture::End()
{
    m_drawing = false;
    std::int32_t count = 0;
    // CopyTo only ever grows the array, so without this a longer previous stroke would leave its
    // tail here.
    m_stroke.clear();
    m_store.CopyTo(m_stroke, count); // none outside a stroke: the last release took them
    m_store.Clear();
    return m_stroke;
}

void CStrokeCapture::Store(CPoint point)
{
    m_store.Add(point);
    m_box.Add(point);
    m_last = point;
}

} // namespace tarlo
