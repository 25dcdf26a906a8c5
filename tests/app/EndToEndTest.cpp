// The real tarlo binary in a real X server (Xvfb), driven as a user would with xdotool: strokes
// drawn with the mouse, the menu used from the keyboard. `tarlo-cli probe` on the test's own
// bus checks what Tarlo announces. Skipped when Xvfb or xdotool is missing.
#include "../view/ViewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace tarlo {
namespace {

using namespace tarlo::test;

// A started process that is ended when the test ends, whatever happened.
struct CChild {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    // Asked to end first (an X server then removes its lock and socket), killed if it will not.
    ~CChild()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            GTEST_SKIP() << "needs Xvfb (package xvfb) and xdotool (package xdotool); not found on PATH";
        ASSERT_TRUE(StartDisplay());
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_environment.remove(QStringLiteral("IVYBUS"));
        // In a sanitizer build, the D-Bus library that Qt's X11 platform loads keeps a buffer to
        // the end of the process; that is not Tarlo's leak, and must not fail its exit status.
        QFile suppressions(m_suppressions.filePath(QStringLiteral("lsan.supp")));
        ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write("leak:libdbus-1.so\n");
        suppressions.close();
        m_environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions.fileName());
    }

    // Xvfb on a display it chooses itself: it writes the number on its stdout once it accepts
    // connections (-displayfd), and takes over a display whose lock a killed server left.
    bool StartDisplay()
    {
        m_server.process->start(m_xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("640x560x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
        if (!m_server.process->waitForStarted(5000))
            return false;
        WaitFor([&] { return m_server.process->canReadLine() || m_server.process->state() == QProcess::NotRunning; },
                10000);
        bool number = false;
        const int display = QString::fromLatin1(m_server.process->readLine()).trimmed().toInt(&number);
        if (!number || m_server.process->state() != QProcess::Running)
            return false;
        m_display = QStringLiteral(":%1").arg(display);
        return true;
    }

    // Runs xdotool with args to its end; its standard output.
    QString XDoTool(const QStringList& args)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(m_environment);
        xdotool.start(m_xdotool, args);
        EXPECT_TRUE(xdotool.waitForFinished(15000)) << args.join(' ').toStdString();
        EXPECT_EQ(xdotool.exitCode(), 0) << args.join(' ').toStdString() << ": "
                                         << xdotool.readAllStandardError().toStdString();
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    }

    // Lines the probe printed so far.
    bool ProbeSaid(const QString& line)
    {
        m_probeOutput += QString::fromUtf8(m_probe.process->readAllStandardOutput());
        return m_probeOutput.split(QLatin1Char('\n')).contains(line);
    }
    bool WaitForProbe(const QString& line, int timeoutMs = 10000)
    {
        return WaitFor([&] { return ProbeSaid(line); }, timeoutMs);
    }

    // A stroke with the mouse: press at the first point (window coordinates), moves, release.
    void DrawWithMouse(const std::vector<QPoint>& points)
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(m_origin.x() + points[0].x()),
                         QString::number(m_origin.y() + points[0].y()), QStringLiteral("mousedown"), QStringLiteral("1")};
        // A pause after each move, so that Qt's motion compression keeps every position.
        for (std::size_t i = 1; i < points.size(); ++i)
            args << QStringLiteral("mousemove") << QString::number(m_origin.x() + points[i].x())
                 << QString::number(m_origin.y() + points[i].y()) << QStringLiteral("sleep") << QStringLiteral("0.01");
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        XDoTool(args);
    }

    QTemporaryDir m_suppressions;
    QString m_xvfb, m_xdotool, m_display, m_probeOutput;
    QProcessEnvironment m_environment;
    QPoint m_origin; // the window's top left on the screen
    CChild m_server, m_probe, m_tarlo;
};

// Down 150 pixels, then left 120, out of the window while the button is held: "down-left" for a
// trained network, but "down" if the positions left of the window never reached Tarlo.
std::vector<QPoint> DownLeftStroke()
{
    std::vector<QPoint> points;
    for (int y = 100; y <= 250; y += 10)
        points.push_back(QPoint(30, y));
    for (int x = 20; x >= -90; x -= 10)
        points.push_back(QPoint(x, 250));
    return points;
}

TEST_F(EndToEndTest, StrokesAndKeyboardMenuReachTheBus)
{
    CWorkingDirectory dir;
    TrainAndSaveWeights(); // test.dat, as `tarlo-cli train` makes it
    QFile weights(dir.File("test.dat"));
    ASSERT_TRUE(weights.open(QIODevice::ReadOnly));
    const QByteArray trained = weights.readAll();
    weights.close();
    const std::string bus = FreeBusAddress();

    // The probe first, and its announcement out before Tarlo starts, so that Tarlo's own
    // announcement is the one that brings them together.
    QUdpSocket listener;
    const auto port = static_cast<quint16>(std::stoi(bus.substr(bus.rfind(':') + 1)));
    ASSERT_TRUE(listener.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    m_probe.process->setProcessEnvironment(m_environment);
    m_probe.process->start(QStringLiteral(TARLO_CLI_PATH), {QStringLiteral("probe"), QStringLiteral("-b"), QString::fromStdString(bus)});
    ASSERT_TRUE(m_probe.process->waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return listener.hasPendingDatagrams(); }, 10000)) << "the probe never joined the bus";

    m_tarlo.process->setProcessEnvironment(m_environment);
    m_tarlo.process->setWorkingDirectory(dir.Path());
    m_tarlo.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tarlo.process->start(QStringLiteral(TARLO_PATH), {QStringLiteral("-b"), QString::fromStdString(bus)});
    ASSERT_TRUE(m_tarlo.process->waitForStarted(5000));
    ASSERT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Ready"))) << m_probeOutput.toStdString();
    EXPECT_TRUE(ProbeSaid(QStringLiteral("connected Tarlo")));

    const QString window = XDoTool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Reconnaisseur de Geste$")})
                               .split(QLatin1Char('\n'))
                               .first();
    ASSERT_FALSE(window.isEmpty());
    const QStringList geometry = XDoTool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                     .split(QLatin1Char('\n'));
    ASSERT_TRUE(geometry.contains(QStringLiteral("X=100")) && geometry.contains(QStringLiteral("Y=100")))
        << geometry.join(' ').toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("WIDTH=250")) && geometry.contains(QStringLiteral("HEIGHT=400")))
        << geometry.join(' ').toStdString();
    m_origin = QPoint(100, 100);

    DrawWithMouse(DownLeftStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();

    // Alt+T opens "Ac&tions" with its first item, "&Créer un réseau", selected; Return runs it.
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"), QStringLiteral("Return")});
    DrawWithMouse(DownLeftStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=up"))) << "a fresh network names every stroke up";

    // Alt+T, then "q" for "&Quitter": Tarlo leaves the bus and ends normally.
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"), QStringLiteral("q")});
    ASSERT_TRUE(m_tarlo.process->waitForFinished(10000)) << "Tarlo did not quit";
    EXPECT_EQ(m_tarlo.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_tarlo.process->exitCode(), 0);
    EXPECT_TRUE(WaitForProbe(QStringLiteral("disconnected Tarlo")));
    ASSERT_TRUE(weights.open(QIODevice::ReadOnly));
    EXPECT_EQ(weights.readAll(), trained) << "quitting saves nothing over the weights";
}

// Started by hand where there is no display, tarlo says so in one line and how to run it,
// instead of the platform's abort; --help needs no display at all.
TEST(TarloCommandLine, WithoutADisplayItSaysWhatToDo)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const struct {
        QStringList args;
        int exitCode;
        const char* expected; // in stdout for --help, in stderr otherwise
    } rows[] = {
        {{}, 1, "xvfb-run -a tarlo"},
        {{QStringLiteral("-b"), QStringLiteral("127:2999")}, 1, "no display"},
        {{QStringLiteral("--help")}, 0, "usage: tarlo [-b BUS]"},
        {{QStringLiteral("--version")}, 0, "tarlo 1.1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QProcess tarlo;
        tarlo.setProcessEnvironment(environment);
        tarlo.start(QStringLiteral(TARLO_PATH), row.args);
        ASSERT_TRUE(tarlo.waitForFinished(10000));
        EXPECT_EQ(tarlo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tarlo.exitCode(), row.exitCode);
        const QString out = QString::fromUtf8(row.exitCode == 0 ? tarlo.readAllStandardOutput() : tarlo.readAllStandardError());
        EXPECT_TRUE(out.contains(QString::fromLatin1(row.expected))) << out.toStdString();
        if (row.exitCode != 0) {
            EXPECT_EQ(out.count(QLatin1Char('\n')), 1) << "one line";
        }
    }
}

} // namespace
} // namespace tarlo
