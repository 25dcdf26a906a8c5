// tarlo-cli act benchmark: the delay from a gesture's bus message to the start of its command.
// An agent of ours announces "Tarlo Gesture=gN" and its detail as Tarlo does, and act's rule for
// gN runs "echo N > FIFO"; the time runs from the send to the byte read from the FIFO, so it
// holds the shell's own start too. References measured in the same run: the same command started
// by this process directly (what no agent can save), and a gesture sent without its detail (what
// a sender without details costs: the wait for it). Target: median under 20 ms.
//
// usage: act_bench [SAMPLES]
#include "bus/Ivy.h"
#include "tests/support/BusPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TARLO_CLI_PATH
#error "TARLO_CLI_PATH must name the tarlo-cli binary"
#endif

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Rules in a ring: a gesture comes again only long after its last command has ended.
constexpr int kRules = 8;

struct CConnected : tarlo::IvyApplicationCallback {
    bool act = false;
    void OnApplicationConnected(tarlo::IvyApplication* a) override
    {
        act = act || std::string(a->GetName()) == "TarloAct";
    }
    void OnApplicationDisconnected(tarlo::IvyApplication*) override {}
};

bool Spin(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Whether a byte came on fd (non-blocking), read and dropped.
bool ByteCame(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    char byte[16];
    return ::poll(&watched, 1, 0) > 0 && ::read(fd, byte, sizeof byte) > 0;
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sends what send() sends, then spins until the FIFO has a byte: the delay in ms, or -1.
double Measure(int fifo, const std::function<void()>& send)
{
    const Clock::time_point start = Clock::now();
    send();
    if (!Spin([&] { return ByteCame(fifo); }, 2000))
        return -1.0;
    return Ms(Clock::now() - start);
}

// A delay in ms, or -1 for a byte that never came.
struct CDelays {
    std::vector<double> ms;
    int missed = 0;
    void Add(double delay) { delay < 0 ? static_cast<void>(++missed) : ms.push_back(delay); }
};

void Report(const char* what, const CDelays& delays)
{
    std::printf("  %-44s median %6.2f ms, p90 %6.2f ms, max %6.2f ms (%zu samples, %d missed)\n", what,
                Percentile(delays.ms, 0.5), Percentile(delays.ms, 0.9), Percentile(delays.ms, 1.0), delays.ms.size(),
                delays.missed);
}

} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    QCoreApplication app(argc, argv);

    std::string dirTemplate = (fs::temp_directory_path() / "tarlo-act-bench-XXXXXX").string();
    if (::mkdtemp(dirTemplate.data()) == nullptr)
        return 1;
    const fs::path dir = dirTemplate;
    const std::string fifoPath = (dir / "started").string();
    if (::mkfifo(fifoPath.c_str(), 0600) != 0)
        return 1;
    // Both ends held here: a command's open never waits, and the reading end never sees an end.
    const int fifo = ::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int keepOpen = ::open(fifoPath.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string command = "echo 1 > '" + fifoPath + "'";
    std::string rules;
    for (int i = 0; i < kRules; ++i)
        rules.append("g").append(std::to_string(i)).append("\t").append(command).append("\n");
    std::FILE* file = std::fopen((dir / "rules.txt").c_str(), "w");
    if (fifo < 0 || keepOpen < 0 || file == nullptr || std::fputs(rules.c_str(), file) < 0 || std::fclose(file) != 0)
        return 1;

    const int port = tarlo::test::FreeUdpPort();
    CConnected connected;
    tarlo::Ivy sender("Tarlo", "Tarlo Ready", &connected, false);
    sender.start(tarlo::test::BusFor(port).c_str());
    QProcess act;
    act.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    act.start(TARLO_CLI_PATH, {"act", "-b", QString::fromStdString(tarlo::test::BusFor(port)),
                               QString::fromStdString((dir / "rules.txt").string())});
    if (!act.waitForStarted(5000) || !Spin([&] { return connected.act; }, 10000)) {
        std::fprintf(stderr, "act_bench: tarlo-cli act did not join the bus\n");
        return 1;
    }

    CDelays paired, alone, direct;
    const int warmUp = 10;
    for (int s = 0; s < samples + warmUp; ++s) {
        const std::string name = "g" + std::to_string(s % kRules);
        const double delay = Measure(fifo, [&] {
            sender.SendText("Tarlo Gesture=" + name);
            sender.SendText(
                "Tarlo GestureInfo id=" + std::to_string(s + 1) +
                " score=0.934 x=10 y=20 w=30 h=40 t0=1766600000000 t1=1766600000420 points=57 name=" + name);
        });
        if (s >= warmUp)
            paired.Add(delay);
    }
    for (int s = 0; s < samples / 2; ++s) {
        const std::string name = "g" + std::to_string(s % kRules);
        const double delay = Measure(fifo, [&] { sender.SendText("Tarlo Gesture=" + name); });
        alone.Add(delay);
    }
    for (int s = 0; s < samples; ++s) {
        std::string shell = "/bin/sh", option = "-c", text = command;
        char* const arguments[] = {shell.data(), option.data(), text.data(), nullptr};
        pid_t pid = 0;
        const double delay = Measure(fifo, [&] {
            if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, arguments, environ) != 0)
                pid = 0;
        });
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        direct.Add(delay);
    }

    act.terminate();
    act.waitForFinished(5000);
    ::close(fifo);
    ::close(keepOpen);
    fs::remove_all(dir);

    const double median = Percentile(paired.ms, 0.5);
    std::printf("act: bus message to the command's start (\"echo > FIFO\" under /bin/sh)\n");
    Report("gesture and its detail, as Tarlo sends them:", paired);
    Report("gesture alone (no detail: waits for it):", alone);
    Report("reference, the same command spawned here:", direct);
    std::printf("  target: median under 20 ms with the detail: %s\n",
                median < 20.0 && paired.missed == 0 ? "met" : "NOT MET");
    return 0;
}
