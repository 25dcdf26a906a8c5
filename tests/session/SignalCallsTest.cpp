// Signals as calls from the event loop: the handler leaves errno as it found it (a signal may
// land between a failing call and the read of its errno), and SIGINT then SIGTERM end in one call.
#include "session/SignalCalls.h"

#include "tests/support/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace tarlo {
namespace {

TEST(SignalCalls, TheHandlerKeepsErrnoAndTheTerminationCallComesOnce)
{
    int calls = 0;
    std::string error;
    ASSERT_TRUE(CallOnTerminationSignal([&] { ++calls; }, &error)) << error;
    for (const int signal : {SIGINT, SIGTERM}) {
        errno = EDOM;
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(errno, EDOM) << "signal " << signal;
    }
    EXPECT_EQ(calls, 0) << "nothing is called inside the handler";
    EXPECT_TRUE(test::WaitFor([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1) << "two termination signals, one call";
}

} // namespace
} // namespace tarlo

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
