// What the view tests look at inside CTarloView: the stroke being drawn, the last one's 17
// points, and the network, which they set up (an output bias raised) before a stroke.
#pragma once

#include "view/TarloView.h"

namespace tarlo {

class CTarloViewTestPeer {
public:
    explicit CTarloViewTestPeer(CTarloView& view) : m_view(view) {}

    const CPointArray& Points() const { return m_view.m_session->Recogniser().Resampled(); }
    std::int32_t PointCount() const { return m_view.m_capture.Count(); }
    std::int32_t Drawing() const { return m_view.m_capture.Drawing() ? 1 : 0; }
    CGestureNetwork& Network() { return m_view.m_session->Network(); }

private:
    CTarloView& m_view;
};

} // namespace tarlo
