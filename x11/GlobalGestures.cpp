#include "x11/GlobalGestures.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tarlo {

namespace {

// The pointer events of the grab: the trigger's press and release, and every move between them.
constexpr std::uint32_t kGrabEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
constexpr std::uint8_t kBadAccess = 10; // the X error of a grab another client holds
constexpr std::uint32_t kNumLockKeysym = 0xff7f;

template <typename T>
using CReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
CReply<T> Reply(T* reply)
{
    return CReply<T>(reply, &std::free);
}

// The modifier bit Num Lock sets on this server (usually Mod2), or 0 if no key is Num Lock.
std::uint16_t NumLockMask(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const auto modifiers =
        Reply(xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const auto keyboard = Reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (modifiers == nullptr || keyboard == nullptr)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int perCode = keyboard->keysyms_per_keycode, perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const int code = codes[modifier * perModifier + k] - setup->min_keycode;
            if (code < 0 || code >= count)
                continue;
            for (int s = 0; s < perCode; ++s) {
                if (syms[code * perCode + s] == kNumLockKeysym)
                    return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

double Value(xcb_input_fp3232_t value) { return value.integral + value.frac / 4294967296.0; }

const xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == number)
            return it.data;
    }
    return nullptr;
}

} // namespace

CGlobalGestures::CGlobalGestures(QObject* parent) : QObject(parent) {}

CGlobalGestures::~CGlobalGestures() { Stop(); }

bool CGlobalGestures::Start(const char* displayName, const CGlobalTrigger& trigger, int thresholdPixels, int trailWidth,
                            std::string* error, EGlobalStartFailure* failure)
{
    EGlobalStartFailure ignored = EGlobalStartFailure::None;
    if (failure == nullptr)
        failure = &ignored;
    *failure = EGlobalStartFailure::None;
    Stop();
    int screenNumber = 0;
    m_connection = xcb_connect(displayName, &screenNumber);
    const xcb_screen_t* screen =
        xcb_connection_has_error(m_connection) ? nullptr : ScreenOf(m_connection, screenNumber);
    if (screen == nullptr) {
        *error = "cannot open the X display";
        *failure = EGlobalStartFailure::NoDisplay;
        Stop();
        return false;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (xtest == nullptr || !xtest->present) {
        *error = "the X server has no XTEST extension, which hands clicks back";
        *failure = EGlobalStartFailure::NoXTest;
        Stop();
        return false;
    }
    m_root = screen->root;
    m_screenWidth = screen->width_in_pixels;
    m_screenHeight = screen->height_in_pixels;
    m_trigger = trigger;
    // The hold needs the devices' raw motion while the pointer is frozen: XInput 2.2.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    m_xinput = 0;
    if (m_holdMs > 0 && xinput != nullptr && xinput->present) {
        const auto version = Reply(
            xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
        if (version != nullptr &&
            (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2)))
            m_xinput = xinput->major_opcode;
    }
    m_sync = m_xinput != 0;
    if (m_sync) {
        QueryDevices();
        // Watched from now on, not from each press: the motion just after a press would be
        // missed while the selection went to the server.
        WatchRaw(true);
        m_hold = std::make_unique<QTimer>();
        m_hold->setSingleShot(true);
        m_hold->setTimerType(Qt::PreciseTimer);
        connect(m_hold.get(), &QTimer::timeout, this, [this] {
            // Held, and still within the threshold: the press is the application's.
            if (m_frozen)
                Release(XCB_ALLOW_REPLAY_POINTER);
        });
    }
    m_threshold = thresholdPixels;
    const std::uint16_t lock = XCB_MOD_MASK_LOCK, numLock = NumLockMask(m_connection);
    m_lockVariants = {0, lock};
    if (numLock != 0 && numLock != lock)
        m_lockVariants.insert(m_lockVariants.end(), {numLock, static_cast<std::uint16_t>(lock | numLock)});
    if (!Grab(error, failure)) {
        Stop();
        return false;
    }
    m_trail.Create(m_connection, screen, trailWidth); // without SHAPE, strokes simply show no trail
    xcb_flush(m_connection);

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CGlobalGestures::ReadEvents);
    // A reply waited for may have brought events into xcb's queue without the socket telling.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CGlobalGestures::ReadEvents);
    return true;
}

// Every lock variant is grabbed, or none: a trigger that works only with Num Lock off would look
// broken.
bool CGlobalGestures::Grab(std::string* error, EGlobalStartFailure* failure)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : m_lockVariants)
        cookies.push_back(xcb_grab_button_checked(
            m_connection, 0, m_root, kGrabEvents, m_sync ? XCB_GRAB_MODE_SYNC : XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, static_cast<std::uint8_t>(m_trigger.button),
            static_cast<std::uint16_t>(m_trigger.modifiers | variant)));
    bool refused = false, held = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (const auto refusal = Reply(xcb_request_check(m_connection, cookie))) {
            refused = true;
            held = held || refusal->error_code == kBadAccess;
        }
    }
    m_grabbing = !refused;
    if (refused) {
        Ungrab();
        *error = held ? "another program holds it" : "the X server refused the grab";
        if (failure != nullptr)
            *failure = held ? EGlobalStartFailure::Held : EGlobalStartFailure::Refused;
    }
    return !refused;
}

void CGlobalGestures::Ungrab()
{
    for (const std::uint16_t variant : m_lockVariants)
        xcb_ungrab_button(m_connection, static_cast<std::uint8_t>(m_trigger.button), m_root,
                          static_cast<std::uint16_t>(m_trigger.modifiers | variant));
    m_grabbing = false;
}

void CGlobalGestures::Stop()
{
    m_notifier.reset();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        disconnect(dispatcher, nullptr, this, nullptr);
    if (m_connection == nullptr)
        return;
    if (!xcb_connection_has_error(m_connection)) {
        if (m_frozen)
            Release(XCB_ALLOW_REPLAY_POINTER); // the press held back is the application's
        if (m_grabbing)
            Ungrab();
        m_trail.Destroy();
        // A round trip: the ungrab is done before the connection goes.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    m_trail.Destroy();
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_grabbing = m_pressed = m_stroke = m_frozen = false;
    m_hold.reset();
}

void CGlobalGestures::QueryDevices()
{
    m_devices.clear();
    const auto reply = Reply(xcb_input_xi_query_device_reply(
        m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr));
    if (reply == nullptr)
        return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        CDeviceAxes axes;
        // The X server's XTEST devices move to the places they are given, whatever mode they
        // declare: their raw motion is a place on the screen.
        const std::string_view name(xcb_input_xi_device_info_name(it.data),
                                    static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
        const bool xtest = name.ends_with("XTEST pointer");
        for (auto c = xcb_input_xi_device_info_classes_iterator(it.data); c.rem > 0; xcb_input_device_class_next(&c)) {
            if (c.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                continue;
            const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(c.data);
            if (valuator->number == 0) {
                axes.absolute = valuator->mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE;
                axes.minX = Value(valuator->min), axes.maxX = Value(valuator->max);
            } else if (valuator->number == 1) {
                axes.minY = Value(valuator->min), axes.maxY = Value(valuator->max);
            }
        }
        if (xtest)
            axes = CDeviceAxes{.absolute = true};
        m_devices.emplace_back(it.data->deviceid, axes);
    }
}

void CGlobalGestures::WatchRaw(bool watch)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL, 1},
           watch ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE} : 0u};
    // Every device's, the slaves' above all: a frozen pointer holds its master's events back.
    xcb_input_xi_select_events(m_connection, m_root, 1, &mask.head);
}

void CGlobalGestures::Release(std::uint8_t mode)
{
    m_frozen = false;
    if (m_hold)
        m_hold->stop();
    xcb_allow_events(m_connection, mode, XCB_CURRENT_TIME);
    // Replayed, the press and what follows it are the application's; Tarlo sees no more of it.
    if (mode == XCB_ALLOW_REPLAY_POINTER)
        m_pressed = false;
    xcb_flush(m_connection);
}

// The slave devices' own events, which the freeze does not hold back: how far the pointer has
// gone, and whether the trigger is up again.
void CGlobalGestures::OnRawEvent(const xcb_generic_event_t* event)
{
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (!m_frozen || generic->extension != m_xinput)
        return;
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
        Release(XCB_ALLOW_REPLAY_POINTER); // a click: the server hands it over as it was made
        return;
    }
    if (generic->event_type != XCB_INPUT_RAW_MOTION)
        return;
    auto* raw = const_cast<xcb_input_raw_button_press_event_t*>(
        reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event));
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(raw);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(raw);
    if (raw->valuators_len == 0)
        return;
    double x = 0, y = 0;
    bool hasX = false, hasY = false;
    int at = 0;
    for (int axis = 0; axis < 2; ++axis) {
        if ((mask[0] & (1u << axis)) == 0)
            continue;
        (axis == 0 ? x : y) = Value(values[at++]);
        (axis == 0 ? hasX : hasY) = true;
    }
    const auto source = [&] {
        return std::find_if(m_devices.begin(), m_devices.end(),
                            [&](const auto& known) { return known.first == raw->sourceid; });
    };
    auto device = source();
    if (device == m_devices.end()) { // plugged in since
        QueryDevices();
        device = source();
    }
    const CDeviceAxes axes = device != m_devices.end() ? device->second : CDeviceAxes();
    if (axes.absolute) {
        // A place: in screen pixels across the axis' range, or as it is without one.
        const auto place = [](double value, double min, double max, int pixels) {
            return max > min ? (value - min) * (pixels - 1) / (max - min) : value;
        };
        if (hasX)
            m_rawX = place(x, axes.minX, axes.maxX, m_screenWidth) - m_pressPoint.x;
        if (hasY)
            m_rawY = place(y, axes.minY, axes.maxY, m_screenHeight) - m_pressPoint.y;
    } else {
        m_rawX += x;
        m_rawY += y;
    }
    // The server keeps only the last of the motions it holds back: the stroke's positions until
    // then are these.
    const auto moved = [](double from, double by) { return static_cast<std::int16_t>(std::lround(from + by)); };
    const xcb_point_t point{moved(m_pressPoint.x, m_rawX), moved(m_pressPoint.y, m_rawY)};
    if (point.x != m_pending.back().x || point.y != m_pending.back().y)
        m_pending.push_back(point);
    if (m_rawX * m_rawX + m_rawY * m_rawY >= static_cast<double>(m_threshold) * m_threshold)
        Release(XCB_ALLOW_ASYNC_POINTER); // moving: the held-back motion comes to Tarlo, a stroke
}

void CGlobalGestures::StopWith(const QString& reason)
{
    Stop();
    emit stopped(reason);
}

void CGlobalGestures::ReadEvents()
{
    if (m_connection == nullptr)
        return;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            OnPress(reinterpret_cast<const xcb_button_press_event_t*>(raw));
            break;
        case XCB_MOTION_NOTIFY: {
            const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(raw);
            OnMotion(xcb_point_t{motion->root_x, motion->root_y});
            break;
        }
        case XCB_BUTTON_RELEASE:
            OnRelease(reinterpret_cast<const xcb_button_release_event_t*>(raw));
            break;
        case XCB_GE_GENERIC:
            OnRawEvent(raw);
            break;
        default:
            break; // errors of requests nobody waits for, and what the trail window hears
        }
        if (m_connection == nullptr)
            return; // a handler stopped everything
    }
    if (xcb_connection_has_error(m_connection)) {
        StopWith(QStringLiteral("the connection to the X server was lost"));
        return;
    }
    xcb_flush(m_connection);
}

void CGlobalGestures::OnPress(const xcb_button_press_event_t* event)
{
    if (m_pressed || event->detail != m_trigger.button)
        return; // another button pressed while the trigger is held changes nothing
    m_pressed = true;
    m_stroke = false;
    m_pressPoint = xcb_point_t{event->root_x, event->root_y};
    m_pressMs = QDateTime::currentMSecsSinceEpoch();
    m_pending.assign(1, m_pressPoint);
    if (m_sync) { // the pointer is frozen until the raw events, or the hold time, decide
        m_frozen = true;
        m_rawX = m_rawY = 0;
        m_hold->start(m_holdMs);
    }
}

void CGlobalGestures::OnMotion(xcb_point_t point)
{
    if (!m_pressed)
        return;
    if (m_stroke) {
        m_trail.Extend(point);
        emit strokeMoved(QPoint(point.x, point.y));
        return;
    }
    m_pending.push_back(point);
    const long dx = point.x - m_pressPoint.x, dy = point.y - m_pressPoint.y;
    if (dx * dx + dy * dy < static_cast<long>(m_threshold) * m_threshold)
        return;
    // Far enough: a stroke, from its press on. The trail shows it at once, and the positions
    // held back so far are told in order.
    m_stroke = true;
    m_trail.Show(m_pending);
    emit strokeStarted(QPoint(m_pending[0].x, m_pending[0].y), m_pressMs);
    for (std::size_t i = 1; i < m_pending.size() && m_stroke; ++i)
        emit strokeMoved(QPoint(m_pending[i].x, m_pending[i].y));
    m_pending.clear();
}

void CGlobalGestures::OnRelease(const xcb_button_release_event_t* event)
{
    if (!m_pressed || event->detail != m_trigger.button)
        return;
    const xcb_point_t release{event->root_x, event->root_y};
    OnMotion(release); // the release's own position belongs to the stroke
    m_pressed = false;
    if (!m_stroke) {
        ReplayClick(m_pressPoint, release);
        return;
    }
    m_stroke = false;
    // Recognition first: the announcement waits for nothing else.
    emit strokeEnded();
    if (m_connection != nullptr) {
        m_trail.Hide();
        xcb_flush(m_connection);
    }
}

// The X server ends the grab once the button is up, so the window below has seen nothing yet.
// With the passive grab lifted for the moment, an XTEST press and release are real input to
// the server: the window below, or any grab of its own, takes them as a user's click (a right
// click opens its context menu). XTEST input is handled before the next request, so the grab
// taken again afterwards cannot catch the click handed back.
void CGlobalGestures::ReplayClick(xcb_point_t press, xcb_point_t release)
{
    const auto fake = [&](std::uint8_t type, std::uint8_t detail, xcb_point_t at) {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, at.x, at.y, 0);
    };
    const auto moved = [](xcb_point_t a, xcb_point_t b) { return a.x != b.x || a.y != b.y; };
    Ungrab();
    if (moved(press, release))
        fake(XCB_MOTION_NOTIFY, 0, press);
    fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(m_trigger.button), press);
    fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(m_trigger.button), press);
    if (moved(press, release))
        fake(XCB_MOTION_NOTIFY, 0, release);
    std::string error;
    if (!Grab(&error))
        StopWith(QStringLiteral("cannot grab the trigger again: %1").arg(QString::fromStdString(error)));
}

} // namespace tarlo
