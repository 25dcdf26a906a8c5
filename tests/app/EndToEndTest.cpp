// The real tarlo binary in a real X server (Xvfb), driven as a user would with xdotool: strokes
// drawn with the mouse, the menu used from the keyboard. `tarlo-cli probe` on the test's own
// bus checks what Tarlo announces. Skipped when Xvfb or xdotool is missing.
#include "../view/ViewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarlo {
namespace {

using namespace tarlo::test;

// How long a wait for an event may last before the test gives up (ms). Every wait ends as soon as
// its event comes, so this only has to cover a slow machine: a window manager's first start on a
// two-core machine that is building, with its font cache still to be made, has taken over 10 s.
constexpr int kEventWaitMs = 60000;

// A started process that is ended when the test ends, whatever happened.
// Asked to end first, so that an X server removes its lock file and socket, killed if it does not.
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
        m_environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" TARLO_LSAN_SUPPRESSIONS));
    }

    // Xvfb on a display number it picks itself (-displayfd), so that tests started together
    // never share a server: it writes the number once it is ready for clients.
    bool StartDisplay()
    {
        m_server.process->start(m_xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("640x560x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
        if (!m_server.process->waitForStarted(5000))
            return false;
        QByteArray number;
        WaitFor([&] {
            number += m_server.process->readAllStandardOutput();
            return number.contains('\n') || m_server.process->state() == QProcess::NotRunning;
        }, kEventWaitMs);
        if (!number.contains('\n') || m_server.process->state() != QProcess::Running)
            return false;
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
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

    // Runs an X client (xprop, xwininfo ...) on the display; its standard output, or "" if it failed.
    QString XClient(const QString& program, const QStringList& args)
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
        client.start(program, args);
        if (!client.waitForFinished(15000) || client.exitCode() != 0)
            return QString();
        return QString::fromUtf8(client.readAllStandardOutput());
    }

    // openbox as the window manager, once it has taken the screen (it names itself on the root
    // window). False when openbox is not installed.
    bool StartWindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return false;
        m_windowManager.process->setProcessEnvironment(m_environment);
        m_windowManager.process->start(openbox, {QStringLiteral("--sm-disable")});
        EXPECT_TRUE(m_windowManager.process->waitForStarted(5000));
        EXPECT_TRUE(WaitFor([&] {
            return XClient(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        }, kEventWaitMs)) << "openbox never took the screen";
        return true;
    }

    // `tarlo-cli probe` on bus, joined before anything else starts: its announcement is out, so
    // that Tarlo's own announcement is the one that brings them together.
    void StartProbe(const std::string& bus)
    {
        QUdpSocket listener;
        const auto port = static_cast<quint16>(std::stoi(bus.substr(bus.rfind(':') + 1)));
        ASSERT_TRUE(listener.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        m_probe.process->setProcessEnvironment(m_environment);
        m_probe.process->start(QStringLiteral(TARLO_CLI_PATH), {QStringLiteral("probe"), QStringLiteral("-b"), QString::fromStdString(bus)});
        ASSERT_TRUE(m_probe.process->waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return listener.hasPendingDatagrams(); }, kEventWaitMs)) << "the probe never joined the bus";
    }

    // Starts program with args in dir and waits until it is on the bus.
    void StartTarlo(const QString& program, const QStringList& args, const QString& dir,
                    const QProcessEnvironment& environment)
    {
        m_tarlo.process->setProcessEnvironment(environment);
        m_tarlo.process->setWorkingDirectory(dir);
        m_tarlo.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tarlo.process->start(program, args);
        ASSERT_TRUE(m_tarlo.process->waitForStarted(5000));
        ASSERT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Ready"), 20000)) << m_probeOutput.toStdString();
        EXPECT_TRUE(ProbeSaid(QStringLiteral("connected Tarlo")));
    }

    // The first visible window whose title is title (a regular expression), or "".
    QString FindWindow(const QString& title)
    {
        return XDoTool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title})
            .split(QLatin1Char('\n'))
            .first();
    }

    // The inside of a window on the screen, as the X server has it (a window manager may have
    // put it into a frame of its own).
    QRect InsideOnScreen(const QString& window)
    {
        const QString info = XClient(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto field = [&](const char* name) {
            const QRegularExpression pattern(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
            return pattern.match(info).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }

    // The values of a window's property as xprop prints them after " = ", split at ", ".
    QStringList Property(const QString& window, const char* name)
    {
        const QString line = XClient(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QString::fromLatin1(name)});
        const qsizetype at = line.indexOf(QStringLiteral(" = "));
        return at < 0 ? QStringList() : line.mid(at + 3).trimmed().split(QStringLiteral(", "));
    }

    // The whole window, frame included: the inside widened by the frame extents the window
    // manager declares (left, right, top, bottom); the inside itself without one.
    QRect OutsideOnScreen(const QString& window)
    {
        const QRect inside = InsideOnScreen(window);
        const QStringList extents = Property(window, "_NET_FRAME_EXTENTS");
        if (extents.size() != 4)
            return inside;
        return inside.adjusted(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
    }

    // Lines the probe printed so far.
    // In dir: the menu's trained weights, the probe and Tarlo on a bus of the test's own; the
    // window's id once it is shown, or "".
    QString StartTrainedTarlo(const CWorkingDirectory& dir)
    {
        TrainAndSaveWeights();
        const std::string bus = FreeBusAddress();
        StartProbe(bus);
        StartTarlo(QStringLiteral(TARLO_PATH), {QStringLiteral("-b"), QString::fromStdString(bus)}, dir.Path(), m_environment);
        return FindWindow(QStringLiteral("^Reconnaisseur de Geste$"));
    }

    // Whether the probe printed line (or, with prefix, a line starting with it).
    bool ProbeSaid(const QString& line, bool prefix = false)
    {
        m_probeOutput += QString::fromUtf8(m_probe.process->readAllStandardOutput());
        const QStringList lines = m_probeOutput.split(QLatin1Char('\n'));
        return prefix ? std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); })
                      : lines.contains(line);
    }
    // The visible windows on the display: a menu that opens adds one.
    int VisibleWindows()
    {
        return static_cast<int>(XClient(m_xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral(".*")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .size());
    }
    bool WaitForProbe(const QString& line, int timeoutMs = kEventWaitMs)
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

    QString m_xvfb, m_xdotool, m_display, m_probeOutput;
    QProcessEnvironment m_environment;
    QPoint m_origin; // the window's top left on the screen
    CChild m_server, m_windowManager, m_probe, m_tarlo;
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
    StartProbe(bus);
    StartTarlo(QStringLiteral(TARLO_PATH), {QStringLiteral("-b"), QString::fromStdString(bus)}, dir.Path(), m_environment);

    const QString window = FindWindow(QStringLiteral("^Reconnaisseur de Geste$"));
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
    ASSERT_TRUE(m_tarlo.process->waitForFinished(kEventWaitMs)) << "Tarlo did not quit";
    EXPECT_EQ(m_tarlo.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_tarlo.process->exitCode(), 0);
    EXPECT_TRUE(WaitForProbe(QStringLiteral("disconnected Tarlo")));
    ASSERT_TRUE(weights.open(QIODevice::ReadOnly));
    EXPECT_EQ(weights.readAll(), trained) << "quitting saves nothing over the weights";
}

// Under a window manager (openbox) the whole window, frame included, is 250 x 400 at (100, 100):
// the frame is known only after the window is shown, and the size is corrected then. Strokes
// still reach Tarlo at the inside's place, and the about box is a plain, fixed-size dialog.
TEST_F(EndToEndTest, UnderAWindowManagerTheWholeWindowIs250By400At100)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "needs openbox (package openbox); not found on PATH";
    CWorkingDirectory dir;
    const QString window = StartTrainedTarlo(dir);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return Property(window, "_NET_FRAME_EXTENTS").size() == 4; }, kEventWaitMs)) << "never framed";
    EXPECT_TRUE(WaitFor([&] { return OutsideOnScreen(window) == QRect(100, 100, 250, 400); }, kEventWaitMs))
        << "the whole window is at " << OutsideOnScreen(window).x() << "," << OutsideOnScreen(window).y() << ", "
        << OutsideOnScreen(window).width() << " x " << OutsideOnScreen(window).height();
    const QRect inside = InsideOnScreen(window);
    EXPECT_LT(inside.height(), 400) << "the frame has been taken out of the size";

    m_origin = inside.topLeft();
    DrawWithMouse(DownLeftStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();

    // "&?" is the menu right of "Ac&tions"; its one item opens the about box.
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"),
             QStringLiteral("Right"), QStringLiteral("Return")});
    const QString about = FindWindow(QStringLiteral("^A propos de Tarlo$"));
    ASSERT_FALSE(about.isEmpty());
    EXPECT_EQ(Property(about, "_NET_WM_WINDOW_TYPE").value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    const QString transientFor = XClient(QStringLiteral("xprop"), {QStringLiteral("-id"), about, QStringLiteral("WM_TRANSIENT_FOR")});
    EXPECT_EQ(QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(transientFor).captured(1).toUInt(nullptr, 16),
              window.toUInt())
        << "a dialog of the main window: " << transientFor.toStdString();
    // Motif hints: flags, functions, decorations. Neither a minimise nor a maximise function
    // (0x8, 0x10) nor button (0x20, 0x40), and not "all" (0x1), which would invert the rest.
    const QStringList motif = Property(about, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3) << motif.join(' ').toStdString();
    EXPECT_EQ(motif[1].toUInt(nullptr, 16) & 0x19u, 0u) << motif.join(' ').toStdString();
    EXPECT_EQ(motif[2].toUInt(nullptr, 16) & 0x61u, 0u) << motif.join(' ').toStdString();
    EXPECT_TRUE(motif[2].toUInt(nullptr, 16) & 0x08u) << "with its caption";
    const QStringList allowed = Property(about, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))) << allowed.join(' ').toStdString();
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << "one size";
    XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(WaitFor([&] { return XClient(QStringLiteral("xwininfo"), {QStringLiteral("-id"), about}).contains(QStringLiteral("IsUnMapped")) ||
                                     XClient(QStringLiteral("xwininfo"), {QStringLiteral("-id"), about}).isEmpty(); }, kEventWaitMs))
        << "Escape closes the about box";
}

// The installed desktop entry, run as the desktop runs it, from the home directory of a new
// user: Tarlo works in ~/.local/share/tarlo, trains a first network there, and names the first
// circle drawn.
TEST_F(EndToEndTest, TheInstalledMenuEntryNamesTheFirstCircle)
{
    QTemporaryDir prefix, home;
    ASSERT_TRUE(prefix.isValid() && home.isValid());
    QProcess install;
    install.start(QStringLiteral(TARLO_CMAKE), {QStringLiteral("--install"), QStringLiteral(TARLO_BUILD_DIR),
                                                QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    QFile entry(prefix.filePath(QStringLiteral("share/applications/tarlo.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList exec;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_FALSE(exec.isEmpty()) << "no Exec line";
    exec.removeIf([](const QString& word) { return word.startsWith(QLatin1Char('%')); }); // field codes: no files given

    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"), prefix.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                                                   environment.value(QStringLiteral("PATH")));
    for (const char* name : {"TARLO_HOME", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(name));
    const std::string bus = FreeBusAddress();
    environment.insert(QStringLiteral("IVYBUS"), QString::fromStdString(bus));
    const QString program = QStandardPaths::findExecutable(exec.takeFirst(), {prefix.filePath(QStringLiteral("bin"))});
    ASSERT_EQ(program, prefix.filePath(QStringLiteral("bin/tarlo"))) << "the entry starts the installed tarlo";

    StartProbe(bus);
    StartTarlo(program, exec, home.path(), environment);
    const QString window = FindWindow(QStringLiteral("^Reconnaisseur de Geste$"));
    ASSERT_FALSE(window.isEmpty());
    m_origin = InsideOnScreen(window).topLeft();
    std::vector<QPoint> circle;
    for (const CPoint& p : TemplateStroke(24, CPoint{120, 200}, 14.0, 4))
        circle.push_back(QPoint(p.x, p.y));
    DrawWithMouse(circle);
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=circle"))) << m_probeOutput.toStdString();

    EXPECT_EQ(QFileInfo(home.filePath(QStringLiteral(".local/share/tarlo/test.dat"))).size(), 8052);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral(".local")})
        << "nothing written where the desktop started it";
}

// A five-pointed star, about 160 pixels across, 12 positions per edge: no template's shape.
std::vector<QPoint> StarStroke()
{
    const double pi = 3.14159265358979;
    std::vector<QPoint> points;
    const int order[] = {3, 0, 2, 4, 1, 3};
    for (int edge = 0; edge < 5; ++edge) {
        const double a0 = order[edge] * 72.0 * pi / 180.0, a1 = order[edge + 1] * 72.0 * pi / 180.0;
        for (int i = 0; i < 12; ++i) {
            const double t = i / 12.0;
            const double x = std::sin(a0) + (std::sin(a1) - std::sin(a0)) * t;
            const double y = -std::cos(a0) + (-std::cos(a1) + std::cos(a0)) * t;
            points.push_back(QPoint(static_cast<int>(std::lround(125 + 80 * x)), static_cast<int>(std::lround(200 + 80 * y))));
        }
    }
    points.push_back(points.front());
    return points;
}

// Teach a star as "helix" from the context menu, train from the keyboard, and the next star is
// announced as helix.
TEST_F(EndToEndTest, ATaughtStrokeIsAnnouncedWithItsTaughtName)
{
    CWorkingDirectory dir;
    const QString window = StartTrainedTarlo(dir);
    ASSERT_FALSE(window.isEmpty());
    m_origin = QPoint(100, 100);
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    DrawWithMouse(StarStroke());
    ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true); }, kEventWaitMs));
    ASSERT_FALSE(ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture=helix"))) << "a star is no helix yet";

    // A right click opens the names; Down 21 times selects "helix" (class 20), Return teaches it.
    const int windowsBefore = VisibleWindows();
    XDoTool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows() > windowsBefore; }, kEventWaitMs)) << "no menu opened";
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
    for (int i = 0; i < 21; ++i)
        keys << QStringLiteral("Down");
    XDoTool(keys << QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(dir.File("examples.txt")).startsWith("helix\t"); }, kEventWaitMs))
        << ReadBytes(dir.File("examples.txt")).toStdString();

    // Alt+T, "a" for "&Apprendre du réseau": the run takes examples.txt. A stroke straight down
    // after it is named only once the run is over.
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"), QStringLiteral("a")});
    DrawWithMouse({QPoint(30, 100), QPoint(30, 250)});
    ASSERT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down"))) << m_probeOutput.toStdString();
    DrawWithMouse(StarStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=helix"))) << m_probeOutput.toStdString();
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
        ASSERT_TRUE(tarlo.waitForFinished(kEventWaitMs));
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
