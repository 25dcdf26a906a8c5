// Slow bindings on the bus: one agent binds 300 expressions that take long to fail on any
// message, "(.*.*)*\d{9}(?#N)" for N = 1..300 (20 bytes or so each). Measured in one run on
// loopback, each without the agent and then with it on the bus:
//  1. serve's code (CBusAgent serving a CRequestAnswerer, on a thread of its own): the delay
//     from a request's send to its answer, one request at a time;
//  2. the window (CTarloView, offscreen, on the main thread): the delay from a button release
//     to its "Tarlo Gesture=" at another agent.
// Goal: the median with the slow agent within 2x of the median without it. The first messages
// after it joins pay for finding its bindings out; the worst delay says what that cost.
//
// usage: slow_bindings_bench
#include "bus/BusAgent.h"
#include "bus/Ivy.h"

#include "BenchAgents.h"
#include "BenchWindow.h"
#include "gesture/GestureConstants.h"
#include "net/Perceptron.h"
#include "service/RecognizeRequest.h"
#include "tests/support/BusPort.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"
#include "view/TarloView.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;
using bench::Call;
using bench::PostStroke;
using bench::WaitUntil;

constexpr int kSlowBindings = 300;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    double median = 0, worst = 0;
};

Figures Summary(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// An agent on a thread of its own, made and bound by `setUp` there; it runs until quit.
class CAgentThread : public QThread {
public:
    using SetUp = std::function<void(Ivy&)>;
    CAgentThread(std::string bus, std::string name, SetUp setUp)
        : m_bus(std::move(bus)), m_name(std::move(name)), m_setUp(std::move(setUp))
    {
    }
    ~CAgentThread() override
    {
        quit();
        wait();
    }
    std::atomic<int> connected{0}, disconnected{0};

protected:
    void run() override
    {
        struct Apps : IvyApplicationCallback {
            CAgentThread* self;
            void OnApplicationConnected(IvyApplication*) override { ++self->connected; }
            void OnApplicationDisconnected(IvyApplication*) override { ++self->disconnected; }
        } apps;
        apps.self = this;
        Ivy ivy(m_name.c_str(), nullptr, &apps, false);
        m_setUp(ivy);
        ivy.start(m_bus.c_str());
        exec();
    }

private:
    std::string m_bus, m_name;
    SetUp m_setUp;
};

// The agent with the slow bindings; it never hears a message.
std::unique_ptr<CAgentThread> StartSlowAgent(const std::string& bus, int peers)
{
    auto slow = std::make_unique<CAgentThread>(bus, "Slow", [](Ivy& ivy) {
        for (int i = 1; i <= kSlowBindings; ++i)
            ivy.BindMsg(("(.*.*)*\\d{9}(?#" + std::to_string(i) + ")").c_str(), Call([](int, const char**) {}));
    });
    slow->start();
    WaitUntil([&] { return slow->connected >= peers; }, "the slow agent to join");
    return slow;
}

// serve's request agent.
class CServerThread : public QThread {
public:
    CServerThread(std::string bus, std::string weights) : m_bus(std::move(bus)), m_weights(std::move(weights)) {}
    ~CServerThread() override
    {
        quit();
        wait();
    }
    std::atomic<bool> ready{false};

protected:
    void run() override
    {
        CGestureNetwork network;
        std::string error;
        if (!network.LoadNetwork(m_weights.c_str(), &error)) {
            std::fprintf(stderr, "slow_bindings_bench: %s\n", error.c_str());
            std::exit(1);
        }
        CBusAgent agent(m_bus);
        agent.SubscribeAll();
        CRequestAnswerer answerer;
        agent.ServeRequests(RecognizeExpression(agent.Name()),
                            [&](std::string_view rest) { return answerer.Answer(agent.Name(), rest, network, 0.0f); });
        ready = true;
        exec();
        agent.Close();
    }

private:
    std::string m_bus, m_weights;
};

std::vector<double> RequestDelays(Ivy& asker, std::atomic<long>& answered, const std::string& request, int count)
{
    std::vector<double> delays;
    for (int i = 0; i < count; ++i) {
        const long before = answered;
        const Clock::time_point sent = Clock::now();
        asker.SendText(request);
        WaitUntil([&] { return answered > before; }, "an answer");
        delays.push_back(Micros(Clock::now() - sent));
    }
    return delays;
}

void Report(const char* what, const std::vector<double>& quiet, const std::vector<double>& slow, int dropped)
{
    const Figures a = Summary(quiet), b = Summary(slow);
    std::printf("%s, %zu one at a time: without the slow agent median %.0f us, worst %.0f us; with it median %.0f "
                "us, worst %.0f us; ratio of medians %.2f (goal <= 2): %s; the slow agent %s\n",
                what, quiet.size(), a.median, a.worst, b.median, b.worst, b.median / a.median,
                b.median <= 2 * a.median ? "met" : "NOT MET", dropped > 0 ? "was dropped" : "stayed");
}

void Serve(const std::string& weights)
{
    const std::string bus = test::FreeBusAddress();
    CServerThread server(bus, weights);
    server.start();
    while (!server.ready)
        QThread::msleep(1);
    std::atomic<long> answered{0};
    bench::Counter apps;
    Ivy asker("Asker", nullptr, &apps, false);
    asker.BindMsg("^Tarlo Recognized r-1 ", Call([&](int, const char**) { ++answered; }));
    asker.start(bus.c_str());
    WaitUntil([&] { return apps.connected > 0; }, "the asker and the server to meet");
    std::vector<CPoint> points = test::TemplateStroke(24, {300, 300}, 12.0, 2);
    const std::string request = "Tarlo Recognize r-1 " + test::StrokeLine(points);

    RequestDelays(asker, answered, request, 100); // warm up
    const std::vector<double> quiet = RequestDelays(asker, answered, request, 2000);
    const std::unique_ptr<CAgentThread> slow = StartSlowAgent(bus, 2);
    const std::vector<double> slowed = RequestDelays(asker, answered, request, 2000);
    Report("serve: request to answer", quiet, slowed, slow->disconnected);
}

std::vector<double> StrokeDelays(QWidget* view, std::atomic<long>& heard, std::atomic<Clock::rep>& lastHeard, int count)
{
    std::vector<double> delays;
    for (int s = 0; s < count; ++s) {
        const long before = heard;
        const Clock::time_point release = PostStroke(view);
        WaitUntil([&] { return heard > before; }, "a stroke's Gesture=", 30000);
        delays.push_back(Micros(Clock::time_point(Clock::duration(lastHeard.load())) - release));
    }
    return delays;
}

void Window()
{
    const std::string bus = test::FreeBusAddress();
    CTarloView view(bus);
    view.resize(250, 400);
    view.show();
    WaitUntil([&] { return view.windowHandle()->isExposed(); }, "the view");
    std::atomic<long> heard{0};
    std::atomic<Clock::rep> lastHeard{0};
    CAgentThread listener(bus, "Listener", [&](Ivy& ivy) {
        ivy.BindMsg("^Tarlo Gesture=", Call([&](int, const char**) {
                        lastHeard = Clock::now().time_since_epoch().count();
                        ++heard;
                    }));
    });
    listener.start();
    WaitUntil([&] { return listener.connected > 0; }, "the listener and the window to meet");

    // The listener knows the window once its handshake is in; the window may not have read the
    // listener's binding yet: strokes until one is heard.
    for (int tries = 0; heard == 0; ++tries) {
        if (tries == 100) {
            std::fprintf(stderr, "slow_bindings_bench: the listener hears no stroke\n");
            std::exit(1);
        }
        PostStroke(&view);
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(100);
        WaitUntil([&] { return heard > 0 || Clock::now() > until; }, "a first stroke");
    }
    StrokeDelays(&view, heard, lastHeard, 20); // warm up
    const std::vector<double> quiet = StrokeDelays(&view, heard, lastHeard, 200);
    const std::unique_ptr<CAgentThread> slow = StartSlowAgent(bus, 2);
    const std::vector<double> slowed = StrokeDelays(&view, heard, lastHeard, 200);
    Report("the window: button release to Tarlo Gesture= at another agent", quiet, slowed, slow->disconnected);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("slow_bindings_bench"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString dir =
        QDir::tempPath() + QStringLiteral("/tarlo-slow-bindings-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    std::string error;
    if (!test::SaveMenuTrainedWeights(kWeightsFileName, nullptr, &error)) {
        std::fprintf(stderr, "slow_bindings_bench: %s\n", error.c_str());
        return 1;
    }
    Serve(kWeightsFileName);
    Window();
    QDir(dir).removeRecursively();
    return 0;
}
