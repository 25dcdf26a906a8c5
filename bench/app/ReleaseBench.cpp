// Release-to-announcement benchmark: for a drawn stroke, the time from the button release to
// (a) the end of its handling (circles, forward pass, name, "Tarlo Gesture=..." handed to the
// agent) and (b) the announcement received by a second agent in the same process, over
// loopback, which bounds the time it takes to leave the agent. Target: under 1 ms.
//
// usage: app_release_bench [STROKES]
#include "bus/Ivy.h"
#include "tests/support/BusPort.h"
#include "tests/support/TrainedWeights.h"
#include "training/TrainingDefaults.h"
#include "view/TarloView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class CCounter : public tarlo::IvyMessageCallback {
public:
    explicit CCounter(int& count) : m_count(count) {}
    void OnMessage(tarlo::IvyApplication*, int, const char**) override { ++m_count; }

private:
    int& m_count;
};

void Send(QWidget* view, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

bool Spin(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int strokes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;

    const std::string bus = tarlo::test::FreeBusAddress();

    // A trained network as the view loads it, from test.dat in a directory of its own.
    const QString dir =
        QDir::tempPath() + QStringLiteral("/tarlo-release-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    std::string error;
    if (!tarlo::test::SaveMenuTrainedWeights(tarlo::kWeightsFileName, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    int received = 0;
    tarlo::Ivy peer("BenchPeer", nullptr, nullptr, false);
    peer.BindMsg("^Tarlo Gesture=(.*)", std::make_unique<CCounter>(received));
    peer.start(bus.c_str());
    Spin([] { return false; }, 200); // the peer's announcement goes out before the view's
    tarlo::CTarloView view(bus.c_str());
    view.resize(250, 378);
    view.show();
    if (!Spin([&] { return view.Agent().m_ivy->IsRunning() && view.windowHandle()->isExposed(); }, 5000)) {
        std::fprintf(stderr, "the view did not come up\n");
        return 1;
    }
    Spin([] { return false; }, 300); // the two agents connect

    // A circle of 64 positions, drawn again and again.
    std::vector<QPoint> circle;
    for (int i = 0; i <= 64; ++i)
        circle.push_back(QPoint(125 + static_cast<int>(std::lround(70 * std::sin(i * 0.0981747704))),
                                190 - static_cast<int>(std::lround(70 * std::cos(i * 0.0981747704)))));
    std::vector<double> handled, delivered;
    for (int s = 0; s < strokes + 20; ++s) {
        Send(&view, QEvent::MouseButtonPress, circle[0], Qt::LeftButton, Qt::LeftButton);
        for (std::size_t i = 1; i < circle.size(); ++i)
            Send(&view, QEvent::MouseMove, circle[i], Qt::NoButton, Qt::LeftButton);
        const int before = received;
        const Clock::time_point start = Clock::now();
        Send(&view, QEvent::MouseButtonRelease, circle.back(), Qt::LeftButton, Qt::NoButton);
        const Clock::time_point done = Clock::now();
        if (!Spin([&] { return received > before; }, 2000)) {
            std::fprintf(stderr, "stroke %d was never announced\n", s);
            return 1;
        }
        const Clock::time_point arrived = Clock::now();
        if (s < 20)
            continue; // warm-up
        handled.push_back(std::chrono::duration<double, std::micro>(done - start).count());
        delivered.push_back(std::chrono::duration<double, std::micro>(arrived - start).count());
    }
    std::printf("release to announcement (%d strokes): handled and handed to the agent: median %.1f us, p99 %.1f us;"
                " received by a peer over loopback: median %.1f us, p99 %.1f us (target < 1000 us): %s\n",
                strokes, Percentile(handled, 0.5), Percentile(handled, 0.99), Percentile(delivered, 0.5),
                Percentile(delivered, 0.99), Percentile(delivered, 0.5) < 1000.0 ? "met" : "NOT MET");
    QFile::remove(QString::fromUtf8(tarlo::kWeightsFileName));
    QDir::setCurrent(QDir::tempPath());
    QDir().rmdir(dir);
    return 0;
}
