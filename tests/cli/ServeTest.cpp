// tarlo-cli serve as a process with no display and no Qt platform plugin to be had, talking to a
// scripted raw peer that speaks the wire protocol byte for byte: its handshake, the answers to
// requests (the names tarlo-cli recognize gives the same strokes), and how it leaves.
#include "CliRunner.h"

#include "gesture/GestureConstants.h"
#include "tests/bus/BusTestSupport.h"
#include "tests/support/PosixRegex.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace tarlo {
namespace {

using namespace std::string_literals;
using test::RawConnection;

// The peer binds the answers as 0 and the ready message as 1.
const std::string kPeerHandshake =
    "6 4242\x02RawPen\n1 0\x02^(\\S+) Recognized (.*)$\n1 1\x02^(\\S+) Ready$\n5 0\x02\n";

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        m_port = test::FreeUdpPort();
        m_udp = std::make_unique<test::RawUdp>(m_port);
        ASSERT_TRUE(m_udp->Bound());
        std::string error;
        ASSERT_TRUE(test::SaveMenuTrainedWeights((m_dir / "test.dat").c_str(), nullptr, &error)) << error;
    }
    void TearDown() override
    {
        if (m_serve.state() != QProcess::NotRunning) {
            m_serve.kill();
            m_serve.waitForFinished(2000);
        }
    }
    // Starts serve with no display: neither DISPLAY nor WAYLAND_DISPLAY, a platform plugin that
    // does not exist and no plugin directory. Its stdin is a pipe the test holds open.
    void Start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("IVYBUS");
        environment.insert("QT_QPA_PLATFORM", "no-such-platform");
        environment.insert("QT_PLUGIN_PATH", "/nonexistent");
        m_serve.setProcessEnvironment(environment);
        m_serve.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
        m_serve.start(TARLO_CLI_PATH,
                      QStringList{"serve", "-b", QString::fromStdString(test::BusFor(m_port))} + arguments);
        ASSERT_TRUE(m_serve.waitForStarted(5000));
    }
    // Hears serve's announcement and connects to it as an agent already on the bus does; its
    // handshake binds the requests to `name`, whose dots `escaped` escapes.
    void Join(const std::string& name = "Tarlo", const std::string& escaped = "Tarlo")
    {
        const std::string announcement = m_udp->Receive(10000);
        std::vector<std::string> fields;
        ASSERT_TRUE(test::PosixSearch(announcement, "^3 ([0-9]+) [^ ]+ " + name + "\n$", &fields)) << announcement;
        const std::string port = fields[0];
        m_peer = std::make_unique<RawConnection>();
        ASSERT_TRUE(m_peer->Connect(std::stoi(port)));
        const std::string handshake =
            "6 " + port + "\x02" + name + "\n1 0\x02^" + escaped + " Recognize($| .*)\n5 0\x02\n";
        EXPECT_EQ(m_peer->Read(handshake.size()), handshake);
        m_peer->Send(kPeerHandshake);
        EXPECT_EQ(m_peer->ReadLine(), "2 1\x02" + name + "\x03\n") << "the ready message, through binding 1";
    }
    // The answer to one request, through binding 0: "ID score=S name=NAME" or "ID error=REASON".
    std::string Ask(const std::string& rest, const std::string& name = "Tarlo")
    {
        m_peer->Send("2 0\x02" + rest + "\x03\n");
        const std::string line = m_peer->ReadLine(10000);
        const std::string head = "2 0\x02" + name + "\x03";
        if (line.rfind(head, 0) != 0 || line.size() < head.size() + 2)
            return "unexpected line: " + line;
        return line.substr(head.size(), line.size() - head.size() - 2); // without ETX and LF
    }
    bool WaitForExit(int timeoutMs = 10000)
    {
        return test::WaitFor([&] { return m_serve.state() == QProcess::NotRunning; }, timeoutMs);
    }
    test::CTempDir m_dir;
    int m_port = 0;
    std::unique_ptr<test::RawUdp> m_udp;
    std::unique_ptr<RawConnection> m_peer;
    QProcess m_serve;
};

TEST_F(ServeTest, AnswersWithoutADisplayTheNamesRecognizeGives)
{
    // Strokes of every class, in the window's place and far off it, small and large.
    std::vector<std::string> lines;
    for (int c = 0; c < kClassCount; ++c) {
        lines.push_back(test::StrokeLine(test::TemplateStroke(c, {120, 200})));
        lines.push_back(test::StrokeLine(test::TemplateStroke(c, {-5000, 90000}, 3.0, 1)));
    }
    std::string input;
    for (const std::string& line : lines)
        input += line + "\n";
    const test::CCliResult recognized = test::RunCli(m_dir.Path(), {"recognize", "--scores"}, input);
    ASSERT_EQ(recognized.status, 0) << recognized.err;
    const std::vector<std::string> expected = test::SplitLines(recognized.out);
    ASSERT_EQ(expected.size(), lines.size());

    Start({});
    ASSERT_NO_FATAL_FAILURE(Join());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::string name = expected[i].substr(0, expected[i].find('\t'));
        std::vector<std::string> answer;
        ASSERT_TRUE(test::PosixSearch(Ask(" s" + std::to_string(i) + " " + lines[i]),
                                      "^s" + std::to_string(i) + " score=[0-9][.][0-9]{3} name=(.*)$", &answer));
        EXPECT_EQ(answer[0], name);
    }
    EXPECT_EQ(m_serve.state(), QProcess::Running);
    EXPECT_EQ(m_serve.readAllStandardError().toStdString(),
              "tarlo-cli serve: ready on the bus '" + test::BusFor(m_port) + "' as Tarlo, the network of " +
                  std::filesystem::canonical(m_dir.Path()).string() + "/test.dat naming 29 gestures\n")
        << "one line once it answers, and nothing else";
}

TEST_F(ServeTest, BadRequestsAreAnsweredAndServeServesOn)
{
    Start({});
    ASSERT_NO_FATAL_FAILURE(Join());
    const struct {
        std::string rest, answer;
    } cases[] = {
        {"", "- error=no ID"},
        {" a/b 1,1 2,2", "- error=bad ID"},
        {" one 1,1", "one error=fewer than 2 points"},
        {" big 1,1 2,99999999999", "big error=coordinate out of the 32-bit range"},
        {" j 1,1 2,2\x03junk", "j error=malformed point"}, // an ETX: two arguments on the wire
        {" z 1,1 2,2\0"s
         "3,3",
         "z error=malformed point"},           // a NUL inside the argument
        {"noblank 1,1 2,2", "noblank score="}, // a peer may send what it likes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(Ask(c.rest).substr(0, c.answer.size()), c.answer);
    }
    // A million points, refused at the bound; the next request is answered as ever.
    std::string million = " m";
    for (int i = 0; i < 1000000; ++i)
        million += " 1,2";
    EXPECT_EQ(Ask(million), "m error=more than 1000 points");
    EXPECT_EQ(Ask(" after 0,0 0,100").substr(0, 12), "after score=");
}

TEST_F(ServeTest, NameAndMinimumScore)
{
    Start({"-n", "Pen.2", "--min-score", "1"});
    ASSERT_NO_FATAL_FAILURE(Join("Pen.2", "Pen\\.2"));
    EXPECT_TRUE(test::PosixSearch(Ask(" q 0,0 0,100", "Pen.2"), "^q score=0[.][0-9]{3} name=[?]$"));
}

TEST_F(ServeTest, EndsOnDieOnSignalsAndAtTheEndOfItsInput)
{
    const struct {
        const char* why;
        std::function<void(QProcess&, RawConnection&)> end;
    } cases[] = {
        {"Die", [](QProcess&, RawConnection& peer) { peer.Send("8 0\x02\n"); }},
        {"SIGTERM", [](QProcess& serve, RawConnection&) { ::kill(static_cast<pid_t>(serve.processId()), SIGTERM); }},
        {"SIGINT", [](QProcess& serve, RawConnection&) { ::kill(static_cast<pid_t>(serve.processId()), SIGINT); }},
        {"end of stdin", [](QProcess& serve, RawConnection&) { serve.closeWriteChannel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Start({});
        ASSERT_NO_FATAL_FAILURE(Join());
        c.end(m_serve, *m_peer);
        ASSERT_TRUE(WaitForExit()) << "still running";
        EXPECT_EQ(m_serve.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_serve.exitCode(), 0);
        EXPECT_EQ(m_peer->ReadLine(), "0 0\x02\n") << "Bye to its peer";
    }
}

TEST_F(ServeTest, RefusesAMissingWeightsFileAndABadCommandLine)
{
    const test::CCliResult missing = test::RunCli(m_dir.Path(), {"serve", "--weights", "none.dat"}, "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.dat"), std::string::npos) << missing.err;
    const test::CCliResult badScore = test::RunCli(m_dir.Path(), {"serve", "--min-score", "2"}, "");
    EXPECT_EQ(badScore.status, 2);
    const test::CCliResult badName = test::RunCli(m_dir.Path(), {"serve", "-n", "two words"}, "");
    EXPECT_EQ(badName.status, 2);
    EXPECT_EQ(badName.err, "tarlo-cli serve: -n needs a name without blanks, not 'two words'\n");
}

} // namespace
} // namespace tarlo
