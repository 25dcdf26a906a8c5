// CFrameExtentsWatch: tells when an X11 window manager declares the frame it put around a window
// (the _NET_FRAME_EXTENTS property of the window changes). Qt learns of the frame from that same
// change but passes nothing on, and the geometry changes around it may come before it. Nothing
// happens on other window systems, or when Tarlo is built without the xcb library.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWindow>

#include <functional>

namespace tarlo {

class CFrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    // changed runs from the event loop after each change of window's frame extents, once Qt has
    // seen the change itself. Watches for as long as this object lives.
    CFrameExtentsWatch(const QWindow& window, std::function<void()> changed);
    ~CFrameExtentsWatch() override;
    CFrameExtentsWatch(const CFrameExtentsWatch&) = delete;
    CFrameExtentsWatch& operator=(const CFrameExtentsWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 m_window = 0;
    quint32 m_atom = 0; // 0: nothing to watch
    std::function<void()> m_changed;
};

} // namespace tarlo
