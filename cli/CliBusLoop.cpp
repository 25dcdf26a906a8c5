#include "CliBusLoop.h"

#include "bus/BusAddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarlo::cli {

namespace {

constexpr int kLeaveTimeoutMs = 3000; // at most this long for queued messages to go

int g_signalPipe[2] = {-1, -1};

// Writes the signal's number for the event loop to read: all that a handler may safely do.
void OnSignal(int signal)
{
    const int saved = errno; // a handler must leave errno as it found it
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

std::unique_ptr<QCoreApplication> MakeCoreApplication()
{
    // Qt keeps argc and argv for the application's whole life.
    static int appArgc = 1;
    static char appName[] = "tarlo-cli";
    static char* appArgv[] = {appName, nullptr};
    return std::make_unique<QCoreApplication>(appArgc, appArgv);
}

bool CallOnSignals(const char* command, std::initializer_list<int> caught, std::function<void(int signal)> handler)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "tarlo-cli %s: cannot create a pipe: %s\n", command, std::strerror(errno));
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP; // no call fails for a signal; no stopped child
    sigemptyset(&action.sa_mask);
    for (const int signal : caught)
        ::sigaction(signal, &action, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [handler = std::move(handler)] {
        char numbers[64];
        for (ssize_t got; (got = ::read(g_signalPipe[0], numbers, sizeof numbers)) > 0;) {
            for (ssize_t i = 0; i < got; ++i)
                handler(numbers[i]);
        }
    });
    return true;
}

bool CallOnTerminationSignal(const char* command, std::function<void()> handler)
{
    return CallOnSignals(command, {SIGINT, SIGTERM}, [handler = std::move(handler), called = false](int) mutable {
        if (!std::exchange(called, true))
            handler();
    });
}

std::string ChooseBus(const char* command, const std::string& option, std::string* named)
{
    bool fromEnvironment = false;
    const std::string bus = ResolveBusAddress(option.c_str(), kIvyDefaultBus, &fromEnvironment);
    *named = NameBus(bus, fromEnvironment);
    const BusAddress parsed = ParseBusAddress(bus); // a refused one: joining says why
    for (const std::string& skipped : parsed.ok ? parsed.skipped : std::vector<std::string>{})
        std::fprintf(stderr, "tarlo-cli %s: bad domain '%s' in bus %s, skipped\n", command, skipped.c_str(),
                     named->c_str());
    return bus;
}

void QuitOnceFlushed(std::function<bool()> flushed)
{
    QElapsedTimer clock;
    clock.start();
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [clock, flushed = std::move(flushed)] {
        if (flushed() || clock.elapsed() > kLeaveTimeoutMs)
            QCoreApplication::quit();
    });
    poll->start(5);
}

} // namespace tarlo::cli
