// CGlobalGestures: strokes drawn anywhere on an X11 screen while a trigger (a mouse button with
// modifiers) is held. It grabs the trigger on the root window through a connection of its own,
// tells a click (a move shorter than the threshold) from a stroke, hands a click back to the
// window under the pointer as a real press and release, and draws a stroke's trail
// (CStrokeTrail).
//
// With a hold time (and XInput 2.2), the grab freezes the pointer at the press: the X server
// holds its events back while the devices' raw motion (which a freeze does not hold back) says
// whether it moves. Once it has gone the threshold, the events flow to Tarlo: a stroke, or a click
// handed back at the release through XTEST. Released first, or held longer than the hold time,
// the press is replayed by the server to the window below, with its own time, and the release
// follows it there when it comes: a press and hold reaches the application as it was made. It knows nothing of
// recognition: it reports the stroke's points, in screen pixels of the root window, through its signals.
#pragma once

#include "x11/GlobalTrigger.h"
#include "x11/StrokeTrail.h"

#include <QObject>
#include <QPoint>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace tarlo {

class CGlobalGestures : public QObject {
    Q_OBJECT

public:
    explicit CGlobalGestures(QObject* parent = nullptr);
    // Releases the grab and closes the connection, so that the trigger is free again.
    ~CGlobalGestures() override;

    // Connects to displayName (null: $DISPLAY), grabs trigger on its default screen's root, with
    // Caps Lock and Num Lock in any state, and creates the trail, trailWidth screen pixels wide.
    // A press becomes a stroke once the pointer has gone thresholdPixels (screen pixels) from
    // where it was pressed. False, with the reason in *error, when the display cannot be opened,
    // lacks XTEST, or another program already grabs the trigger ("another program holds it").
    // *failure, when given, says which of those it was.
    bool Start(const char* displayName, const CGlobalTrigger& trigger, int thresholdPixels, int trailWidth,
               std::string* error, EGlobalStartFailure* failure = nullptr);
    // Releases the grab; no stroke is reported after it.
    void Stop();
    // The hold time in milliseconds (0: none, every short press a click at its release), for the
    // next Start; kDefaultGlobalHoldMs unless set.
    void SetHoldTime(int milliseconds) { m_holdMs = milliseconds; }
    // Whether presses are held back at all (a hold time, and XInput 2.2 on the server).
    bool HoldsPresses() const { return m_sync; }

    bool IsGrabbing() const { return m_grabbing; }
    const CStrokeTrail& Trail() const { return m_trail; }

signals:
    // A press of the trigger became a stroke; point is where it was pressed (root window pixels),
    // pressMs when (ms since the epoch). Each position since then, then each new one, follows
    // through strokeMoved.
    void strokeStarted(const QPoint& point, qint64 pressMs);
    void strokeMoved(const QPoint& point);
    // The trigger was released at the end of a stroke.
    void strokeEnded();
    // Something went wrong after the start (the X server went away, the grab could not be taken
    // again after handing a click back): the desktop-wide strokes have stopped.
    void stopped(const QString& reason);

private:
    bool Grab(std::string* error, EGlobalStartFailure* failure = nullptr);
    void Ungrab();
    void ReadEvents();
    void OnPress(const xcb_button_press_event_t* event);
    void OnMotion(xcb_point_t point);
    void OnRelease(const xcb_button_release_event_t* event);
    // Presses and releases the trigger again at press with the grab lifted, so that the window
    // under the pointer gets the click it would have had, and puts the pointer back at release.
    void ReplayClick(xcb_point_t press, xcb_point_t release);
    void StopWith(const QString& reason);
    // The devices' raw events, which tell while the pointer is frozen at a press.
    void WatchRaw(bool watch);
    void OnRawEvent(const xcb_generic_event_t* event);
    void Release(std::uint8_t mode); // lets the frozen pointer go: on to Tarlo, or replayed below
    void QueryDevices();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
    CGlobalTrigger m_trigger;
    std::vector<std::uint16_t> m_lockVariants; // the trigger's modifiers with each lock state
    int m_threshold = kDefaultGlobalThreshold;
    int m_holdMs = kDefaultGlobalHoldMs;
    bool m_grabbing = false;
    bool m_sync = false;            // the grab freezes the pointer at each press
    std::uint8_t m_xinput = 0;      // XInput's major opcode, 0 without it
    bool m_frozen = false;          // the pointer is frozen at the press in progress
    std::unique_ptr<QTimer> m_hold; // the hold time, from the press
    // Each pointer device's way of moving: true when its x and y are places, not distances;
    // with the range of each (min == max: screen pixels as they are).
    struct CDeviceAxes {
        bool absolute = false;
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    std::vector<std::pair<std::uint16_t, CDeviceAxes>> m_devices;
    double m_rawX = 0, m_rawY = 0; // the distance the raw motion has gone from the press, in pixels
    std::uint16_t m_screenWidth = 0, m_screenHeight = 0;

    // The press in progress: where it began, and, until it is a stroke, every position since.
    bool m_pressed = false;
    bool m_stroke = false;
    xcb_point_t m_pressPoint{0, 0};
    qint64 m_pressMs = 0;
    std::vector<xcb_point_t> m_pending;
    CStrokeTrail m_trail;
};

} // namespace tarlo
