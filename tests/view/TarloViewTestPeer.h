// What the view tests look at inside CTarloView: the stroke buffer and its state, and the
// network, which they set up (an output bias raised) before a stroke.
#pragma once

#include "view/TarloView.h"

namespace tarlo {

class CTarloViewTestPeer {
public:
    explicit CTarloViewTestPeer(CTarloView& view) : m_view(view) {}

    const CPointArray& Points() const { return m_view.m_points; }
    std::int32_t PointCount() const { return m_view.m_nPoints; }
    std::int32_t Drawing() const { return m_view.m_bDrawing; }
    CGestureNetwork& Network() { return *m_view.m_pNetwork; }

private:
    CTarloView& m_view;
};

} // namespace tarlo
