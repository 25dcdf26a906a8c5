/*
 * Looks up the atom of the frame property, then listens through an application-wide native event
 * filter for changes of it on one window and queues the callback for each.
 */
#include "x11/FrameExtentsWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tarlo {

CFrameExtentsWatch::CFrameExtentsWatch(const QWindow& window, std::function<void()> changed)
    : m_changed(std::move(changed))
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return; // not on X11
    xcb_connection_t* connection = x11->connection();
    const char* name = "_NET_FRAME_EXTENTS";
    // The 0 is only_if_exists: the atom is created when no client has named it yet, so a window
    // manager that starts later is noticed too.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr)
        return;
    m_atom = reply->atom;
    std::free(reply);
    m_window = static_cast<quint32>(window.winId());
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CFrameExtentsWatch::~CFrameExtentsWatch()
{
    // A non-zero atom means the constructor got as far as installing the filter.
    if (m_atom != 0 && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CFrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client: 156 & 0x7f gives 28, the same PropertyNotify as
    // the server's own.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    // Qt handles the event after this filter: the callback waits for the event loop.
    if (property->window == m_window && property->atom == m_atom)
        QTimer::singleShot(0, QCoreApplication::instance(), m_changed);
    return false;
}

} // namespace tarlo
