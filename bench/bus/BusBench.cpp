// Bus benchmark: two of our agents on loopback, each on the event loop of its own thread, as two
// programs would be. Round trip: Pinger binds "^pong (.*)", Echo binds "^ping (.*)" and answers
// "pong <arg>"; one ping at a time, timed with a monotonic clock. Flood: TPSend sends "tp <i> "
// plus 32 x as fast as it can, then "tpend"; TPRecv counts, from its first message to the end.
// Matching: a peer that binds 3,000 generated expressions of the real shape, and 20,000
// messages of which half match; the matcher alone, the old one as the reference, and the whole
// send to a peer, with and without the literal-prefix index.
#include "bus/Ivy.h"

#include "BenchAgents.h"
#include "bus/IvyExpressions.h"

#include "GeneratedBindings.h"
#include "QtRegexpOracle.h"
#include "tests/support/BusPort.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <memory>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarlo;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Call;
using bench::Counter;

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

// Runs the event loop until `done` holds; a benchmark that waits longer than `timeoutMs` has
// lost a message or a peer, and stops with a word rather than hang.
// With `block`, the loop sleeps until an event comes (a tick every 100 ms keeps the clock seen).
void WaitUntil(const std::function<bool()>& done, const char* what, bool block = false, int timeoutMs = 60000)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QTimer tick;
    if (block)
        tick.start(100);
    while (!done()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "bus_bench: gave up waiting for %s after %d ms\n", what, timeoutMs);
            std::exit(1);
        }
        if (block)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

void RoundTrips(Ivy& pinger, int trips)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(trips));
    int answered = -1;
    Clock::time_point sent;
    const int binding =
        pinger.BindMsg("^pong (.*)", Call([&](int, const char** argv) {
                           micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
                           answered = std::atoi(argv[0]);
                       }));
    QCoreApplication::processEvents();
    QThread::msleep(50); // let the new binding reach Echo
    QCoreApplication::processEvents();
    for (int i = 0; i < trips; ++i) {
        sent = Clock::now();
        pinger.SendMsg("ping %d", i);
        WaitUntil([&] { return answered == i; }, "a pong", true);
    }
    pinger.UnbindMsg(binding); // its callback refers to this frame
    std::sort(micros.begin(), micros.end());
    std::printf("round trip, %d trips: median %.1f us, p99 %.1f us, min %.1f us (target: median < 60 us)\n", trips,
                micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.front());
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
            QCoreApplication::processEvents(); // lets the socket drain as a program's loop would
    }
    sender.SendMsg("tpend");
    WaitUntil([&] { return receiver.ended.load(); }, "the end of the flood");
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

// ---- matching at the scale of real applications ----------------------------------------------

struct MatchingWorkload {
    std::vector<std::string> expressions;
    std::vector<std::string> messages;
};

// 3,000 generated expressions; 20,000 messages, the even ones written for a random expression,
// the odd ones near misses that match none of them.
MatchingWorkload MakeWorkload()
{
    test::CBindingGenerator generator(3000);
    std::vector<test::CBindingGenerator::Binding> bindings;
    MatchingWorkload workload;
    ivy::CExpressionTable check;
    for (int i = 0; i < 3000; ++i) {
        bindings.push_back(generator.Next());
        workload.expressions.push_back(bindings.back().regexp);
        check.Subscribe(bindings.back().regexp, ivy::Subscriber{0, static_cast<std::uint64_t>(i), nullptr, i});
    }
    for (int i = 0; i < 20000; ++i) {
        const auto& binding = bindings[static_cast<std::size_t>(generator.Pick(0, 2999))];
        std::string message = generator.Sample(binding);
        for (int attempt = 0; i % 2 == 1 && attempt < 50; ++attempt) {
            message = generator.NearMiss(binding);
            if (check.MatchAll(message).empty())
                break;
            message.insert(0, "Unknown"); // the last resort never starts like a head
        }
        workload.messages.push_back(message);
    }
    return workload;
}

// The matcher alone: every message against every expression that can match it.
void MatchingOnly(const MatchingWorkload& workload)
{
    const double count = static_cast<double>(workload.messages.size());
    std::printf("matching only, %zu expressions, %zu messages:\n", workload.expressions.size(),
                workload.messages.size());
    ivy::CExpressionTable table;
    for (std::size_t i = 0; i < workload.expressions.size(); ++i)
        table.Subscribe(workload.expressions[i], ivy::Subscriber{0, i, nullptr, static_cast<long long>(i)});
    std::vector<std::pair<double, long>> runs; // seconds, deliveries
    for (bool indexed : {true, false}) {
        table.SetPrefixIndex(indexed);
        long matches = 0;
        const Clock::time_point start = Clock::now();
        for (const std::string& message : workload.messages) {
            for (const ivy::CExpressionTable::Match& match : table.MatchAll(message))
                matches += static_cast<long>(match.expression->Subscribers().size());
        }
        runs.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(), matches);
    }

    // The reference: the matcher the bus had before, in the same run.
    std::vector<test::COracleBinding> oracles;
    for (const std::string& expression : workload.expressions)
        oracles.emplace_back(expression);
    std::vector<std::string> arguments;
    long oldMatches = 0;
    const Clock::time_point start = Clock::now();
    for (const std::string& message : workload.messages) {
        const QString text = test::OracleText(message);
        for (const test::COracleBinding& oracle : oracles)
            oldMatches += oracle.Match(text, arguments) ? 1 : 0;
    }
    const double oldSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  reference, QRegularExpression per expression on a Latin-1 view: %.0f msg/s (%ld matches)\n",
                count / oldSeconds, oldMatches);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("  PCRE2 on bytes, %s: %.0f msg/s, %.1f times the reference%s\n",
                    i == 0 ? "with the prefix index" : "every expression tried", count / runs[i].first,
                    oldSeconds / runs[i].first, runs[i].second == oldMatches ? "" : "  (MATCHES DIFFER)");
    }
}

// The whole send: our agent facing one raw peer that binds every expression, plus an end marker.
void SendToABigPeer(const MatchingWorkload& workload, bool indexed)
{
    const std::string bus = test::FreeBusAddress();
    Counter apps;
    Ivy sender("Sender", nullptr, &apps, false);
    sender.SetPrefixIndex(indexed);
    sender.start(bus.c_str());
    if (!sender.IsRunning()) {
        std::fprintf(stderr, "bus_bench: %s\n", sender.GetError().c_str());
        std::exit(1);
    }
    const std::string endId = std::to_string(workload.expressions.size());
    std::string handshake = "6 1\x02"
                            "BigPeer\n";
    for (std::size_t i = 0; i < workload.expressions.size(); ++i)
        handshake += "1 " + std::to_string(i) + "\x02" + workload.expressions[i] + "\n";
    handshake += "1 " + endId + "\x02^bench end$\n5 0\x02\n";

    std::atomic<long> lines{0};
    std::atomic<bool> ended{false};
    Clock::time_point endTime;
    const int port = sender.GetTcpPort();
    std::thread peer([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "bus_bench: cannot connect to the sender\n");
            std::exit(1);
        }
        ::send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL);
        const std::string marker = "\n2 " + endId + "\x02\n";
        std::string tail;
        char buffer[65536];
        ssize_t got;
        while (!ended && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            for (ssize_t i = 0; i < got; ++i)
                lines += buffer[i] == '\n' ? 1 : 0;
            if (tail.size() > marker.size())
                tail.erase(0, tail.size() - marker.size());
            tail.append(buffer, static_cast<std::size_t>(got));
            if (tail.find(marker) != std::string::npos) {
                endTime = Clock::now();
                ended = true;
            }
        }
        ::close(fd);
    });
    WaitUntil([&] { return apps.connected > 0; }, "the big peer's handshake");
    const long handshakeLines = lines;
    long sent = 0;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < workload.messages.size(); ++i) {
        sent += sender.SendText(workload.messages[i]);
        if (i % 256 == 0)
            QCoreApplication::processEvents(); // lets the socket drain as a program's loop would
    }
    sender.SendText("bench end");
    WaitUntil([&] { return ended.load(); }, "the big peer's end marker");
    const double seconds = std::chrono::duration<double>(endTime - start).count();
    std::printf("  send to a peer binding them, %s: %.0f msg/s (%ld Msg lines, %ld received)\n",
                indexed ? "with the prefix index" : "every expression tried",
                static_cast<double>(workload.messages.size()) / seconds, sent, lines.load() - handshakeLines - 1);
    sender.stop();
    peer.join();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string bus = test::FreeBusAddress();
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
    WaitUntil([&] { return apps.connected > 0 && far.apps.connected > 0; }, "the two agents to meet");

    // "bus_bench matching" measures the matching part alone.
    if (argc < 2 || std::string(argv[1]) != "matching") {
        RawReference(10000);
        for (int run = 0; run < 3; ++run)
            RoundTrips(near, 10000);
        Flood(near, far, 100000);
        Flood(near, far, 1000000);
    }

    const MatchingWorkload workload = MakeWorkload();
    MatchingOnly(workload);
    for (bool indexed : {false, true})
        SendToABigPeer(workload, indexed);

    near.stop();
    far.quit();
    far.wait();
    return 0;
}
