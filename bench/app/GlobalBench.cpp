// tarlo --global benchmark, on a real X server (run under xvfb-run by its target): the real tarlo
// binary grabs the right button, and this program drives the pointer through XTEST and listens on
// the bus. It measures, for strokes drawn on the bare screen:
// - the delay from the trigger's release (the XTEST request flushed) to "Tarlo Gesture=..."
//   received on the bus (target: median under 5 ms), against the same delay for a stroke drawn
//   with the left button inside Tarlo's window, measured in the same run;
// - the delay from each motion to the trail covering it (read back with SHAPE's extents, each
//   read a round trip), against a bare round trip (target: every motion within one 60 Hz frame,
//   16.7 ms).
//
// usage: app_global_bench TARLO [STROKES]
#include "bus/Ivy.h"
#include "tests/support/BusPort.h"
#include "tests/support/TrainedWeights.h"
#include "training/TrainingDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

bool Spin(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

// Counts the announcements and keeps the time of the last one.
class CAnnouncements : public tarlo::IvyMessageCallback {
public:
    void OnMessage(tarlo::IvyApplication*, int, const char**) override
    {
        last = Clock::now();
        ++count;
    }
    int count = 0;
    Clock::time_point last;
};

class CPointer {
public:
    explicit CPointer(xcb_connection_t* connection) : m_connection(connection)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    void Move(int x, int y) { Fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void Press(int button) { Fake(XCB_BUTTON_PRESS, button, 0, 0); }
    void Release(int button) { Fake(XCB_BUTTON_RELEASE, button, 0, 0); }
    void RoundTrip() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_window_t Root() const { return m_root; }

private:
    void Fake(std::uint8_t type, int detail, int x, int y)
    {
        xcb_test_fake_input(m_connection, type, static_cast<std::uint8_t>(detail), XCB_CURRENT_TIME, m_root,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_flush(m_connection);
    }
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

// The window named name among the root's children, or XCB_NONE.
xcb_window_t FindWindow(xcb_connection_t* connection, xcb_window_t root, const char* name)
{
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (tree == nullptr)
        return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64),
                nullptr),
            &std::free);
        if (property != nullptr &&
            xcb_get_property_value_length(property.get()) == static_cast<int>(std::strlen(name)) &&
            std::memcmp(xcb_get_property_value(property.get()), name, std::strlen(name)) == 0)
            return children[i];
    }
    return XCB_NONE;
}

// The bottom edge (exclusive) of the trail's bounding shape, in root pixels.
int TrailBottom(xcb_connection_t* connection, xcb_window_t trail)
{
    const std::unique_ptr<xcb_shape_query_extents_reply_t, decltype(&std::free)> extents(
        xcb_shape_query_extents_reply(connection, xcb_shape_query_extents(connection, trail), nullptr), &std::free);
    return extents == nullptr ? 0 : extents->bounding_shape_extents_y + extents->bounding_shape_extents_height;
}

constexpr int kMoves = 40, kStep = 6; // a stroke straight down, 240 pixels

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_global_bench TARLO [STROKES]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int strokes = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot open the display (run under xvfb-run)\n");
        return 1;
    }
    CPointer pointer(connection);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::string error;
    if (!tarlo::test::SaveMenuTrainedWeights(tarlo::kWeightsFileName, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string bus = tarlo::test::FreeBusAddress();
    tarlo::Ivy peer("BenchPeer", nullptr, nullptr, false);
    auto announcements = std::make_unique<CAnnouncements>();
    CAnnouncements* heard = announcements.get();
    peer.BindMsg("^Tarlo Gesture=(.*)", std::move(announcements));
    peer.start(bus.c_str());
    Spin([] { return false; }, 200); // the peer's announcement goes out before Tarlo's

    QProcess tarlo;
    tarlo.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tarlo.setProcessEnvironment(environment);
    tarlo.start(QString::fromLocal8Bit(argv[1]),
                {QStringLiteral("-b"), QString::fromStdString(bus), QStringLiteral("--global")});
    xcb_window_t trail = XCB_NONE;
    if (!Spin([&] { return (trail = FindWindow(connection, pointer.Root(), "Tarlo trail")) != XCB_NONE; }, 20000)) {
        std::fprintf(stderr, "tarlo never made its trail\n");
        return 1;
    }
    Spin([] { return false; }, 1000); // the window is shown and the agents connect

    // One stroke straight down from (x, 150) with button; the release to the announcement, in us,
    // and each motion to the trail covering it when trailed.
    std::vector<double> motions;
    auto stroke = [&](int x, int button, bool trailed) -> double {
        pointer.Move(x, 150);
        pointer.Press(button);
        for (int i = 1; i <= kMoves; ++i) {
            const int y = 150 + i * kStep;
            const Clock::time_point moved = Clock::now();
            pointer.Move(x, y);
            if (trailed && i * kStep >= 8) { // past the threshold: a stroke, with its trail
                while (TrailBottom(connection, trail) <= y) {
                    if (Micros(moved, Clock::now()) > 1e6)
                        return -1.0;
                }
                motions.push_back(Micros(moved, Clock::now()));
            } else {
                pointer.RoundTrip();
            }
            QCoreApplication::processEvents(); // the bus's own traffic, keepalives included
        }
        const int before = heard->count;
        const Clock::time_point released = Clock::now();
        pointer.Release(button);
        if (!Spin([&] { return heard->count > before; }, 2000))
            return -1.0;
        return Micros(released, heard->last);
    };

    std::vector<double> global, window, roundTrips;
    for (int s = 0; s < strokes + 20; ++s) {
        const double g = stroke(600, 3, true);
        const double w = stroke(200, 1, false); // inside Tarlo's window at (100, 100), 250 x 400
        if (g < 0 || w < 0) {
            std::fprintf(stderr, "stroke %d was never announced (or never trailed)\n", s);
            return 1;
        }
        const Clock::time_point sent = Clock::now();
        pointer.RoundTrip();
        if (s < 20) { // warm-up
            motions.clear();
            continue;
        }
        roundTrips.push_back(Micros(sent, Clock::now()));
        global.push_back(g);
        window.push_back(w);
    }
    tarlo.terminate();
    tarlo.waitForFinished(5000);
    const double frameUs = 1e6 / 60.0;
    std::printf("release to announcement (%d strokes each): --global stroke median %.0f us, p99 %.0f us; window stroke "
                "median %.0f us, p99 %.0f us (target: global median < 5000 us): %s\n",
                strokes, Percentile(global, 0.5), Percentile(global, 0.99), Percentile(window, 0.5),
                Percentile(window, 0.99), Percentile(global, 0.5) < 5000.0 ? "met" : "NOT MET");
    std::printf(
        "motion to trail (%zu motions): median %.0f us, p99 %.0f us, max %.0f us; a bare round trip median %.0f us "
        "(target: every motion within a 60 Hz frame, %.0f us): %s\n",
        motions.size(), Percentile(motions, 0.5), Percentile(motions, 0.99), Percentile(motions, 1.0),
        Percentile(roundTrips, 0.5), frameUs, Percentile(motions, 1.0) < frameUs ? "met" : "NOT MET");
    xcb_disconnect(connection);
    return 0;
}
