// tarlo-cli act, run as a process in a directory of its own on the bus of the test's own port:
// one of our agents announces gestures, and the commands of the rules file leave files behind
// that the test waits for.
#include "BusTester.h"
#include "CliRunner.h"

#include "tests/bus/BusTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {
namespace {

namespace fs = std::filesystem;

// Waits on events of another process, on a busy machine: generous, in milliseconds.
constexpr int kDeadlineMs = 20000;

// Counts overlapping places as well, since the search resumes one character further on: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test gets a bus port, a directory, a tester agent and an act process. The usual course is
// Start, then Send, then a wait for a file or for text on stderr. The processes share no clock, so
// a test shows that something did not happen by waiting for the effect of a later message first.
class ActTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        // The tester joins on this port and act is given the same one through BusFor, which is how
        // the two meet. The tester is there before act starts, so it can see act arrive.
        m_port = test::FreeUdpPort();
        m_tester = std::make_unique<test::CBusTester>(m_port);
    }
    void TearDown() override
    {
        // A test may already have seen act end. Otherwise it is killed and waited for, so that no
        // process is running when the QProcess member is destroyed.
        if (m_act.state() != QProcess::NotRunning) {
            m_act.kill();
            m_act.waitForFinished(kDeadlineMs);
        }
        // Killing act does not kill the shells it started. One still blocked on a gate would stay
        // behind, so each gate is opened for it while the directory still exists.
        for (const fs::path& gate : m_gates)
            test::ReleaseFifoReaders(gate);
    }

    // Starts act on rules (written to rules.txt) and waits until its bindings are known.
    void Start(const std::string& rules, const QStringList& options = {})
    {
        // Written before the process starts, as act reads its rules at startup. The relative name
        // rules.txt on the command line resolves in the working directory set next.
        test::WriteFile(m_dir / "rules.txt", rules);
        m_act.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
        m_act.start(TARLO_CLI_PATH, QStringList{"act", "-b", QString::fromStdString(test::BusFor(m_port))} + options +
                                        QStringList{"rules.txt"});
        ASSERT_TRUE(m_act.waitForStarted(kDeadlineMs));
        // A gesture sent before act has joined would be lost, so Start returns once the tester
        // knows the agent.
        ASSERT_TRUE(test::WaitFor([&] { return m_tester->Knows("TarloAct"); }, kDeadlineMs)) << Errors();
    }
    // The line act says once it listens, with rules rules.
    std::string Ready(const std::string& rules) const
    {
        // Only the directory is made canonical. The file name is appended as it stands, so the
        // text still fits when rules.txt is a symbolic link.
        return "tarlo-cli act: ready on the bus '" + test::BusFor(m_port) + "' as TarloAct: " + rules + " from " +
               (fs::canonical(m_dir.Path()) / "rules.txt").string();
    }
    // Sends the texts in one turn of the event loop, as Tarlo sends a gesture and its detail.
    void Send(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
            m_tester->ivy.SendText(text);
    }
    // Shows that the file exists, not that its content is complete: enough for commands that only
    // touch a file, while WaitForLine serves those that write.
    bool WaitForFile(const std::string& name)
    {
        return test::WaitFor([&] { return fs::exists(m_dir / name); }, kDeadlineMs);
    }
    // Waits for the file and for its writer to have closed it: the text ends with a line feed.
    std::string WaitForLine(const std::string& name)
    {
        std::string text;
        // The result of the wait is dropped on purpose: after the deadline the text read last is
        // returned, and the caller's comparison fails showing it.
        test::WaitFor(
            [&] {
                text = fs::exists(m_dir / name) ? test::ReadFile(m_dir / name) : "";
                return !text.empty() && text.back() == '\n';
            },
            kDeadlineMs);
        return text;
    }
    // Waits until act's stderr holds part `times` times.
    bool WaitForErrors(const std::string& part, std::size_t times = 1)
    {
        // Counts over everything kept since the start or the last clear. A message that has
        // already been seen once must therefore be awaited with times = 2, or the wait ends at
        // once.
        return test::WaitFor([&] { return Count(Errors(), part) >= times; }, kDeadlineMs);
    }
    const std::string& Errors()
    {
        // Reading takes the bytes out of the process's buffer, so they are added to m_errors. Each
        // poll thus sees the old output along with the new.
        m_errors += m_act.readAllStandardError().toStdString();
        return m_errors;
    }
    // Replaces the rules file as an editor that saves by renaming does.
    void ReplaceRules(const std::string& rules)
    {
        test::WriteFile(m_dir / "rules.new", rules);
        // Both names lie in one directory, so the rename swaps the file in one step: act finds the
        // old content or the new, not half of it. The path then leads to another file than the one
        // act opened at first.
        fs::rename(m_dir / "rules.new", m_dir / "rules.txt");
    }
    // Makes a FIFO that holds a command still: a shell running "read line < gate" blocks until
    // something opens the other end. The path is noted for TearDown, which lets such a shell go if
    // the test ends early.
    fs::path Gate(const std::string& name)
    {
        m_gates.push_back(m_dir / name);
        EXPECT_EQ(::mkfifo(m_gates.back().c_str(), 0600), 0);
        return m_gates.back();
    }

    int m_port = 0;
    // Held by pointer because the port is known only in SetUp, and because a test that starts act
    // twice replaces it.
    std::unique_ptr<test::CBusTester> m_tester;
    // Declared before m_act and so destroyed after it: the directory outlasts the process working
    // in it.
    test::CTempDir m_dir;
    QProcess m_act;
    std::string m_errors;
    std::vector<fs::path> m_gates;
};

// The detail message that follows a gesture. The box can be replaced to send values that are not
// numbers.
std::string Detail(const std::string& name, const std::string& box = "x=-10 y=20 w=30 h=40")
{
    return "Tarlo GestureInfo id=7 score=0.934 " + box + " t0=1766600000000 t1=1766600000420 points=57 name=" + name;
}

TEST_F(ActTest, RunsTheCommandOfAMatchingGestureAndNothingForAnother)
{
    // The doubled backslash leaves \n for the shell's printf, which writes the line feed
    // WaitForLine looks for.
    Start("# what the gestures do\n"
          "circle\tprintf '%s %s %s %s %s\\n' \"$TARLO_GESTURE\" \"$TARLO_X\" \"$TARLO_Y\" \"$TARLO_W\" \"$TARLO_H\" > "
          "circle.out\n"
          "up\tprintf '%s %s\\n' \"$TARLO_GESTURE\" \"$TARLO_X\" > up.out\n"
          "down-left cross\techo \"$TARLO_GESTURE\" > cross.out\n");
    // Nothing here is the gesture "up": a longer name, another case, another sender's message,
    // a detail alone.
    Send({"Tarlo Gesture=up-down", "Tarlo Gesture=up ", "Tarlo Gesture=Up", "Tarlo Gesture=square", "Other Gesture=up",
          "Tarlo Gesture= up", Detail("up")});
    // The command prints the box from the detail, so it must not start before the second message
    // has been taken in.
    Send({"Tarlo Gesture=circle", Detail("circle")});
    EXPECT_EQ(WaitForLine("circle.out"), "circle -10 20 30 40\n") << Errors();
    Send({"Tarlo Gesture=down-left cross", Detail("down-left cross")});
    EXPECT_EQ(WaitForLine("cross.out"), "down-left cross\n") << "a name with a space, from both messages";
    // Has to stay before the next Send, which does create up.out.
    EXPECT_FALSE(fs::exists(m_dir / "up.out")) << "every message before the last two was handled before them";

    Send({"Tarlo Gesture=up"});
    // TARLO_X is empty here, so "%s %s" leaves the blank after the name.
    EXPECT_EQ(WaitForLine("up.out"), "up \n") << "a sender without details: no box, and no wait for ever";
    // The comparison is with all of stderr, so a word about any of the near misses above would
    // fail it. The comment line is not counted among the 3 rules.
    EXPECT_EQ(Errors(), Ready("3 rules") + "\n") << "one line once ready, and nothing else";
}

TEST_F(ActTest, ARuleForAGestureOutsideTheSetIsWarnedAbout)
{
    // Without a set, against the built-in names; with --home, against the home's gestures.txt.
    const std::string rules = "circel\ttrue\ncircle\ttrue\ncopier\ttrue\n";
    const std::string warning = "tarlo-cli act: warning: '";
    const std::string runsOnly = ": its rule runs only if another agent announces it\n";
    // "circle" is known in both runs and "circel" in neither. "copier" is listed in the home's
    // gestures.txt alone, so its warning goes away with --home.
    const struct {
        bool home;
        std::string warnings;
    } cases[] = {
        {false, warning + "circel' is no gesture of the 29 built-in gestures" + runsOnly + warning +
                    "copier' is no gesture of the 29 built-in gestures" + runsOnly},
        {true, warning + "circel' is no gesture of the set of " + fs::canonical(m_dir.Path()).string() +
                   "/home/gestures.txt" + runsOnly},
    };
    fs::create_directory(m_dir / "home");
    test::WriteFile(m_dir / "home" / "gestures.txt", "circle\ncopier\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for both runs, yet the first one expects the built-in names: TARLO_HOME counts here only
    // together with --home.
    environment.insert("TARLO_HOME", QString::fromStdString((m_dir / "home").string()));
    m_act.setProcessEnvironment(environment);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        Start(rules, c.home ? QStringList{"--home"} : QStringList{});
        ASSERT_TRUE(WaitForErrors(Ready("3 rules"))) << Errors();
        EXPECT_EQ(Errors(), c.warnings + Ready("3 rules") + "\n");
        Send({"Tarlo Gesture=circel"});
        // The second run needs a fresh state: a QProcess cannot start while it is running, old
        // stderr text would satisfy the wait for the ready line, and the old tester already knows
        // TarloAct, so Start would not wait.
        m_act.kill();
        m_act.waitForFinished(kDeadlineMs);
        m_errors.clear();
        m_tester = std::make_unique<test::CBusTester>(m_port); // a new start is known anew
    }
}

TEST_F(ActTest, AHostileNameNeverReachesAShell)
{
    // Two rules, so that no gesture comes while its own command may still run.
    Start("circle\tprintf '%s|%s\\n' \"$TARLO_GESTURE\" \"$TARLO_X\" > circle.out\n"
          "square\tprintf '%s|%s\\n' \"$TARLO_GESTURE\" \"$TARLO_X\" > square.out\n"
          "tri\ttouch tri.out\n");
    // A name with a NUL or another control byte is no rule's name, whatever precedes it.
    Send({std::string("Tarlo Gesture=tri\0; touch j", 27), "Tarlo Gesture=tri\x1b", "Tarlo Gesture=\x7ftri"});
    // Each message would create a file of its own letter if its text came to a shell, so a file
    // found at the end tells which one got through.
    Send({"Tarlo Gesture=$(touch a)", "Tarlo Gesture=; touch b", "Tarlo Gesture=`touch c`",
          "Tarlo Gesture=circle; touch d", "Tarlo Gesture=circle' ; touch e ; '", "Tarlo Gesture=circle\" ; touch f"});
    Send({"Tarlo Gesture=$(touch g)", Detail("$(touch g)")});
    // The name of the gesture is its rule's; a detail naming another is not this gesture's.
    Send({"Tarlo Gesture=circle", Detail("circle$(touch h)")});
    // Nothing after the bar: the detail named "circle$(touch h)", so its box was not taken for
    // this gesture.
    EXPECT_EQ(WaitForLine("circle.out"), "circle|\n");
    Send({"Tarlo Gesture=square", Detail("square", "x=$(touch i) y=1 w=1 h=1")});
    EXPECT_EQ(WaitForLine("square.out"), "square|\n") << "a box that is not numbers is not passed on";
    // The value ends at the first space, hence '$(touch' without the rest.
    EXPECT_TRUE(WaitForErrors("x='$(touch', not a whole number")) << Errors();
    // Checked last, when the commands of two later gestures have run and the hostile messages
    // before them have been dealt with.
    for (const char* file : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "tri.out"})
        EXPECT_FALSE(fs::exists(m_dir / file)) << file;
}

TEST_F(ActTest, ACommandStillRunningIsNotStartedAgainAndAFailureIsSaid)
{
    // The FIFO must exist before the command opens it.
    Gate("gate");
    Start("slow\ttouch started; read line < gate; exit 4\n"
          "fail\texit 5\n");
    Send({"Tarlo Gesture=slow"});
    // Once "started" is there, the command is running and cannot end before the gate opens, so the
    // gestures that follow surely meet it still running.
    ASSERT_TRUE(WaitForFile("started")) << Errors();
    Send({"Tarlo Gesture=slow"});
    Send({"Tarlo Gesture=slow", Detail("slow")});
    // Serves as a marker too: its exit message shows that the "slow" gestures sent before it have
    // been handled, so the counts below are final.
    Send({"Tarlo Gesture=fail"});
    ASSERT_TRUE(WaitForErrors("tarlo-cli act: 'fail': its command exited with status 5\n")) << Errors();
    // Two gestures were turned away during this run, but one message is expected.
    EXPECT_EQ(Count(Errors(), "'slow': its command is still running (process "), 1u) << "said once: " << Errors();
    EXPECT_EQ(Count(Errors(), "not started again\n"), 1u);

    ASSERT_TRUE(test::ReleaseFifoReaders(m_dir / "gate", kDeadlineMs)) << "the command never opened its gate";
    ASSERT_TRUE(WaitForErrors("tarlo-cli act: 'slow': its command exited with status 4\n")) << Errors();
    // Without this the file of the first run would answer the next wait. Status 4 has been
    // reported by now, so act knows the command has ended.
    fs::remove(m_dir / "started");
    Send({"Tarlo Gesture=slow"});
    EXPECT_TRUE(WaitForFile("started")) << "once it has ended it runs again";
    // Lets the second run end as well, so no shell is left at the gate.
    EXPECT_TRUE(test::ReleaseFifoReaders(m_dir / "gate", kDeadlineMs));
}

TEST_F(ActTest, AGestureStartsAtMostMaxRateCommandsASecondAndTheRestAreSaid)
{
    // One line is added to quick.out for each start, so its length tells how many of the six
    // gestures ran.
    Start("quick\techo x >> quick.out\n", {"--max-rate", "2"});
    for (int i = 0; i < 6; ++i) { // 100 ms apart: each command has ended before the next gesture
        Send({"Tarlo Gesture=quick"});
        // A condition that is never met makes this a plain pause of 100 ms.
        test::WaitFor([] { return false; }, 100);
    }
    EXPECT_TRUE(WaitForErrors("tarlo-cli act: 'quick': started 2 times in the last second (--max-rate), not started "
                              "again for now\n"))
        << Errors();
    EXPECT_TRUE(test::WaitFor([&] { return fs::exists(m_dir / "quick.out"); }, kDeadlineMs));
    // Six gestures in about half a second should give two starts. On a busy machine they may
    // spread over more than a second and let others through, so the check asks for fewer than six.
    EXPECT_LT(test::SplitLines(WaitForLine("quick.out")).size(), 6u) << "some were skipped";
}

TEST_F(ActTest, ReadsItsFileAgainWhenItChangesOrOnSighupAndKeepsItsRulesAfterABadOne)
{
    Start("up\ttouch up1.out\n");
    ReplaceRules("up\ttouch up2.out\ndown\ttouch down.out\n");
    // Start gave one rule and the new file has two, so this text cannot be confused with the first
    // ready line.
    const std::string readAgain = Ready("2 rules") + ", read again\n";
    ASSERT_TRUE(WaitForErrors(readAgain)) << Errors();
    // "down" is in the new file alone, so its command shows that the new rules are in force and
    // not merely announced.
    Send({"Tarlo Gesture=down"});
    EXPECT_TRUE(WaitForFile("down.out"));

    ::kill(static_cast<pid_t>(m_act.processId()), SIGHUP);
    // The first occurrence came from the replaced file and is still in m_errors, so the signal has
    // to bring a second.
    EXPECT_TRUE(WaitForErrors(readAgain, 2)) << "SIGHUP reads the file, changed or not: " << Errors();

    // The first line is a good rule, the second lacks its tab. A partial reading would take over
    // "up3", which the checks below rule out.
    ReplaceRules("up\ttouch up3.out\nleft touch left.out\n");
    EXPECT_TRUE(WaitForErrors(fs::canonical(m_dir / "rules.txt").string() +
                              ": line 2, column 5: a tab is expected between the gesture and the command; the 2 "
                              "rules read before are kept\n"))
        << Errors();
    Send({"Tarlo Gesture=up"});
    // up2.out can come only from the second file: the first would give up1.out, the refused one
    // up3.out.
    EXPECT_TRUE(WaitForFile("up2.out")) << "the rules in force stay";
    EXPECT_FALSE(fs::exists(m_dir / "up1.out"));
    EXPECT_FALSE(fs::exists(m_dir / "up3.out"));
}

TEST_F(ActTest, FollowsItsFileThroughSymbolicLinksThatChange)
{
    Start("up\ttouch up1.out\n");
    const std::string path = (fs::canonical(m_dir.Path()) / "rules.txt").string();
    // Successive versions of the file switch between one rule and two, so the number in the
    // message tells which version was read.
    const auto readAgain = [&](int rules) {
        return Ready(std::to_string(rules) + (rules == 1 ? " rule" : " rules")) + ", read again\n";
    };
    // "ln -sfn targets/b.act rules.txt": a new link renamed over the path, to another directory.
    fs::create_directory(m_dir / "targets");
    test::WriteFile(m_dir / "targets" / "b.act", "up\ttouch up2.out\ndown\ttouch down.out\n");
    // The link is made under another name and renamed over rules.txt, so the path is there
    // throughout. A leftover rules.link is removed first, as create_symlink fails on an existing
    // name. A relative target resolves from the link's own directory.
    const auto pointTo = [&](const fs::path& target) {
        fs::remove(m_dir / "rules.link");
        fs::create_symlink(target, m_dir / "rules.link");
        fs::rename(m_dir / "rules.link", m_dir / "rules.txt");
    };
    pointTo("targets/b.act");
    ASSERT_TRUE(WaitForErrors(readAgain(2))) << Errors();
    // Neither the directory of rules.txt nor the link changes here, only the file it leads to.
    test::WriteFile(m_dir / "targets" / "b.act", "up\ttouch up3.out\n"); // an edit of the target
    ASSERT_TRUE(WaitForErrors(readAgain(1))) << "the link's new target is watched: " << Errors();

    // Once a link to a device, then a file renamed over it: its edits are seen too.
    pointTo("/dev/zero");
    ASSERT_TRUE(WaitForErrors("cannot read rules from " + path)) << Errors();
    ReplaceRules("up\ttouch up4.out\ndown\ttrue\n");
    // A file of two rules was read once before, through the link, so this must be the second such
    // message. The same holds for one rule below.
    ASSERT_TRUE(WaitForErrors(readAgain(2), 2)) << Errors();
    // Written in place, not renamed: this shows that the plain file now at the path is itself
    // watched.
    test::WriteFile(m_dir / "rules.txt", "up\ttouch up5.out\n");
    ASSERT_TRUE(WaitForErrors(readAgain(1), 2)) << Errors();
    Send({"Tarlo Gesture=up"});
    EXPECT_TRUE(WaitForFile("up5.out"));
}

TEST_F(ActTest, LeavesOnSigterm)
{
    Start("up\ttrue\n");
    ::kill(static_cast<pid_t>(m_act.processId()), SIGTERM);
    ASSERT_TRUE(m_act.waitForFinished(kDeadlineMs));
    // Death by an unhandled signal would be reported as CrashExit, so act has to catch SIGTERM and
    // return 0 by itself.
    EXPECT_EQ(m_act.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_act.exitCode(), 0);
    // The tester must also see the agent go from the bus.
    EXPECT_TRUE(test::WaitFor([&] { return !m_tester->disconnected.empty(); }, kDeadlineMs));
}

// Runs without the fixture, as each row ends before a bus is joined. Status 1 stands for a refused
// bus or file, 2 for a wrong command line.
TEST(ActCommandLine, ABusThatIsNotAllLoopbackOrABadFileIsRefusedBeforeJoining)
{
    const test::CTempDir dir;
    test::WriteFile(dir / "rules.txt", "circle\txdotool key ctrl+t\n");
    test::WriteFile(dir / "bad.txt", "circle xdotool key ctrl+t\n");
    const std::string full = fs::canonical(dir.Path()).string();
    // Starts with a blank because each row puts the refused address in front of it.
    const std::string why = " is not a loopback address (127.0.0.0/8); bus messages are not authenticated, so any "
                            "host that can send on that bus could make act run its commands; give --allow-remote to "
                            "join it anyway\n";
    const std::string badLine = "tarlo-cli act: " + full +
                                "/bad.txt: line 1, column 7: a tab is expected between the gesture and the command\n";
    struct Case {
        std::vector<std::string> args;
        const char* ivybus; // null: unset
        int status;
        std::string err;
    };
    // One address outside loopback is enough: "127,192.168" is refused over its second part, which
    // the message fills up to 192.168.255.255. The two rows with bad.txt have a bus that is let
    // through, so what stops them must be the file.
    const Case cases[] = {
        {{"act", "-b", "10.0.0.255:2010", "rules.txt"},
         nullptr,
         1,
         "tarlo-cli act: refusing the bus '10.0.0.255:2010': 10.0.0.255" + why},
        {{"act", "-b", "127,192.168:2010", "rules.txt"},
         nullptr,
         1,
         "tarlo-cli act: refusing the bus '127,192.168:2010': 192.168.255.255" + why},
        {{"act", "rules.txt"},
         "10.1.2.3:2010",
         1,
         "tarlo-cli act: refusing the bus '10.1.2.3:2010' (from IVYBUS): 10.1.2.3" + why},
        // The refusal lifted, the file is read before anything joins any bus.
        {{"act", "--allow-remote", "-b", "10.0.0.255:2010", "bad.txt"}, nullptr, 1, badLine},
        {{"act", "-b", "127:2010", "bad.txt"}, nullptr, 1, badLine},
        {{"act", "-b", "127:2010", "missing.txt"},
         nullptr,
         1,
         "tarlo-cli act: cannot read rules from " + full + "/missing.txt: No such file or directory\n"},
        {{"act", "-b", "127:notaport", "rules.txt"},
         nullptr,
         1,
         "tarlo-cli act: cannot join the bus '127:notaport': bad port 'notaport' in bus address '127:notaport'\n"},
        {{"act"}, nullptr, 2, "tarlo-cli act: needs a rules file\n"},
        {{"act", "rules.txt", "bad.txt"}, nullptr, 2, "tarlo-cli act: unexpected argument 'bad.txt'\n"},
        {{"act", "--allow-remote=yes", "rules.txt"},
         nullptr,
         2,
         "tarlo-cli act: unknown option '--allow-remote=yes'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        // In place while RunCli runs, so the row without -b takes its bus from IVYBUS; the other
        // rows run with it unset.
        const test::CEnvironmentVariable ivybus("IVYBUS", c.ivybus);
        const test::CCliResult result = test::RunCli(dir.Path(), c.args, "", false, kDeadlineMs);
        EXPECT_EQ(result.status, c.status);
        // All of stderr is compared, so a refusal must come alone, with no ready line or second
        // message.
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace tarlo
