/*
 * Carries signal numbers from a handler to ordinary code through a process-wide pipe.
 * InstallSignalPipe must come first; TakeSignals then drains the bytes.
 */
#include "SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarlo::cli {

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    const int saved = errno; // a handler must leave errno as it found it
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

int InstallSignalPipe(std::initializer_list<int> signals, std::string* error)
{
    // A later call keeps the existing pipe and only adds handlers. The pipe is made first, so that
    // no handler runs without it.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    for (const int signal : signals)
        ::sigaction(signal, &action, nullptr);
    return g_signalPipe[0];
}

std::vector<int> TakeSignals()
{
    std::vector<int> taken;
    char numbers[64];
    // An interrupted read is retried; an empty pipe gives EAGAIN, which ends the loop.
    for (ssize_t got; (got = ::read(g_signalPipe[0], numbers, sizeof numbers)) > 0 || (got < 0 && errno == EINTR);) {
        for (ssize_t i = 0; i < got; ++i)
            taken.push_back(numbers[i]);
    }
    return taken;
}

} // namespace tarlo::cli
