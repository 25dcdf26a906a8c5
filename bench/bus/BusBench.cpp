// Bus benchmark: two of our agents on loopback, each on the event loop of its own thread, as two
// programs would be. Round trip: Pinger binds "^pong (.*)", Echo binds "^ping (.*)" and answers
// "pong <arg>"; one ping at a time, timed with a monotonic clock. Flood: TPSend sends "tp <i> "
// plus 32 x as fast as it can, then "tpend"; TPRecv counts, from its first message to the end.
#include "bus/Ivy.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace tarlo;
using Clock = std::chrono::steady_clock;

namespace {

int FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

struct Counter : IvyApplicationCallback {
    std::atomic<int> connected{0};
    void OnApplicationConnected(IvyApplication*) override { ++connected; }
    void OnApplicationDisconnected(IvyApplication*) override {}
};

template <typename F>
struct Lambda : IvyMessageCallback {
    explicit Lambda(F f) : m_f(std::move(f)) {}
    void OnMessage(IvyApplication*, int argc, const char** argv) override { m_f(argc, argv); }
    F m_f;
};
template <typename F>
IvyMessageCallback* Call(F f) { return new Lambda<F>(std::move(f)); }

// The far agent: Echo and TPRecv in one, on a thread of its own with its own event loop.
class FarAgent : public QThread {
public:
    explicit FarAgent(std::string bus) : m_bus(std::move(bus)) {}
    Counter apps;
    std::atomic<bool> ready{false};
    std::atomic<long> received{0};
    std::atomic<bool> ended{false};
    Clock::time_point first, last;

protected:
    void run() override
    {
        Ivy ivy("Echo", nullptr, &apps, false);
        ivy.BindMsg("^ping (.*)", Call([&ivy](int argc, const char** argv) {
            if (argc == 1)
                ivy.SendMsg("pong %s", argv[0]);
        }));
        ivy.BindMsg("^tp (.*)", Call([this](int, const char**) {
            if (received++ == 0)
                first = Clock::now();
        }));
        ivy.BindMsg("^tpend$", Call([this](int, const char**) {
            last = Clock::now();
            ended = true;
        }));
        ivy.start(m_bus.c_str());
        ready = true;
        exec();
    }

private:
    std::string m_bus;
};

void WaitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void RoundTrips(Ivy& pinger, int trips)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(trips));
    int answered = -1;
    Clock::time_point sent;
    const int binding = pinger.BindMsg("^pong (.*)", Call([&](int, const char** argv) {
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        answered = std::atoi(argv[0]);
    }));
    QCoreApplication::processEvents();
    QThread::msleep(50);  // let the new binding reach Echo
    QCoreApplication::processEvents();
    for (int i = 0; i < trips; ++i) {
        sent = Clock::now();
        pinger.SendMsg("ping %d", i);
        while (answered != i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    pinger.UnbindMsg(binding);  // its callback refers to this frame
    std::sort(micros.begin(), micros.end());
    std::printf("round trip, %d trips: median %.1f us, p99 %.1f us, min %.1f us (target: median < 60 us)\n",
                trips, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.front());
}

void Flood(Ivy& sender, FarAgent& receiver, long count)
{
    receiver.received = 0;
    receiver.ended = false;
    const std::string padding(32, 'x');
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) {
        sender.SendMsg("tp %ld %s", i, padding.c_str());
        if (i % 4096 == 0)
            QCoreApplication::processEvents();  // lets the socket drain as a program's loop would
    }
    sender.SendMsg("tpend");
    WaitUntil([&] { return receiver.ended.load(); });
    const double seconds = std::chrono::duration<double>(receiver.last - receiver.first).count();
    const double sendSeconds = std::chrono::duration<double>(receiver.last - start).count();
    std::printf("one-way flood, %ld messages: %ld received, %.0f msg/s (first to end marker), "
                "%.0f msg/s from the first send (target: >= 60000)\n",
                count, receiver.received.load(), static_cast<double>(receiver.received) / seconds,
                static_cast<double>(receiver.received) / sendSeconds);
}

// The floor the bus cannot beat: the same trips over one plain TCP connection between two
// threads blocking in recv, with no event loop and no Ivy at all. Measured in the same run.
void RawReference(int trips)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[64];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            ::send(fd, buffer, static_cast<std::size_t>(got), 0);
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::vector<double> micros;
    char buffer[64] = "2 0\x02ping 1\x03\n";
    for (int i = 0; i < trips; ++i) {
        const Clock::time_point sent = Clock::now();
        ::send(fd, buffer, 12, 0);
        std::size_t have = 0;
        while (have < 12)
            have += static_cast<std::size_t>(std::max<ssize_t>(0, ::recv(fd, buffer, 12 - have, 0)));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    ::close(fd);
    echo.join();
    ::close(listener);
    std::sort(micros.begin(), micros.end());
    std::printf("reference, plain TCP between two threads, %d trips: median %.1f us, p99 %.1f us\n", trips,
                micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string bus = "127.255.255.255:" + std::to_string(FreeUdpPort());
    FarAgent far(bus);
    far.start();
    while (!far.ready)
        QThread::msleep(1);
    Counter apps;
    Ivy near("Pinger", nullptr, &apps, false);
    near.start(bus.c_str());
    if (!near.IsRunning()) {
        std::fprintf(stderr, "bus_bench: %s\n", near.GetError().c_str());
        return 1;
    }
    WaitUntil([&] { return apps.connected > 0 && far.apps.connected > 0; });

    RawReference(10000);
    for (int run = 0; run < 3; ++run)
        RoundTrips(near, 10000);
    Flood(near, far, 100000);
    Flood(near, far, 1000000);

    near.stop();
    far.quit();
    far.wait();
    return 0;
}
