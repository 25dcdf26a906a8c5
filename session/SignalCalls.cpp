#include "session/SignalCalls.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tarlo {

namespace {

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

bool CallOnSignals(std::initializer_list<int> caught, std::function<void(int signal)> handler, std::string* error)
{
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot create a pipe: ") + std::strerror(errno);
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

bool CallOnTerminationSignal(std::function<void()> handler, std::string* error)
{
    return CallOnSignals(
        {SIGINT, SIGTERM},
        [handler = std::move(handler), called = false](int) mutable {
            if (!std::exchange(called, true))
                handler();
        },
        error);
}

} // namespace tarlo
