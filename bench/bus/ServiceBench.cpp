// Gesture-service benchmark, all in one run on loopback:
//  1. an asker's requests (32-point strokes) answered per second by Tarlo as `tarlo-cli serve`
//     runs it (CBusAgent serving a CRequestAnswerer, on a thread of its own) against a no-work
//     responder on the same bus client, which answers each request with fixed bytes: 1, 16 and
//     256 requests in flight, the same asker, rounds taking turns. Per request, on the agent's
//     thread: the kernel's read and write calls and sleeps, and the allocations (every malloc,
//     calloc and realloc of that thread, counted here). Then the delay from a request's send to
//     its answer, one in flight, median and 99th percentile;
//  2. the window (CTarloView, offscreen) on the main thread: the delay from a button release to
//     the "Tarlo GestureInfo" at another agent, quiet and while an asker floods it with 100,000
//     requests. The mouse events are posted, so they wait in the event loop behind the requests
//     as a window system's would;
//  3. the window's process memory (resident set) over 1,000,000 requests.
// Goals: Tarlo's rate >= 0.9 x the responder's at each number in flight; every stroke of the
// flood announced within 50 ms; memory flat.
//
// usage: service_bench [requests | memory N]
#include "bus/BusAgent.h"
#include "bus/Ivy.h"

#include "BenchAgents.h"
#include "BenchWindow.h"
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
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <linux/perf_event.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// Allocations counted on the threads that ask for it: malloc, calloc and realloc taken from the
// C library's own, so that operator new (which calls malloc) and Qt's containers are counted alike.
extern "C" void* __libc_malloc(std::size_t size) noexcept;
extern "C" void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
extern "C" void* __libc_realloc(void* p, std::size_t size) noexcept;

namespace {
thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};
} // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

constexpr long kWindow = 20000; // requests an asker leaves unanswered at most (about 5 MB)

using bench::Call;
using bench::Counter;
using bench::PostStroke;
using bench::WaitUntil;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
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

// The kernel's counts for one thread of this process: every system call it makes (the tracepoint
// raw_syscalls:sys_enter through perf_event_open; -1 where the kernel does not allow it), its
// read and write calls (/proc/.../io: syscr, syscw: a read() or write() of a socket or an
// eventfd, not a send() or a poll) and the times it went to sleep (voluntary context switches),
// each a wake-up when it comes back; and its time on a processor (/proc/.../schedstat, in ns).
struct CKernelCounts {
    long calls = 0, reads = 0, writes = 0, sleeps = 0;
    double cpuNs = 0;
};

long ProcField(const std::string& path, const char* field)
{
    std::ifstream in(path);
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

// A counter of one thread's system calls; Count() is -1 when it could not be opened.
class CSystemCallCounter {
public:
    explicit CSystemCallCounter(pid_t tid)
    {
        std::ifstream idFile("/sys/kernel/tracing/events/raw_syscalls/sys_enter/id");
        long id = -1;
        if (!(idFile >> id)) // the directory may be mounted on its first use: its format names the id too
            id = ProcField("/sys/kernel/tracing/events/raw_syscalls/sys_enter/format", "ID:");
        if (id < 0)
            return;
        perf_event_attr attribute{};
        attribute.type = PERF_TYPE_TRACEPOINT;
        attribute.size = sizeof attribute;
        attribute.config = static_cast<std::uint64_t>(id);
        m_fd = static_cast<int>(::syscall(SYS_perf_event_open, &attribute, tid, -1, -1, 0UL));
    }
    ~CSystemCallCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CSystemCallCounter(const CSystemCallCounter&) = delete;
    CSystemCallCounter& operator=(const CSystemCallCounter&) = delete;
    long Count() const
    {
        std::uint64_t count = 0;
        if (m_fd < 0 || ::read(m_fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
            return -1;
        return static_cast<long>(count);
    }

private:
    int m_fd = -1;
};

CKernelCounts KernelCounts(pid_t tid, const CSystemCallCounter& calls)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    double cpuNs = 0;
    std::ifstream(task + "/schedstat") >> cpuNs;
    return {calls.Count(), ProcField(task + "/io", "syscr:"), ProcField(task + "/io", "syscw:"),
            ProcField(task + "/status", "voluntary_ctxt_switches:"), cpuNs};
}

// The network of the weights file `weights`; the benchmark ends if it cannot be loaded.
CGestureNetwork LoadedNetwork(const std::string& weights)
{
    CGestureNetwork network;
    std::string error;
    if (!network.LoadNetwork(weights.c_str(), &error)) {
        std::fprintf(stderr, "service_bench: %s\n", error.c_str());
        std::exit(1);
    }
    return network;
}

// The two agents an asker's requests are measured against, each on a thread of its own, as
// `tarlo-cli serve` runs: Tarlo itself (CBusAgent serving a CRequestAnswerer), and a responder on
// the same bus client that answers every request with a fixed answer of the same bytes, without
// reading it: what the bus alone costs.
enum class EAgent { Responder, Tarlo };
const char* AgentName(EAgent kind) { return kind == EAgent::Tarlo ? "Tarlo" : "no-work responder"; }

class CAgentThread : public QThread {
public:
    CAgentThread(EAgent kind, std::string bus, std::string weights, std::string answer)
        : m_kind(kind), m_bus(std::move(bus)), m_weights(std::move(weights)), m_answer(std::move(answer))
    {
        setObjectName(kind == EAgent::Tarlo ? "Tarlo" : "Responder"); // the thread's name, for a profiler
    }
    std::atomic<bool> ready{false};
    std::atomic<pid_t> tid{0};
    std::atomic<int> port{0}; // its TCP port

protected:
    void run() override
    {
        tid = gettid();
        t_countAllocations = true;
        if (m_kind == EAgent::Tarlo) {
            const CGestureNetwork network = LoadedNetwork(m_weights);
            CBusAgent agent(m_bus);
            CRequestAnswerer answerer;
            agent.ServeRequests(RecognizeExpression(agent.Name()), [&](std::string_view rest) {
                return answerer.Answer(agent.Name(), rest, network, 0.0f);
            });
            port = agent.m_ivy->GetTcpPort();
            ready = true;
            exec();
            agent.Close();
        } else {
            Ivy ivy(kAgentName, "Tarlo Ready", nullptr, false);
            ivy.BindMsg(RecognizeExpression(kAgentName).c_str(),
                        Call([&](int, const char**) { ivy.SendText(m_answer); }));
            ivy.start(m_bus.c_str());
            port = ivy.GetTcpPort();
            ready = true;
            exec();
        }
        t_countAllocations = false;
    }

private:
    EAgent m_kind;
    std::string m_bus, m_weights, m_answer;
};

// What the two senders share: count requests sent, at most `window` unanswered, the answers
// counted and the last one's time kept; with a window of 1, each request's delay to its answer.
class CWindowedSender {
public:
    double RequestRate() const
    {
        return static_cast<double>(answered) / std::chrono::duration<double>(m_lastAnswer - m_first).count();
    }
    const std::vector<double>& Delays() const { return m_delays; }

    std::atomic<long> answered{0};

protected:
    // send(i) sends request i; take() waits for answers, or for a while (it may take none).
    template <class Send, class Take>
    void Run(long count, long window, Send send, Take take)
    {
        answered = 0;
        m_delays.clear();
        m_first = Clock::now();
        for (long i = 0; i < count; ++i) {
            while (i - answered >= window)
                take();
            const Clock::time_point sent = Clock::now();
            send(i);
            if (window == 1) {
                while (answered <= i)
                    take();
                m_delays.push_back(Micros(m_lastAnswer - sent));
            }
        }
        while (answered < count)
            take();
    }

    Clock::time_point m_lastAnswer;

private:
    Clock::time_point m_first;
    std::vector<double> m_delays;
};

// An asker on our own client: its answers counted and timed, its GestureInfo messages timed.
class CAsker : public CWindowedSender {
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
    int Connected() const { return m_apps.connected; }
    int Disconnected() const { return m_apps.disconnected; }
    Ivy& Agent() { return m_ivy; }

    // count requests, at most `window` unanswered, the loop run after every 1024 sends (what is
    // sent in between leaves together, in few writes); `pump` runs the loop.
    void Requests(long count, long window, const std::string& points, const std::function<void()>& pump)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(10);
        const std::string request = "Tarlo Recognize r-1" + points;
        Run(
            count, window,
            [&](long i) {
                if (i % 1024 == 0)
                    pump();
                m_ivy.SendText(request);
            },
            [&] {
                if (Clock::now() > deadline) {
                    std::fprintf(stderr, "service_bench: answers lost (%ld of %ld)\n", answered.load(), count);
                    std::exit(1);
                }
                pump();
            });
    }

private:
    Counter m_apps;
    Ivy m_ivy;
};

void PumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); }

// A sender as the C library and most input agents send: a blocking socket of its own, the
// handshake written out by hand, each request one write() of its Msg line as soon as it is due,
// the answers read when as many are unanswered as it allows. It binds what CAsker binds, with
// the ID p-1, and never announces itself, so the agent meets it alone.
class CPlainSender : public CWindowedSender {
public:
    // Connects to the agent on 127.0.0.1:port and exchanges the handshakes.
    explicit CPlainSender(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            Die("cannot connect to the agent");
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        WriteAll("6 0\x02Sender\n1 0\x02^Tarlo Recognized p-1 \n5 0\x02\n");
        // The agent's bindings, to its EndRegexp: the id of its request expression.
        const std::string expression = RecognizeExpression(kAgentName);
        for (;;) {
            const std::string line = ReadLine();
            if (line.rfind("5 ", 0) == 0)
                break;
            const std::size_t stx = line.find('\x02');
            if (line.rfind("1 ", 0) == 0 && stx != std::string::npos && line.substr(stx + 1) == expression)
                m_requestBinding = std::atol(line.c_str() + 2);
        }
        if (m_requestBinding < 0)
            Die("the agent binds no request");
    }
    ~CPlainSender() { ::close(m_fd); }
    CPlainSender(const CPlainSender&) = delete;
    CPlainSender& operator=(const CPlainSender&) = delete;

    // As CAsker::Requests, each request written at once.
    void Requests(long count, long window, const std::string& points)
    {
        // The Msg line for the agent's binding: its one group, " p-1 x,y ...", and an ETX.
        const std::string line = "2 " + std::to_string(m_requestBinding) + "\x02 p-1" + points + "\x03\n";
        Run(
            count, window, [&](long) { WriteAll(line); }, [&] { ReadAnswers(); });
    }

private:
    [[noreturn]] static void Die(const char* what)
    {
        std::fprintf(stderr, "service_bench: %s\n", what);
        std::exit(1);
    }
    void WriteAll(std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t put = ::write(m_fd, text.data(), text.size());
            if (put <= 0)
                Die("the agent stopped reading");
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    // Blocks for what the agent sent; every line after the handshake is one answer.
    void ReadAnswers()
    {
        const ssize_t got = ::read(m_fd, m_chunk, sizeof m_chunk);
        if (got <= 0)
            Die("the agent closed");
        answered += std::count(m_chunk, m_chunk + got, '\n');
        m_lastAnswer = Clock::now();
    }
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (::read(m_fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    int m_fd = -1;
    long m_requestBinding = -1;
    char m_chunk[64 * 1024];
};

// One agent's figures at one number of requests in flight: the rates of its rounds, and per
// request the kernel's counts and the allocations on its thread (those of its last round).
struct CAgentFigures {
    std::vector<double> rates;
    double calls = 0, reads = 0, writes = 0, sleeps = 0, allocations = 0, cpuUs = 0;
    std::vector<double> delays; // request to answer, with one in flight
};

// One round: the agent started, met, warmed up, `count` requests measured, the agent stopped.
// The plain sender meets the agent alone; CAsker (asker non-null) through the bus.
void Round(EAgent kind, CAsker* asker, const std::string& bus, const std::string& weights, const std::string& answer,
           const std::string& points, long window, long count, CAgentFigures& figures)
{
    CAgentThread agent(kind, bus, weights, answer);
    const int before = asker != nullptr ? asker->Connected() : 0;
    agent.start();
    while (!agent.ready)
        QThread::msleep(1);
    std::unique_ptr<CPlainSender> plain;
    if (asker != nullptr)
        WaitUntil([&] { return asker->Connected() > before; }, "the asker and the agent to meet");
    else
        plain = std::make_unique<CPlainSender>(agent.port);
    const auto requests = [&](long n) {
        if (plain != nullptr)
            plain->Requests(n, window, points);
        else
            asker->Requests(n, window, points, PumpOnce);
    };
    requests(std::min(count, 2000L)); // warming up
    const CSystemCallCounter calls(agent.tid);
    const CKernelCounts start = KernelCounts(agent.tid, calls);
    const long allocationsBefore = g_allocations;
    requests(count);
    const long allocations = g_allocations - allocationsBefore;
    const CKernelCounts end = KernelCounts(agent.tid, calls);
    figures.rates.push_back(plain != nullptr ? plain->RequestRate() : asker->RequestRate());
    const double n = static_cast<double>(count);
    figures.calls = start.calls < 0 ? -1.0 : static_cast<double>(end.calls - start.calls) / n;
    figures.reads = static_cast<double>(end.reads - start.reads) / n;
    figures.writes = static_cast<double>(end.writes - start.writes) / n;
    figures.sleeps = static_cast<double>(end.sleeps - start.sleeps) / n;
    figures.allocations = static_cast<double>(allocations) / n;
    figures.cpuUs = (end.cpuNs - start.cpuNs) / 1000.0 / n;
    if (window == 1)
        figures.delays = plain != nullptr ? plain->Delays() : asker->Delays();
    plain.reset();
    const int gone = asker != nullptr ? asker->Disconnected() : 0;
    agent.quit();
    agent.wait();
    if (asker != nullptr)
        WaitUntil([&] { return asker->Disconnected() > gone; }, "the agent to leave");
}

// The answer to the request of Stroke32(24) with the ID `id`, as Tarlo gives it.
std::string AnswerOf(const std::string& weights, const std::string& id, const std::string& points)
{
    CRequestAnswerer answerer;
    return answerer.Answer(kAgentName, id + points, LoadedNetwork(weights), 0.0f);
}

// Part 1: Tarlo's answer rate against the no-work responder's, the same sender sending the same
// requests, rounds of the two taking turns; the rate of each is the median of its rounds. The
// plain sender first, then CAsker, which joins the bus only then (an agent would answer both).
void RatesAndDelays(const std::string& weights)
{
    const std::string bus = test::FreeBusAddress();
    const std::string points = Stroke32(24);
    constexpr int kRounds = 5;
    std::printf("requests of 32 points, answered per second by Tarlo and by a no-work responder on the same bus "
                "client, the same sender, %d rounds each (median); per request on the agent's thread: system "
                "calls (all: raw_syscalls:sys_enter; read() and write(): syscr, syscw), sleeps (voluntary context "
                "switches), allocations, its time on a processor (us). The plain sender writes each request at once, "
                "as the C library does; our "
                "own client (Ivy) sends what it was given between two turns of its loop together\n",
                kRounds);
    std::printf("%9s | %-6s | %-17s | %9s | %5s | %5s | %5s | %6s | %6s | %6s | %s\n", "in flight", "sender", "agent",
                "answers/s", "calls", "syscr", "syscw", "sleeps", "allocs", "cpu us",
                "Tarlo / responder (goal >= 0.9)");
    std::unique_ptr<CAsker> asker;
    for (const bool plain : {true, false}) {
        if (!plain)
            asker = std::make_unique<CAsker>(bus);
        const std::string answer = AnswerOf(weights, plain ? "p-1" : "r-1", points);
        for (const long window : {1L, 16L, 256L}) {
            const long count = window == 1 ? 20000 : 100000;
            CAgentFigures figures[2];
            for (int round = 0; round < kRounds; ++round) {
                for (const EAgent kind : {EAgent::Responder, EAgent::Tarlo})
                    Round(kind, asker.get(), bus, weights, answer, points, window, count,
                          figures[static_cast<int>(kind)]);
            }
            const double responder = Percentile(figures[0].rates, 0.5);
            const double tarlo = Percentile(figures[1].rates, 0.5);
            for (const EAgent kind : {EAgent::Responder, EAgent::Tarlo}) {
                const CAgentFigures& f = figures[static_cast<int>(kind)];
                std::printf("%9ld | %-6s | %-17s | %9.0f | %5.2f | %5.2f | %5.2f | %6.2f | %6.2f | %6.2f |", window,
                            plain ? "plain" : "Ivy", AgentName(kind), Percentile(f.rates, 0.5), f.calls, f.reads,
                            f.writes, f.sleeps, f.allocations, f.cpuUs);
                if (kind == EAgent::Tarlo)
                    std::printf(" %.2f: %s", tarlo / responder, tarlo / responder >= 0.9 ? "met" : "NOT MET");
                std::printf("\n");
            }
            if (window == 1) {
                for (const EAgent kind : {EAgent::Responder, EAgent::Tarlo}) {
                    const CAgentFigures& f = figures[static_cast<int>(kind)];
                    std::printf("request to answer, one in flight, %s sender, %s: median %.1f us, p99 %.1f us\n",
                                plain ? "plain" : "Ivy", AgentName(kind), Percentile(f.delays, 0.5),
                                Percentile(f.delays, 0.99));
                }
            }
        }
    }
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
    QCoreApplication::setApplicationName(QStringLiteral("service_bench"));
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
