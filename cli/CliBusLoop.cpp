#include "CliBusLoop.h"
#include "CliCommon.h"

#include "bus/BusAddress.h"
#include "session/SignalCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <utility>
#include <vector>

namespace tarlo::cli {

namespace {

constexpr int kLeaveTimeoutMs = 3000; // at most this long for queued messages to go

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
    std::string error;
    if (tarlo::CallOnSignals(caught, std::move(handler), &error))
        return true;
    Fail(command, 0, error);
    return false;
}

bool CallOnTerminationSignal(const char* command, std::function<void()> handler)
{
    std::string error;
    if (tarlo::CallOnTerminationSignal(std::move(handler), &error))
        return true;
    Fail(command, 0, error);
    return false;
}

std::string ChooseBus(const char* command, const std::string& option, std::string* named)
{
    const BusChoice choice = tarlo::ChooseBus(option); // a refused one: joining says why
    for (const std::string& warning : choice.warnings)
        Fail(command, 0, warning);
    *named = choice.named;
    return choice.address;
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
