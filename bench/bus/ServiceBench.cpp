// Gesture-service benchmark, all in one run on loopback:
//  1. an asker's requests answered per second (32-point strokes, at most kWindow unanswered at
//     a time) against the one-way messages of the same size it delivers per second to the same
//     agent, the request agent being the window's and serve's own code (CBusAgent serving a
//     CRequestAnswerer) on a thread of its own; then the delay from a request's send to its
//     answer, one at a time, median and 99th percentile;
//  2. the window (CTarloView, offscreen) on the main thread: the delay from a button release to
//     the "Tarlo GestureInfo" at another agent, quiet and while an asker floods it with 100,000
//     requests. The mouse events are posted, so they wait in the event loop behind the requests
//     as a window system's would;
//  3. the window's process memory (resident set) over 1,000,000 requests.
// Goals: ratio >= 0.5; every stroke of the flood announced within 50 ms; memory flat.
//
// usage: service_bench [requests | memory N]
#include "bus/BusAgent.h"
#include "bus/Ivy.h"

#include "BenchAgents.h"
#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "net/Perceptron.h"
#include "service/RecognizeRequest.h"
#include "tests/support/BusPort.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"
#include "training/TrainingDefaults.h"
#include "view/TarloView.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

constexpr long kWindow = 20000; // requests an asker leaves unanswered at most (about 5 MB)

using bench::Call;
using bench::Counter;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Runs the event loop until done() holds; gives up, with a word, after timeoutMs.
void WaitUntil(const std::function<bool()>& done, const char* what, int timeoutMs = 120000)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "service_bench: gave up waiting for %s\n", what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The points of a 32-point stroke, " x,y x,y ...": a template stroke of 33 points, less one.
std::string Stroke32(int gestureClass)
{
    std::vector<CPoint> points = test::TemplateStroke(gestureClass, {300, 300}, 12.0, 2);
    points.pop_back();
    std::string text(" ");
    text += test::StrokeLine(points);
    return text;
}

// The request agent as serve runs it, with one more binding that counts one-way messages.
class CServerThread : public QThread {
public:
    CServerThread(std::string bus, std::string weights) : m_bus(std::move(bus)), m_weights(std::move(weights)) {}
    std::atomic<bool> ready{false};
    std::atomic<long> notes{0};
    Clock::time_point lastNote;

protected:
    void run() override
    {
        CGestureNetwork network;
        std::string error;
        if (!network.LoadNetwork(m_weights.c_str(), &error)) {
            std::fprintf(stderr, "service_bench: %s\n", error.c_str());
            std::exit(1);
        }
        CBusAgent agent(m_bus);
        agent.SubscribeAll(); // as the window does
        CRequestAnswerer answerer;
        agent.ServeRequests(RecognizeExpression(agent.Name()),
                            [&](std::string_view rest) { return answerer.Answer(agent.Name(), rest, network, 0.0f); });
        agent.m_ivy->BindMsg("^Tarlo Note (.*)", Call([this](int, const char**) {
                                 lastNote = Clock::now();
                                 ++notes;
                             }));
        ready = true;
        exec();
        agent.Close();
    }

private:
    std::string m_bus, m_weights;
};

// An asker: its answers counted and timed, its GestureInfo messages timed.
class CAsker {
public:
    explicit CAsker(
        const std::string& bus, std::function<void()> onInfo = [] {})
        : m_ivy("Asker", nullptr, &m_apps, false)
    {
        m_ivy.BindMsg("^Tarlo Recognized r-1 ", Call([this](int, const char**) {
                          m_lastAnswer = Clock::now();
                          ++answered;
                      }));
        m_ivy.BindMsg("^Tarlo GestureInfo ", Call([onInfo = std::move(onInfo)](int, const char**) { onInfo(); }));
        m_ivy.start(bus.c_str());
    }
    bool Connected() const { return m_apps.connected > 0; }
    Ivy& Agent() { return m_ivy; }

    // count requests, at most `window` unanswered, the loop run after every 1024 sends as for
    // one-way messages; `pump` runs the loop.
    void Requests(long count, long window, const std::string& points, const std::function<void()>& pump)
    {
        answered = 0;
        m_first = Clock::now();
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(10);
        const auto wait = [&] {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "service_bench: answers lost (%ld of %ld)\n", answered.load(), count);
                std::exit(1);
            }
            pump();
        };
        const std::string request = "Tarlo Recognize r-1" + points;
        for (long i = 0; i < count; ++i) {
            if (i % 1024 == 0)
                pump();
            while (i - answered >= window)
                wait();
            m_ivy.SendText(request);
        }
        while (answered < count)
            wait();
    }
    double RequestRate() const
    {
        return static_cast<double>(answered) / std::chrono::duration<double>(m_lastAnswer - m_first).count();
    }

    std::atomic<long> answered{0};

private:
    Counter m_apps;
    Ivy m_ivy;
    Clock::time_point m_first, m_lastAnswer;
};

void PumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); }

// Part 1: rates and delays against the request agent on its own thread.
void RatesAndDelays(const std::string& weights)
{
    const std::string bus = test::FreeBusAddress();
    CServerThread server(bus, weights);
    server.start();
    while (!server.ready)
        QThread::msleep(1);
    CAsker asker(bus);
    WaitUntil([&] { return asker.Connected(); }, "the asker and the server to meet");
    const std::string points = Stroke32(24);
    const long count = 100000;

    // One-way: the same text as a request but for its word, sent as a program's loop would.
    server.notes = 0;
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) {
        asker.Agent().SendText("Tarlo Note r-1" + points);
        if (i % 1024 == 0)
            PumpOnce();
    }
    WaitUntil([&] { return server.notes == count; }, "the one-way messages");
    const double oneWay = static_cast<double>(count) / std::chrono::duration<double>(server.lastNote - start).count();

    asker.Requests(count, kWindow, points, PumpOnce);
    const double requests = asker.RequestRate();
    std::printf("requests of 32 points, %ld with at most %ld unanswered: %.0f answered/s; one-way messages of the "
                "same size: %.0f delivered/s; ratio %.2f (goal >= 0.5): %s\n",
                count, kWindow, requests, oneWay, requests / oneWay, requests / oneWay >= 0.5 ? "met" : "NOT MET");

    // One at a time: send to answer.
    std::vector<double> delays;
    for (int i = 0; i < 10000; ++i) {
        const long before = asker.answered;
        const Clock::time_point sent = Clock::now();
        asker.Agent().SendText("Tarlo Recognize r-1" + points);
        WaitUntil([&] { return asker.answered > before; }, "an answer");
        delays.push_back(Micros(Clock::now() - sent));
    }
    std::printf("request to answer, 10000 one at a time: median %.1f us, p99 %.1f us\n", Percentile(delays, 0.5),
                Percentile(delays, 0.99));
    server.quit();
    server.wait();
}

// The asker of parts 2 and 3, on a thread of its own so that the window keeps the main thread;
// it also times each GestureInfo it hears, and samples the process's memory as it goes.
class CFloodThread : public QThread {
public:
    explicit CFloodThread(std::string bus) : m_bus(std::move(bus)) {}
    std::atomic<bool> connected{false}, done{false};

    // Starts a flood of count requests; done() once all are answered.
    void Flood(long count)
    {
        done = false;
        m_count = count;
        m_go = true;
    }
    std::size_t InfoCount()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_infoTimes.size();
    }
    Clock::time_point InfoTime(std::size_t i)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_infoTimes.at(i);
    }
    // The resident set in KiB after each 100,000 answers of the last flood.
    std::vector<long> memory;

protected:
    void run() override
    {
        CAsker asker(m_bus, [this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_infoTimes.push_back(Clock::now());
        });
        while (!asker.Connected())
            PumpOnce();
        connected = true;
        const std::string points = Stroke32(3);
        while (!isInterruptionRequested()) {
            if (!m_go) {
                PumpOnce();
                continue;
            }
            m_go = false;
            memory.clear();
            asker.Requests(m_count, kWindow, points, [&] {
                PumpOnce();
                if (asker.answered / 100000 > static_cast<long>(memory.size()))
                    memory.push_back(ResidentKiB());
            });
            done = true;
        }
    }

private:
    std::string m_bus;
    std::atomic<long> m_count{0};
    std::atomic<bool> m_go{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_infoTimes;
};

void Post(QWidget* view, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QCoreApplication::postEvent(
        view, new QMouseEvent(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, Qt::NoModifier));
}

// Posts one stroke (a circle of 65 positions) and returns the time its release was posted.
Clock::time_point PostStroke(QWidget* view)
{
    const std::vector<CPoint> circle = test::TemplateStroke(24, {125, 200}, 10.0, 4);
    Post(view, QEvent::MouseButtonPress, QPoint(circle[0].x, circle[0].y), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < circle.size(); ++i)
        Post(view, QEvent::MouseMove, QPoint(circle[i].x, circle[i].y), Qt::NoButton, Qt::LeftButton);
    const Clock::time_point release = Clock::now();
    Post(view, QEvent::MouseButtonRelease, QPoint(circle.back().x, circle.back().y), Qt::LeftButton, Qt::NoButton);
    return release;
}

// Draws one stroke and waits for its GestureInfo at the asker: the delay from the release, in us.
double TimedStroke(QWidget* view, CFloodThread& asker)
{
    const std::size_t before = asker.InfoCount();
    const Clock::time_point release = PostStroke(view);
    WaitUntil([&] { return asker.InfoCount() > before; }, "a stroke's GestureInfo", 10000);
    return Micros(asker.InfoTime(before) - release);
}

// Parts 2 and 3: the window.
void Window(long memoryRequests)
{
    const std::string bus = test::FreeBusAddress();
    CTarloView view(bus);
    view.resize(250, 400);
    view.show();
    WaitUntil([&] { return view.windowHandle()->isExposed(); }, "the view");
    CFloodThread asker(bus);
    asker.start();
    WaitUntil([&] { return asker.connected.load(); }, "the asker and the window to meet");

    std::vector<double> quiet;
    for (int s = 0; s < 200; ++s)
        quiet.push_back(TimedStroke(&view, asker));
    std::printf("button release to GestureInfo at another agent, 200 strokes, window idle: median %.0f us, "
                "p99 %.0f us\n",
                Percentile(quiet, 0.5), Percentile(quiet, 0.99));

    // A stroke every 20 ms or so while 100,000 requests come in.
    std::vector<double> flooded;
    asker.Flood(100000);
    while (!asker.done) {
        flooded.push_back(TimedStroke(&view, asker));
        const Clock::time_point pause = Clock::now() + std::chrono::milliseconds(20);
        WaitUntil([&] { return Clock::now() > pause || asker.done; }, "a pause");
    }
    const double worst = Percentile(flooded, 1.0);
    std::printf("the same during a flood of 100,000 requests, %zu strokes: median %.0f us, worst %.0f us "
                "(goal: every one within 50 ms): %s\n",
                flooded.size(), Percentile(flooded, 0.5), worst, worst <= 50000.0 ? "met" : "NOT MET");

    asker.Flood(memoryRequests);
    WaitUntil([&] { return asker.done.load(); }, "the answers of the memory run", 3600000);
    const std::vector<long>& kib = asker.memory;
    if (memoryRequests != 1000000) { // the samples alone
        for (std::size_t i = 0; i < kib.size(); ++i)
            std::printf("after %zu requests: %ld KiB\n", (i + 1) * 100000, kib[i]);
    }
    if (memoryRequests == 1000000 && kib.size() >= 10) {
        // Flat: the second half's peak is no higher than the first half's. The buffers of the two
        // sockets come and go by a few MB, and reach their largest at a moment that varies.
        const auto half = kib.begin() + static_cast<std::ptrdiff_t>(kib.size() / 2);
        const long firstPeak = *std::max_element(kib.begin(), half);
        const long secondPeak = *std::max_element(half, kib.end());
        std::printf("resident memory over 1,000,000 requests: %ld KiB after 100,000, %ld KiB after 1,000,000; "
                    "peak %ld KiB in the first half, %ld KiB in the second (goal: flat, no more than 2 MiB "
                    "higher): %s\n",
                    kib.front(), kib.back(), firstPeak, secondPeak, secondPeak - firstPeak <= 2048 ? "met" : "NOT MET");
    }
    asker.requestInterruption();
    asker.wait();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const QString dir =
        QDir::tempPath() + QStringLiteral("/tarlo-service-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    std::string error;
    if (!test::SaveMenuTrainedWeights(kWeightsFileName, nullptr, &error)) {
        std::fprintf(stderr, "service_bench: %s\n", error.c_str());
        return 1;
    }
    RatesAndDelays(kWeightsFileName);
    // "service_bench requests": part 1 alone; "service_bench memory N": the window's memory over N
    // requests, every 100,000th sample printed.
    if (argc < 2 || std::string(argv[1]) != "requests")
        Window(argc > 2 && std::string(argv[1]) == "memory" ? std::atol(argv[2]) : 1000000);
    QDir(dir).removeRecursively();
    return 0;
}
