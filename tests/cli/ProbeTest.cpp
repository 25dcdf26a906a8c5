// tarlo-cli probe, run as a process on the bus of the test's own port and watched by one of our
// agents: its event lines, its input sent as messages, and how it leaves.
#include "bus/Ivy.h"

#include "BusTester.h"

#include "tests/bus/BusTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace tarlo {
namespace {

using Tester = test::CBusTester;

// Runs the probe as a child process against an agent living in the test, and compares both ends of
// the bus: the probe's output lines and what the agent recorded. SetUp puts the agent on a free
// port before a test starts the probe. WaitForLine gathers output into m_output as it comes, so a
// test can wait for a line in any order and later search all that was read. Waiting for the
// agent's own record is a separate step, because the two processes learn of each other at
// different moments.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        m_port = test::FreeUdpPort();
        m_tester = std::make_unique<Tester>(m_port);
    }
    void TearDown() override
    {
        // The probe is still running here if an assertion ended the test early.
        if (m_probe.state() != QProcess::NotRunning) {
            m_probe.kill();
            m_probe.waitForFinished(2000);
        }
    }
    void Start(QStringList arguments, bool withBusOption = true)
    {
        // The bus option goes in front, so that it is read before the expressions a test passes.
        if (withBusOption)
            arguments = QStringList{"-b", QString::fromStdString(test::BusFor(m_port))} + arguments;
        m_probe.start(TARLO_CLI_PATH, QStringList{"probe"} + arguments);
        ASSERT_TRUE(m_probe.waitForStarted(5000));
    }
    // Waits until the probe's stdout holds `line` as a whole line.
    bool WaitForLine(const std::string& line, int timeoutMs = 5000)
    {
        return test::WaitFor(
            [&] {
                // Reading takes the bytes out of QProcess, so they are kept: a line may arrive in
                // two pieces, or before anyone waits for it.
                m_output += m_probe.readAllStandardOutput().toStdString();
                // The line feeds on both sides demand a whole line: "Tester:" is not found in
                // "Tester: square 12". The one put in front lets the very first line match too.
                return ("\n" + m_output).find("\n" + line + "\n") != std::string::npos;
            },
            timeoutMs);
    }
    bool WaitForExit(int timeoutMs = 5000)
    {
        return test::WaitFor([&] { return m_probe.state() == QProcess::NotRunning; }, timeoutMs);
    }

    int m_port = 0;
    std::unique_ptr<Tester> m_tester;
    QProcess m_probe;
    std::string m_output;
};

TEST_F(ProbeTest, PrintsEventsAndSendsItsInputThenLeavesAtTheEnd)
{
    Start({});
    ASSERT_TRUE(WaitForLine("connected Tester")) << m_output;
    ASSERT_TRUE(WaitForLine("Tester: Tester Ready")) << m_output;
    ASSERT_TRUE(test::WaitFor([&] { return !m_tester->texts.empty(); }));
    EXPECT_EQ(m_tester->connected, std::vector<std::string>{"TarloProbe"});
    EXPECT_EQ(m_tester->texts, std::vector<std::string>{"TarloProbe Ready"});

    m_tester->ivy.SendMsg("Tarlo Gesture=circle");
    EXPECT_TRUE(WaitForLine("Tester: Tarlo Gesture=circle")) << m_output;

    std::string input;
    for (int i = 0; i < 500; ++i)
        input += "line " + std::to_string(i) + "\n";
    m_probe.write(input.c_str());
    m_probe.write("last, without LF");
    // QProcess closes the pipe only after the pending bytes are written, so the probe gets all the
    // input and then its end.
    m_probe.closeWriteChannel();
    ASSERT_TRUE(WaitForExit()) << "the end of input ends the probe";
    EXPECT_EQ(m_probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_probe.exitCode(), 0);
    // The agent notes the departure after the messages sent before it, so texts is complete from
    // here on.
    ASSERT_TRUE(test::WaitFor([&] { return !m_tester->disconnected.empty(); }));
    // One ready message, 500 numbered lines and the unfinished last one make 502; line i is at
    // index i + 1. The ASSERT also guards the indexing below.
    ASSERT_EQ(m_tester->texts.size(), 502u) << "every queued line went out before it left";
    EXPECT_EQ(m_tester->texts[1], "line 0");
    EXPECT_EQ(m_tester->texts[500], "line 499");
    EXPECT_EQ(m_tester->texts[501], "last, without LF");
}

TEST_F(ProbeTest, BindsTheGivenExpressionsAndJoinsArgumentsWithSpaces)
{
    Start({"-n", "Watch", "^g=(\\w+) n=(\\d+)", "^Tarlo Ready$"});
    ASSERT_TRUE(WaitForLine("connected Tester")) << m_output;
    // The probe's own "connected" line does not say that the agent has its bindings yet, and a
    // message sent before that would reach nobody.
    ASSERT_TRUE(test::WaitFor([&] { return !m_tester->connected.empty(); })) << "the probe's bindings are known";
    EXPECT_EQ(m_tester->connected, std::vector<std::string>{"Watch"});
    m_tester->ivy.SendMsg("g=square n=12");
    m_tester->ivy.SendMsg("Tarlo Ready");
    m_tester->ivy.SendMsg("not for the probe");
    EXPECT_TRUE(WaitForLine("Tester: square 12")) << m_output;
    EXPECT_TRUE(WaitForLine("Tester:")) << "a binding without groups: no argument";
    m_tester->ivy.stop();
    EXPECT_TRUE(WaitForLine("disconnected Tester")) << m_output;
    // Means something only after the wait for "disconnected Tester": by then whatever the probe
    // printed for the earlier messages has been read.
    EXPECT_EQ(m_output.find("not for the probe"), std::string::npos);
}

TEST_F(ProbeTest, LeavesOnSigtermAndUsesIvybusWithoutDashB)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("IVYBUS", QString::fromStdString(test::BusFor(m_port)));
    m_probe.setProcessEnvironment(environment);
    Start({}, false);
    // The signal has to wait for this line. Sent to a process that has not set up its handling
    // yet, SIGTERM would kill it, and QProcess would report CrashExit.
    ASSERT_TRUE(WaitForLine("connected Tester")) << m_output;
    ASSERT_TRUE(test::WaitFor([&] { return !m_tester->connected.empty(); }));
    ::kill(static_cast<pid_t>(m_probe.processId()), SIGTERM);
    ASSERT_TRUE(WaitForExit());
    EXPECT_EQ(m_probe.exitStatus(), QProcess::NormalExit) << "it leaves, it is not killed";
    EXPECT_EQ(m_probe.exitCode(), 0);
    EXPECT_TRUE(test::WaitFor([&] { return !m_tester->disconnected.empty(); }));
}

TEST_F(ProbeTest, BadArgumentsGetOneLineAndAFailureStatus)
{
    // A plain socket on a port, without the reuse options, keeps every agent out of that bus.
    const test::CHeldUdpPort held;
    // The prefix "127:" is four characters long, which is why substr(4) below gives back the port
    // alone.
    const std::string heldBus = "127:" + std::to_string(held.Port());
    struct Case {
        QStringList arguments;
        const char* ivybus; // null: unset
        // 2 for a command line that cannot be read, 1 for a bus that cannot be joined.
        int status;
        std::string stderrPart;
    };
    const Case cases[] = {
        {{"-x"}, nullptr, 2, "unknown option '-x'"},
        {{"-n"}, nullptr, 2, "option -n needs a value"},
        {{"-b", "127:notaport"}, nullptr, 1, "cannot join the bus '127:notaport': bad port"},
        {{"-b", "nonsense:2010"}, nullptr, 1, "cannot join the bus 'nonsense:2010': no domain"},
        {{}, "nonsense:2010", 1, "cannot join the bus 'nonsense:2010' (from IVYBUS): no domain"},
        {{"-b", QString::fromStdString(heldBus)},
         nullptr,
         1,
         "cannot join the bus '" + heldBus + "': cannot bind UDP port " + heldBus.substr(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stderrPart);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An IVYBUS set where the tests run would otherwise reach the rows that want it unset.
        environment.remove("IVYBUS");
        if (c.ivybus != nullptr)
            environment.insert("IVYBUS", c.ivybus);
        process.setProcessEnvironment(environment);
        process.start(TARLO_CLI_PATH, QStringList{"probe"} + c.arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.status);
        const std::string errors = process.readAllStandardError().toStdString();
        EXPECT_NE(errors.find(c.stderrPart), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
    }
}

} // namespace
} // namespace tarlo
