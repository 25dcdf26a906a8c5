#include "service/GestureInfo.h"

#include "service/RecognizeRequest.h"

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

std::string GestureText(std::string_view prefix, std::string_view name)
{
    return std::string(prefix) + " Gesture=" + std::string(name);
}

std::string GestureInfoText(std::string_view prefix, const CGestureInfo& info)
{
    return std::string(prefix) + " GestureInfo id=" + std::to_string(info.id) + " score=" + FormatScore(info.score) +
           " x=" + std::to_string(info.x) + " y=" + std::to_string(info.y) + " w=" + std::to_string(info.width) +
           " h=" + std::to_string(info.height) + " t0=" + std::to_string(info.pressMs) +
           " t1=" + std::to_string(info.releaseMs) + " points=" + std::to_string(info.points) +
           " strokes=" + std::to_string(info.strokes) + " name=" + info.name;
}

} // namespace tarlo
