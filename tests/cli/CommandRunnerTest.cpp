// The children of tarlo-cli act: what a command is given and what it is not, one copy per
// gesture name, and how its end is told.
#include "cli/CommandRunner.h"

#include "CliRunner.h"

#include "tests/bus/BusTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

// Runs real shell commands through one CCommandRunner and checks what the children saw by reading
// files they write into a temporary directory. A test starts a command under a gesture name and
// then calls WaitForEnd, which polls Reap until that name's end turns up. Ends of other names met
// on the way are kept in m_ended, so the order in which children finish does not matter. Kept ends
// are searched by name alone, so a test that runs a name twice must fetch the first end before it
// waits for the second.
class CommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureApplication(); }

    // Waits until a child of that name has ended; its wait status. Each end is told once.
    int WaitForEnd(const std::string& name)
    {
        // Stays -1 if the wait runs out. The failure is recorded then, but the calling test goes
        // on.
        int status = -1;
        const bool ended = test::WaitFor(
            [&] {
                // Every end is stored, not just the wanted one, because Reap will not tell it
                // again: "other" may well finish while a test waits for "slow".
                for (const CCommandRunner::CFinished& finished : m_runner.Reap())
                    m_ended.push_back(finished);
                const auto found = std::find_if(m_ended.begin(), m_ended.end(),
                                                [&](const CCommandRunner::CFinished& f) { return f.name == name; });
                if (found == m_ended.end())
                    return false;
                status = found->status;
                // Taken out so that a second run of the name is not answered with the status of
                // the first.
                m_ended.erase(found);
                return true;
            },
            20000);
        EXPECT_TRUE(ended) << name << " did not end";
        return status;
    }
    // The file of that name in the test's directory, quoted for the shell.
    std::string In(const std::string& file) const
    {
        // Single quotes keep blanks and dollar signs in the path from the shell. The path itself
        // must not hold a single quote.
        std::string quoted = "'";
        quoted += (m_dir / file).string();
        quoted += '\'';
        return quoted;
    }

    // Declared before the runner and so destroyed after it: the directory is still there while the
    // runner is taken down.
    test::CTempDir m_dir;
    CCommandRunner m_runner;
    std::vector<CCommandRunner::CFinished> m_ended;
};

TEST_F(CommandRunnerTest, ACommandGetsItsGestureAndBoxAndNothingElseOfTheAgent)
{
    // What the agent was started with must not pass for a box the detail did not give.
    const test::CEnvironmentVariable staleX("TARLO_X", "999");
    const test::CEnvironmentVariable staleName("TARLO_GESTURE", "stale");
    // The counterpart of the two above: a runner that simply emptied the environment would fail on
    // this one.
    const test::CEnvironmentVariable kept("TARLO_TEST_KEPT", "yes");
    // A descriptor opened without close-on-exec, as a careless library would.
    const int leaky = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which a child has anyway, so only a number from 3
    // up can show a leak. A failed open, -1, stops here too.
    ASSERT_GE(leaky, 3);
    // $$ is the shell's own process, so the probe looks at the child the runner started and not at
    // readlink or cut. Field 5 of /proc/PID/stat is the process group. Each answer goes to a file
    // of its own.
    const std::string probe = "env > " + In("env.txt") + "; readlink /proc/$$/fd/0 > " + In("stdin.txt") +
                              "; cut -d' ' -f5 /proc/$$/stat > " + In("group.txt") + "; if [ -e /proc/$$/fd/" +
                              std::to_string(leaky) + " ]; then echo leaked; else echo closed; fi > " + In("fd.txt");

    // The extra descriptor is still open during the start, or there would be nothing to inherit.
    // The x of -5 shows that a negative coordinate arrives with its sign.
    const CCommandRunner::CStart start = m_runner.Start("circle", probe, CGestureBox{-5, 6, 70, 80});
    ::close(leaky);
    ASSERT_EQ(start.kind, CCommandRunner::EStart::Started) << start.error;
    EXPECT_EQ(WaitForEnd("circle"), 0);
    // Read only after the end was told: before that the shell may not have written its files
    // completely.
    const std::vector<std::string> environment = test::SplitLines(test::ReadFile(m_dir / "env.txt"));
    // Compares whole lines, so TARLO_X=-50 would not pass for TARLO_X=-5.
    const auto has = [&](const std::string& line) {
        return std::find(environment.begin(), environment.end(), line) != environment.end();
    };
    for (const char* line :
         {"TARLO_GESTURE=circle", "TARLO_X=-5", "TARLO_Y=6", "TARLO_W=70", "TARLO_H=80", "TARLO_TEST_KEPT=yes"})
        EXPECT_TRUE(has(line)) << line;
    EXPECT_FALSE(has("TARLO_X=999"));
    EXPECT_FALSE(has("TARLO_GESTURE=stale"));
    EXPECT_EQ(test::ReadFile(m_dir / "stdin.txt"), "/dev/null\n");
    // A group number equal to the pid means the child leads its group, so a signal sent to the
    // negative pid reaches all of the group.
    EXPECT_EQ(test::ReadFile(m_dir / "group.txt"), std::to_string(start.pid) + "\n") << "a process group of its own";
    EXPECT_EQ(test::ReadFile(m_dir / "fd.txt"), "closed\n");

    // The stale TARLO_X is still set in this process. With no box to overwrite it, it has to be
    // removed, not just replaced.
    ASSERT_EQ(m_runner.Start("up", "env > " + In("env.txt"), std::nullopt).kind, CCommandRunner::EStart::Started);
    EXPECT_EQ(WaitForEnd("up"), 0);
    const std::string without = test::ReadFile(m_dir / "env.txt");
    EXPECT_NE(without.find("TARLO_GESTURE=up\n"), std::string::npos);
    for (const char* name : {"TARLO_X=", "TARLO_Y=", "TARLO_W=", "TARLO_H="})
        EXPECT_EQ(without.find(name), std::string::npos) << "no box, no " << name;
}

TEST_F(CommandRunnerTest, OneCopyRunsPerGestureAndItsEndIsTold)
{
    // Opening a FIFO for reading blocks until a writer opens it, so the command is held for as
    // long as the test needs, without a sleep to tune.
    const std::string gate = (m_dir / "gate").string();
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    struct CRelease { // a failure half-way must not leave the command blocked for ever
        std::string path;
        ~CRelease() { test::ReleaseFifoReaders(path); }
    } release{gate};
    // Once released, read meets the end of the file and fails, but the semicolon lets the shell go
    // on to exit 3.
    const CCommandRunner::CStart first = m_runner.Start("slow", "read line < " + In("gate") + "; exit 3", std::nullopt);
    ASSERT_EQ(first.kind, CCommandRunner::EStart::Started);

    const CCommandRunner::CStart again = m_runner.Start("slow", "true", std::nullopt);
    EXPECT_EQ(again.kind, CCommandRunner::EStart::StillRunning);
    EXPECT_EQ(again.pid, first.pid);
    EXPECT_TRUE(again.firstRefusal);
    EXPECT_FALSE(m_runner.Start("slow", "true", std::nullopt).firstRefusal) << "said once per copy";
    EXPECT_EQ(m_runner.Start("other", "true", std::nullopt).kind, CCommandRunner::EStart::Started)
        << "another name is not held back";

    ASSERT_TRUE(test::ReleaseFifoReaders(gate, 20000)) << "the command never opened its gate";
    // This is the raw wait status, in which Linux keeps an exit status of 3 as 3 * 256 = 768.
    // DescribeExit turns it into words.
    const int status = WaitForEnd("slow");
    EXPECT_EQ(DescribeExit(status), "exited with status 3");
    const CCommandRunner::CStart after = m_runner.Start("slow", "true", std::nullopt);
    EXPECT_EQ(after.kind, CCommandRunner::EStart::Started) << "once ended, it may run again";
    EXPECT_EQ(DescribeExit(WaitForEnd("slow")), "");
}

TEST_F(CommandRunnerTest, WhatACommandLeavesBehindInItsGroupCountsAsRunning)
{
    // A shell without job control leaves its background processes in its own group, so the sleep
    // stays there after the shell has ended with status 0.
    const CCommandRunner::CStart first = m_runner.Start("bg", "sleep 60 & true", std::nullopt);
    ASSERT_EQ(first.kind, CCommandRunner::EStart::Started);
    struct CKill { // the sleep must not outlive the test
        pid_t group;
        ~CKill() { ::kill(-group, SIGKILL); }
    } kill{first.pid};
    // The end is told as soon as the shell is gone, while the name stays taken until the group is
    // empty. These are two separate events.
    EXPECT_EQ(DescribeExit(WaitForEnd("bg")), "") << "the shell itself ends at once";
    EXPECT_EQ(m_runner.Start("bg", "true", std::nullopt).kind, CCommandRunner::EStart::StillRunning)
        << "its sleep still runs in its group";
    ::kill(-first.pid, SIGKILL);
    // Polled because the orphaned sleep is reaped by the process that adopted it, which takes a
    // moment. What Reap returns can be dropped here, as the end of "bg" was fetched above.
    EXPECT_TRUE(test::WaitFor(
        [&] {
            m_runner.Reap();
            return m_runner.Running() == 0;
        },
        20000))
        << "free once the group is empty";
    EXPECT_EQ(m_runner.Start("bg", "true", std::nullopt).kind, CCommandRunner::EStart::Started);
    WaitForEnd("bg");
}

TEST_F(CommandRunnerTest, ANameStartsAtMostItsRateInAnySecond)
{
    // The starts below are given times counted from here, so the outcome does not depend on how
    // long the commands really take.
    const CCommandRunner::Clock::time_point t0 = CCommandRunner::Clock::now();
    const auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
    // Each quick command has ended before the next gesture: only the rate holds them back.
    for (int i = 0; i < kDefaultMaxStartsPerSecond; ++i) {
        ASSERT_EQ(m_runner.Start("quick", "true", std::nullopt, at(10 * i)).kind, CCommandRunner::EStart::Started);
        WaitForEnd("quick");
    }
    const CCommandRunner::CStart refused = m_runner.Start("quick", "true", std::nullopt, at(900));
    EXPECT_EQ(refused.kind, CCommandRunner::EStart::TooOften);
    EXPECT_TRUE(refused.firstRefusal);
    EXPECT_FALSE(m_runner.Start("quick", "true", std::nullopt, at(950)).firstRefusal) << "said once a run";
    EXPECT_EQ(m_runner.Start("other", "true", std::nullopt, at(950)).kind, CCommandRunner::EStart::Started)
        << "another name has a rate of its own";
    WaitForEnd("other");
    // At 1005 ms the start at 0 has left the window, but the one at 10 is only 995 ms old, so just
    // one place is free. The refusals at 900 and 950 must not have taken it; they are the 2
    // counted as skipped.
    const CCommandRunner::CStart later = m_runner.Start("quick", "true", std::nullopt, at(1005));
    EXPECT_EQ(later.kind, CCommandRunner::EStart::Started) << "the first start is a second old";
    EXPECT_EQ(later.skippedBefore, 2);
    WaitForEnd("quick");
}

TEST_F(CommandRunnerTest, HowACommandEndedIsSaid)
{
    struct Case {
        const char* command;
        const char* said;
    };
    // $$ makes the shell kill itself, so the signal shows in its wait status. Had a child of the
    // shell been killed, the shell would report an ordinary exit status instead. 255 is the
    // largest exit status there is.
    const Case cases[] = {
        {"true", ""},
        {"exit 1", "exited with status 1"},
        {"exit 255", "exited with status 255"},
        {"kill -9 $$", "was killed by signal 9 (Killed)"},
        {"kill -TERM $$", "was killed by signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The cases share one name, so each run has to be over before the next, and the rate has
        // to allow five quick starts.
        ASSERT_EQ(m_runner.Start("g", c.command, std::nullopt).kind, CCommandRunner::EStart::Started);
        EXPECT_EQ(DescribeExit(WaitForEnd("g")), c.said);
    }
}

} // namespace
} // namespace tarlo::cli
