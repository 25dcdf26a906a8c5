/*
 * Lets a command that runs a Qt event loop start, be interrupted and leave in order. A caught
 * signal becomes one byte in a pipe; a notifier in the loop sees it and runs the caller's handler
 * as ordinary code. The application object must exist first, since the notifier and the flush
 * timer are its children.
 */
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
#include <vector>

namespace tarlo::cli {

namespace {

constexpr int kLeaveTimeoutMs = 3000; // at most this long for queued messages to go

// Global because a signal handler is passed no context; the reading end is watched by the loop.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 's';
    // write() may be called from a signal handler. A full pipe just drops the byte, which is
    // harmless: the loop already has something to read.
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &byte, 1);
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

bool CallOnTerminationSignal(const char* command, std::function<void()> handler)
{
    // Made before the handlers are installed, so OnSignal never writes to descriptor -1.
    // O_NONBLOCK keeps the handler from stalling.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "tarlo-cli %s: cannot create a pipe: %s\n", command, std::strerror(errno));
        return false;
    }
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, handler = std::move(handler)] {
        // The byte is never read, so the pipe stays readable; left enabled, the notifier would
        // call the handler over and over.
        notifier->setEnabled(false);
        handler();
    });
    return true;
}

std::string ChooseBus(const char* command, const std::string& option, std::string* named)
{
    bool fromEnvironment = false;
    const std::string bus = ResolveBusAddress(option.c_str(), kIvyDefaultBus, &fromEnvironment);
    *named = NameBus(bus, fromEnvironment);
    const BusAddress parsed = ParseBusAddress(bus); // a refused one: joining says why
    for (const std::string& skipped : parsed.ok ? parsed.skipped : std::vector<std::string>{})
        std::fprintf(stderr, "tarlo-cli %s: bad domain '%s' in bus %s, skipped\n", command, skipped.c_str(), named->c_str());
    return bus;
}

void QuitOnceFlushed(std::function<bool()> flushed)
{
    QElapsedTimer clock;
    clock.start();
    auto* poll = new QTimer(QCoreApplication::instance());
    // The lambda outlives this function, so it holds its own copy of the started clock.
    QObject::connect(poll, &QTimer::timeout, [clock, flushed = std::move(flushed)] {
        if (flushed() || clock.elapsed() > kLeaveTimeoutMs)
            QCoreApplication::quit();
    });
    poll->start(5);
}

} // namespace tarlo::cli
