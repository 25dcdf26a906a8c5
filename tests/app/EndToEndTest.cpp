// The real tarlo binary in a real X server (Xvfb), driven as a user would with xdotool: strokes
// drawn with the mouse, the menu used from the keyboard. `tarlo-cli probe` on the test's own
// bus checks what Tarlo announces. Skipped when Xvfb or xdotool is missing.
#include "../view/ViewTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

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

// A five-pointed star in one stroke, defined below.
std::vector<QPoint> StarStroke();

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
        // The window's own French texts, whatever the language of the machine running the tests.
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            m_environment.remove(QString::fromLatin1(variable));
        m_environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // In a sanitizer build, the D-Bus library that Qt's X11 platform loads keeps a buffer to
        // the end of the process; that is not Tarlo's leak, and must not fail its exit status.
        m_environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" TARLO_LSAN_SUPPRESSIONS));
    }

    // Xvfb on a display number it picks itself (-displayfd), so that tests started together
    // never share a server: it writes the number once it is ready for clients. -noreset: by
    // default an X server resets itself whenever its last client leaves, and a client that
    // connects during the reset (an xprop that has just ended, Tarlo that has just quit) is
    // thrown out with the old clients, which then fails to open the display.
    bool StartDisplay()
    {
        m_server.process->start(m_xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                         QStringLiteral("-screen"), QStringLiteral("0"), m_screenSize,
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.process->waitForStarted(5000))
            return false;
        QByteArray number;
        WaitFor(
            [&] {
                number += m_server.process->readAllStandardOutput();
                return number.contains('\n') || m_server.process->state() == QProcess::NotRunning;
            },
            kEventWaitMs);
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
    // window). False when openbox is not installed; what it said is shown if it never takes it.
    bool StartWindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return false;
        QProcess* process = m_windowManager.process.get();
        process->setProcessEnvironment(m_environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(openbox, {QStringLiteral("--sm-disable")});
        EXPECT_TRUE(process->waitForStarted(5000));
        const auto named = [&] {
            return XClient(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        };
        WaitFor([&] { return process->state() == QProcess::NotRunning || named(); }, kEventWaitMs);
        const bool taken = process->state() == QProcess::Running && named();
        EXPECT_TRUE(taken) << "openbox never took the screen (it said: " << process->readAll().toStdString() << ")";
        return true;
    }

    // `tarlo-cli probe` on bus, joined before anything else starts: its announcement is out, so
    // that Tarlo's own announcement is the one that brings them together.
    void StartProbe(const std::string& bus)
    {
        QUdpSocket listener;
        const auto port = static_cast<quint16>(std::stoi(bus.substr(bus.rfind(':') + 1)));
        ASSERT_TRUE(
            listener.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        m_probe.process->setProcessEnvironment(m_environment);
        m_probe.process->start(QStringLiteral(TARLO_CLI_PATH),
                               QStringList{QStringLiteral("probe"), QStringLiteral("-b"), QString::fromStdString(bus)} +
                                   m_probeExpressions);
        ASSERT_TRUE(m_probe.process->waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return listener.hasPendingDatagrams(); }, kEventWaitMs))
            << "the probe never joined the bus";
    }

    // Starts program with args in dir and waits until it is on the bus.
    void StartTarlo(const QString& program, const QStringList& args, const QString& dir,
                    const QProcessEnvironment& environment)
    {
        m_tarlo.process->setProcessEnvironment(environment);
        m_tarlo.process->setWorkingDirectory(dir);
        m_tarlo.process->setProcessChannelMode(m_keepTarloErrors ? QProcess::SeparateChannels
                                                                 : QProcess::ForwardedErrorChannel);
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
        const QString line =
            XClient(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QString::fromLatin1(name)});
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

    // Tarlo's TCP port, from its announcement "3 PORT ID Tarlo" on the bus, which announcements
    // is bound to (before Tarlo started); 0 if none came.
    static int TarloPort(QUdpSocket& announcements)
    {
        int port = 0;
        WaitFor(
            [&] {
                while (announcements.hasPendingDatagrams()) {
                    const QList<QByteArray> words = announcements.receiveDatagram().data().trimmed().split(' ');
                    if (words.size() == 4 && words[0] == "3" && words[3] == "Tarlo")
                        port = words[1].toInt();
                }
                return port != 0;
            },
            kEventWaitMs);
        return port;
    }
    // A UDP socket that hears the announcements on bus.
    static void ListenToAnnouncements(QUdpSocket& announcements, const std::string& bus)
    {
        ASSERT_TRUE(announcements.bind(QHostAddress::AnyIPv4,
                                       static_cast<quint16>(std::stoi(bus.substr(bus.rfind(':') + 1))),
                                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    }

    // Lines the probe printed so far.
    // In dir: the menu's trained weights, the probe and Tarlo on a bus of the test's own; the
    // window's id once it is shown, or "".
    QString StartTrainedTarlo(const CWorkingDirectory& dir, const QStringList& options = {})
    {
        TrainAndSaveWeights();
        m_bus = FreeBusAddress();
        const std::string& bus = m_bus;
        StartProbe(bus);
        StartTarlo(QStringLiteral(TARLO_PATH), QStringList{QStringLiteral("-b"), QString::fromStdString(bus)} + options,
                   dir.Path(), m_environment);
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

    // A right click at screen point at opens the teaching menu; "Autres gestes" (Down past the 5
    // guesses, Right), Down `downs - 1` times and Return teach the last stroke as the gesture of
    // class downs - 1, whose name is name. The taught example's first point, once examples.txt
    // starts with it.
    QPoint TeachFromMenu(const QPoint& at, int downs, const QByteArray& name, const CWorkingDirectory& dir)
    {
        ChooseFromMenu(at, 6, downs - 1);
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(dir.File("examples.txt")).startsWith(name + '\t'); }, kEventWaitMs))
            << ReadBytes(dir.File("examples.txt")).toStdString();
        const QByteArray example = ReadBytes(dir.File("examples.txt"));
        const QList<QByteArray> first = example.mid(example.indexOf('\t') + 1).split(' ').value(0).split(',');
        return QPoint(first.value(0).toInt(), first.value(1).toInt());
    }

    // A right click at screen point at opens the teaching menu; Down `downs` times and Return choose
    // its entry number downs (separators and the heading do not count), or with subDowns >= 0,
    // Right opens that entry's submenu and Down subDowns times more and Return choose there.
    void ChooseFromMenu(const QPoint& at, int downs, int subDowns = -1)
    {
        const int windowsBefore = VisibleWindows();
        XDoTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("3")});
        EXPECT_TRUE(WaitFor([&] { return VisibleWindows() > windowsBefore; }, kEventWaitMs)) << "no menu opened";
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
        for (int i = 0; i < downs; ++i)
            keys << QStringLiteral("Down");
        if (subDowns >= 0)
            keys << QStringLiteral("Right");
        for (int i = 0; i < subDowns; ++i)
            keys << QStringLiteral("Down");
        XDoTool(keys << QStringLiteral("Return"));
    }
    // The trained window at (100, 100), focused, and a star drawn in it and announced.
    void StartAndDrawAStar(const CWorkingDirectory& dir)
    {
        const QString window = StartTrainedTarlo(dir);
        ASSERT_FALSE(window.isEmpty());
        m_origin = QPoint(100, 100);
        XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        DrawWithMouse(StarStroke());
        ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true); }, kEventWaitMs));
    }

    // A stroke with the mouse: press at the first point (window coordinates), moves, release.
    void DrawWithMouse(const std::vector<QPoint>& points, const QString& button = QStringLiteral("1"))
    {
        PressAndMove(points, button);
        XDoTool({QStringLiteral("mouseup"), button});
    }
    // The stroke without its release: the button stays down. Moved through XTEST, as a device
    // moves the pointer (xdotool warps it, which no device's raw motion tells).
    void PressAndMove(const std::vector<QPoint>& points, const QString& button)
    {
        QStringList args{QStringLiteral("pointer"),
                         QStringLiteral("m"),
                         QString::number(m_origin.x() + points[0].x()),
                         QString::number(m_origin.y() + points[0].y()),
                         QStringLiteral("d"),
                         button};
        // A pause after each move, so that Qt's motion compression keeps every position.
        for (std::size_t i = 1; i < points.size(); ++i)
            args << QStringLiteral("m") << QString::number(m_origin.x() + points[i].x())
                 << QString::number(m_origin.y() + points[i].y()) << QStringLiteral("s") << QStringLiteral("10");
        QProcess pointer;
        pointer.setProcessEnvironment(m_environment);
        pointer.start(QStringLiteral(BUTTON_WATCH_PATH), args);
        EXPECT_TRUE(pointer.waitForFinished(15000));
        EXPECT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().toStdString();
    }
    // xdotool's arguments for a whole stroke: press, moves, release.
    QStringList DrawArguments(const std::vector<QPoint>& points, const QString& button = QStringLiteral("1")) const
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(m_origin.x() + points[0].x()),
                         QString::number(m_origin.y() + points[0].y()), QStringLiteral("mousedown"), button};
        // A pause after each move, so that Qt's motion compression keeps every position.
        for (std::size_t i = 1; i < points.size(); ++i)
            args << QStringLiteral("mousemove") << QString::number(m_origin.x() + points[i].x())
                 << QString::number(m_origin.y() + points[i].y()) << QStringLiteral("sleep") << QStringLiteral("0.01");
        return args << QStringLiteral("mouseup") << button;
    }

    bool m_keepTarloErrors = false;                      // Tarlo's stderr is read by the test rather than shown
    QStringList m_probeExpressions;                      // what the probe binds; none: everything
    std::string m_bus;                                   // StartTrainedTarlo's
    QString m_screenSize = QStringLiteral("640x560x24"); // Xvfb's screen, width x height x depth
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
    StartTarlo(QStringLiteral(TARLO_PATH), {QStringLiteral("-b"), QString::fromStdString(bus)}, dir.Path(),
               m_environment);

    const QString window = FindWindow(QStringLiteral("^Reconnaisseur de Geste$"));
    ASSERT_FALSE(window.isEmpty());
    const QStringList geometry =
        XDoTool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(QLatin1Char('\n'));
    ASSERT_TRUE(geometry.contains(QStringLiteral("X=100")) && geometry.contains(QStringLiteral("Y=100")))
        << geometry.join(' ').toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("WIDTH=250")) && geometry.contains(QStringLiteral("HEIGHT=400")))
        << geometry.join(' ').toStdString();
    m_origin = QPoint(100, 100);

    DrawWithMouse(DownLeftStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();

    // Alt+T opens "Ac&tions" with its first item, "&Créer un réseau", selected; Return runs it.
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"),
             QStringLiteral("Return")});
    DrawWithMouse(DownLeftStroke());
    // A new network is blank: it names nothing, the stroke's GestureInfo says name=?.
    EXPECT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo GestureInfo id=2 "), true); }))
        << m_probeOutput.toStdString();
    EXPECT_TRUE(m_probeOutput.contains(QStringLiteral(" name=?\n"))) << m_probeOutput.toStdString();
    EXPECT_EQ(m_probeOutput.count(QStringLiteral("Tarlo: Tarlo Gesture=")), 1) << m_probeOutput.toStdString();

    // Alt+T, then "q" for "&Quitter": Tarlo leaves the bus and ends normally.
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"),
             QStringLiteral("q")});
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
    ASSERT_TRUE(WaitFor([&] { return Property(window, "_NET_FRAME_EXTENTS").size() == 4; }, kEventWaitMs))
        << "never framed";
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
    const QString transientFor =
        XClient(QStringLiteral("xprop"), {QStringLiteral("-id"), about, QStringLiteral("WM_TRANSIENT_FOR")});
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
    EXPECT_TRUE(WaitFor(
        [&] {
            return XClient(QStringLiteral("xwininfo"), {QStringLiteral("-id"), about})
                       .contains(QStringLiteral("IsUnMapped")) ||
                   XClient(QStringLiteral("xwininfo"), {QStringLiteral("-id"), about}).isEmpty();
        },
        kEventWaitMs))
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

// Two Tarlos on one --home folder would write its files over each other: the second says that one
// already works there, in a box and on stderr, and ends with status 1 once the box is closed; the
// lock of a Tarlo that was killed is taken over by the next.
TEST_F(EndToEndTest, ASecondTarloOnTheSameHomeSaysSoAndEnds)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("TARLO_HOME"), home.path());
    const std::string bus = FreeBusAddress();
    StartProbe(bus);
    const QStringList args{QStringLiteral("--home"), QStringLiteral("-b"), QString::fromStdString(bus)};
    StartTarlo(QStringLiteral(TARLO_PATH), args, home.path(), environment);
    ASSERT_FALSE(FindWindow(QStringLiteral("^Reconnaisseur de Geste$")).isEmpty());

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TARLO_PATH), args);
    ASSERT_TRUE(second.waitForStarted(5000));
    const QString box = FindWindow(QStringLiteral("^Tarlo$"));
    ASSERT_FALSE(box.isEmpty()) << "no box";
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    XDoTool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(second.waitForFinished(kEventWaitMs));
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(
        said.contains(QStringLiteral("tarlo: Tarlo already works in %1 (process %2); one at a time in a folder\n")
                          .arg(home.path())
                          .arg(m_tarlo.process->processId())))
        << said.toStdString();
    EXPECT_EQ(m_tarlo.process->state(), QProcess::Running) << "the first works on";

    m_tarlo.process->kill(); // its lock stays behind, of a process that is no more
    ASSERT_TRUE(m_tarlo.process->waitForFinished(kEventWaitMs));
    ASSERT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("tarlo.lock"))));
    m_probeOutput.clear();
    StartTarlo(QStringLiteral(TARLO_PATH), args, home.path(), environment);
    EXPECT_FALSE(FindWindow(QStringLiteral("^Reconnaisseur de Geste$")).isEmpty()) << "the stale lock taken over";
}

// SIGTERM and SIGINT end Tarlo as "Quitter" does: normally, with Bye to the agents on the bus and
// the --home folder's lock removed.
TEST_F(EndToEndTest, ATerminationSignalEndsTarloAsQuitterDoes)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("TARLO_HOME"), home.path());
        const std::string bus = FreeBusAddress();
        QUdpSocket announcements;
        ListenToAnnouncements(announcements, bus);
        StartProbe(bus);
        StartTarlo(QStringLiteral(TARLO_PATH),
                   {QStringLiteral("--home"), QStringLiteral("-b"), QString::fromStdString(bus)}, home.path(),
                   environment);
        ASSERT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("tarlo.lock"))));
        // An agent of the test's own, which reads what Tarlo says to it to the end.
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(TarloPort(announcements)));
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write("6 0\x02Peer\n5 0\x02\n");
        QByteArray heard;
        ASSERT_TRUE(WaitFor(
            [&] {
                heard += peer.readAll();
                return heard.contains("5 0\x02\n");
            },
            kEventWaitMs))
            << "no handshake from Tarlo";

        ::kill(static_cast<pid_t>(m_tarlo.process->processId()), signal);
        ASSERT_TRUE(m_tarlo.process->waitForFinished(kEventWaitMs));
        EXPECT_EQ(m_tarlo.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_tarlo.process->exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("tarlo.lock")))) << "the lock removed";
        EXPECT_TRUE(WaitForProbe(QStringLiteral("disconnected Tarlo"))) << m_probeOutput.toStdString();
        WaitFor(
            [&] {
                heard += peer.readAll();
                return peer.state() != QAbstractSocket::ConnectedState;
            },
            kEventWaitMs);
        heard += peer.readAll();
        EXPECT_TRUE(heard.endsWith("\n0 0\x02\n")) << "Bye, the last line: " << heard.toStdString();
        m_probe.process->kill();
        m_probe.process->waitForFinished(5000);
        m_probeOutput.clear();
    }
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
            points.push_back(
                QPoint(static_cast<int>(std::lround(125 + 80 * x)), static_cast<int>(std::lround(200 + 80 * y))));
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
    ASSERT_NO_FATAL_FAILURE(StartAndDrawAStar(dir));
    ASSERT_FALSE(ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture=helix"))) << "a star is no helix yet";

    // A right click opens the menu; "helix" (class 20) of the whole set is taught.
    TeachFromMenu(QPoint(200, 300), 21, "helix", dir);
    ASSERT_FALSE(HasFailure());

    // Alt+T, "a" for "&Apprendre du réseau": the run takes examples.txt. A stroke straight down
    // after it is named only once the run is over.
    XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"),
             QStringLiteral("a")});
    DrawWithMouse({QPoint(30, 100), QPoint(30, 250)});
    ASSERT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down"))) << m_probeOutput.toStdString();
    DrawWithMouse(StarStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=helix"))) << m_probeOutput.toStdString();
}

// Teach a star under a new name from the menu ("Nouveau geste…"): with no training command, the
// network learns it in the background, is saved, and the next star is announced under that name.
TEST_F(EndToEndTest, AStarTaughtUnderANewNameIsAnnouncedAtTheNextStroke)
{
    CWorkingDirectory dir;
    ASSERT_NO_FATAL_FAILURE(StartAndDrawAStar(dir));
    const QByteArray untaught = ReadBytes(dir.File("test.dat"));

    // The 5 guesses, "Autres gestes", then "Nouveau geste…": Down 7 times and Return open its
    // dialog; the name and Return teach the star under it. The name is typed once the dialog has
    // the focus: a dialog on the screen may not have it yet, and the keys would go elsewhere.
    ChooseFromMenu(QPoint(200, 300), 7);
    const QString dialog = FindWindow(QStringLiteral("^Nouveau geste$"));
    ASSERT_FALSE(dialog.isEmpty()) << "no dialog opened";
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("spark")});
    XDoTool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(dir.File("examples.txt")).startsWith("spark\t"); }, kEventWaitMs))
        << ReadBytes(dir.File("examples.txt")).toStdString();
    // How soon is for a benchmark to say (a loaded machine or a sanitizer build takes longer); here,
    // that it comes by itself.
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(dir.File("test.dat")) != untaught; }, kEventWaitMs))
        << "the new network is never saved";

    DrawWithMouse(StarStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=spark"))) << m_probeOutput.toStdString();
}

// Another agent that asks Tarlo to recognise strokes, with at most kInFlight requests unanswered
// (beyond what a reader would leave queued), and checks each answer in turn.
class CFlooder : public IvyApplicationCallback, public IvyMessageCallback {
public:
    static constexpr long kInFlight = 2000;
    explicit CFlooder(const std::string& bus) : m_ivy("Flooder", nullptr, this, false)
    {
        m_ivy.BindMsg("^Tarlo Recognized f([0-9]+) (.*)$", std::unique_ptr<IvyMessageCallback>(new CForward(this)));
        m_ivy.start(bus.c_str());
    }
    // The probe connects too, perhaps first: requests sent before Tarlo's bindings are known
    // would go nowhere.
    void OnApplicationConnected(IvyApplication* application) override
    {
        connected = connected || std::string_view(application->GetName()) == "Tarlo";
    }
    void OnApplicationDisconnected(IvyApplication*) override {}
    void OnMessage(IvyApplication*, int argc, const char** argv) override
    {
        if (argc == 2 && std::to_string(answered) == argv[0] && std::string_view(argv[1]).ends_with(" name=circle"))
            ++answered;
        else
            ++wrong;
    }
    // Sends what the window allows of `total` requests.
    void Send(long total, const std::string& points)
    {
        for (; sent < total && sent - answered < kInFlight; ++sent) {
            std::string request = "Tarlo Recognize f";
            request += std::to_string(sent);
            request += points;
            m_ivy.SendText(request);
        }
    }
    bool connected = false;
    long sent = 0, answered = 0, wrong = 0;

private:
    struct CForward : IvyMessageCallback {
        explicit CForward(CFlooder* flooder) : m_flooder(flooder) {}
        void OnMessage(IvyApplication* a, int argc, const char** argv) override { m_flooder->OnMessage(a, argc, argv); }
        CFlooder* m_flooder;
    };
    Ivy m_ivy;
};

// A stroke drawn while another agent floods the window with 100,000 requests is announced and
// described as any other, every request is answered, in order, and none of them is announced.
TEST_F(EndToEndTest, AStrokeDuringAFloodOfRequestsIsAnnouncedAndEveryRequestAnswered)
{
    CWorkingDirectory dir;
    m_probeExpressions = {QStringLiteral("^(Tarlo Ready)$"), QStringLiteral("^(Tarlo Gesture.*)$")};
    const QString window = StartTrainedTarlo(dir);
    ASSERT_FALSE(window.isEmpty());
    m_origin = QPoint(100, 100);
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    CFlooder flooder(m_bus);
    ASSERT_TRUE(WaitFor([&] { return flooder.connected; }, kEventWaitMs)) << "Tarlo never connected to the flooder";

    constexpr long kRequests = 100000;
    std::string points(" ");
    points += StrokeLine(TemplateStroke(24, CPoint{0, 0}, 12.0, 2));
    QProcess stroke;
    long answeredAtRelease = -1;
    // The loop sleeps until something comes, or 10 ms have passed.
    QTimer tick;
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    // At least kRequests, and more for as long as the stroke is being drawn: however fast the
    // machine answers, the flood outlasts the stroke.
    long target = kRequests;
    while (flooder.answered + flooder.wrong < target && clock.elapsed() < 2 * kEventWaitMs &&
           m_tarlo.process->state() == QProcess::Running) {
        if (answeredAtRelease <= 0)
            target = std::max(target, flooder.sent + CFlooder::kInFlight);
        flooder.Send(target, points);
        if (flooder.sent >= kRequests / 10 && stroke.state() == QProcess::NotRunning && answeredAtRelease < 0) {
            stroke.setProcessEnvironment(m_environment);
            stroke.start(m_xdotool, DrawArguments(DownLeftStroke()));
            answeredAtRelease = 0;
        }
        if (answeredAtRelease == 0 && stroke.state() == QProcess::NotRunning)
            answeredAtRelease = flooder.answered; // xdotool has released the button
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ASSERT_EQ(flooder.answered, target) << flooder.sent << " sent, " << flooder.wrong << " wrong answers in "
                                        << clock.elapsed() << " ms; Tarlo "
                                        << (m_tarlo.process->state() == QProcess::Running ? "runs" : "has ended");
    EXPECT_EQ(flooder.wrong, 0);
    EXPECT_TRUE(WaitFor([&] { return stroke.state() == QProcess::NotRunning; }, kEventWaitMs));
    EXPECT_GT(answeredAtRelease, 0);
    EXPECT_LT(answeredAtRelease, target) << "requests still came after the release";
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();
    EXPECT_TRUE(
        WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo GestureInfo id=1 "), true); }, kEventWaitMs));
    const QStringList lines = m_probeOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto info = std::find_if(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.contains(QStringLiteral("GestureInfo")); });
    ASSERT_NE(info, lines.end());
    EXPECT_TRUE(info->endsWith(QStringLiteral(" name=down-left"))) << info->toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Tarlo: Tarlo Gesture")).size(), 2)
        << "one stroke, one announcement and one event";
}

// tarlo --global over another X client (button_watch, which prints the button events it gets):
// the trigger's strokes are Tarlo's, its clicks the client's.
class GlobalGestureTest : public EndToEndTest {
protected:
    // The other client: a window at place, once it is on the screen.
    void StartWatch(const QRect& place)
    {
        m_watch.process->setProcessEnvironment(m_environment);
        m_watch.process->start(QStringLiteral(BUTTON_WATCH_PATH),
                               {QStringLiteral("window"), QString::number(place.x()), QString::number(place.y()),
                                QString::number(place.width()), QString::number(place.height())});
        ASSERT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("ready ")); }, kEventWaitMs))
            << m_watchOutput.toStdString();
    }
    // Whether the client printed a line starting with prefix.
    bool WatchSaid(const QString& prefix) { return Said(m_watch, m_watchOutput, prefix); }
    // From now on, every window shown on the screen, however briefly: a look with xdotool could
    // come too late for one shown for a moment on a busy machine.
    void StartMapWatch()
    {
        m_maps.process->setProcessEnvironment(m_environment);
        m_maps.process->start(QStringLiteral(BUTTON_WATCH_PATH), {QStringLiteral("maps")});
        ASSERT_TRUE(WaitFor([&] { return Said(m_maps, m_mapsOutput, QStringLiteral("ready")); }, kEventWaitMs))
            << m_mapsOutput.toStdString();
    }
    // The id of the first window named name that was shown since StartMapWatch, or "".
    QString Mapped(const QString& name)
    {
        Said(m_maps, m_mapsOutput, QString());
        for (const QString& line : m_mapsOutput.split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() >= 2 && words[0] == QLatin1String("mapped") && line.section(QLatin1Char(' '), 2) == name)
                return words[1];
        }
        return QString();
    }
    // Whether window (an id from Mapped) was hidden since.
    bool Unmapped(const QString& window)
    {
        Said(m_maps, m_mapsOutput, QString());
        return m_mapsOutput.split(QLatin1Char('\n')).contains(QStringLiteral("unmapped ") + window);
    }
    // Whether child printed a line starting with prefix; what it printed is kept in output.
    static bool Said(CChild& child, QString& output, const QString& prefix)
    {
        output += QString::fromUtf8(child.process->readAllStandardOutput());
        const QStringList lines = output.split(QLatin1Char('\n'));
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }
    // A click of button 1, which Tarlo never grabs here, at (x, y) on the screen: once the client
    // has it, every button event sent before it has been delivered.
    void ClickBarrier(int x, int y)
    {
        XDoTool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                 QStringLiteral("1")});
        ASSERT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("release 1 ")); }, kEventWaitMs))
            << m_watchOutput.toStdString();
    }
    // Another program's grab of button with modifier mask on the root window: "grabbed" or "refused"
    // (or why it could not try).
    QString GrabAsAnotherProgram(CChild& grabber, int button, int mask)
    {
        grabber.process->setProcessEnvironment(m_environment);
        grabber.process->setProcessChannelMode(QProcess::MergedChannels); // why it failed, if it did
        grabber.process->start(QStringLiteral(BUTTON_WATCH_PATH),
                               {QStringLiteral("grab"), QString::number(button), QString::number(mask)});
        EXPECT_TRUE(
            WaitFor([&] { return grabber.process->canReadLine() || grabber.process->state() == QProcess::NotRunning; },
                    kEventWaitMs));
        return QString::fromUtf8(grabber.process->readLine()).trimmed();
    }
    // Whether a visible window is named name (a regular expression), without waiting for one.
    bool IsVisible(const QString& name)
    {
        return !XClient(m_xdotool,
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
                    .trimmed()
                    .isEmpty();
    }

    CChild m_watch, m_maps;
    QString m_watchOutput, m_mapsOutput;
};

// Beside Tarlo's window (100, 100, 250 x 400), the other client's: (360, 60, 270 x 480).
const QRect kWatchPlace(360, 60, 270, 480);

// Under openbox, a down-left stroke drawn with the right button over the other client: Tarlo
// announces it, the trail is on the screen while it is drawn (and takes neither the focus nor the
// pointer), and the client gets no button event of it.
TEST_F(GlobalGestureTest, AStrokeOverAnotherClientIsAnnouncedAndTheClientGetsNoButton)
{
    if (!StartWindowManager()) // the focus is the window manager's to give
        GTEST_SKIP() << "needs openbox (package openbox); not found on PATH";
    CWorkingDirectory dir;
    // A press is a stroke only 150 pixels on, at the end of its first leg: what comes before is
    // still its own.
    // (Its first leg takes longer than the hold time: that is made longer too.)
    const QString window =
        StartTrainedTarlo(dir, {QStringLiteral("--global"), QStringLiteral("--global-threshold"), QStringLiteral("150"),
                                QStringLiteral("--global-hold"), QStringLiteral("5000")});
    ASSERT_FALSE(window.isEmpty());
    StartWatch(kWatchPlace);
    const QString focusBefore = XDoTool({QStringLiteral("getwindowfocus")});

    m_origin = QPoint(500, 100); // DownLeftStroke then runs from (530, 200) to (410, 350)
    PressAndMove(DownLeftStroke(), QStringLiteral("3"));
    EXPECT_TRUE(WaitFor([&] { return IsVisible(QStringLiteral("^Tarlo trail$")); }, kEventWaitMs)) << "no trail";
    EXPECT_EQ(XDoTool({QStringLiteral("getwindowfocus")}), focusBefore) << "the trail took the focus";
    XDoTool({QStringLiteral("mouseup"), QStringLiteral("3")});
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();
    // Its detail in screen pixels: the box's top left is the stroke's, (410, 200); its time runs
    // from the press, before the moves of 10 ms each, not from where it became a stroke.
    ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo GestureInfo "), true); }, kEventWaitMs));
    const QRegularExpressionMatch info =
        QRegularExpression(
            QStringLiteral("GestureInfo .* x=(-?\\d+) y=(-?\\d+) .* t0=(\\d+) t1=(\\d+) .*name=down-left"))
            .match(m_probeOutput);
    ASSERT_TRUE(info.hasMatch()) << m_probeOutput.toStdString();
    EXPECT_EQ(info.captured(1).toInt(), 410);
    EXPECT_EQ(info.captured(2).toInt(), 200);
    EXPECT_GE(info.captured(4).toLongLong() - info.captured(3).toLongLong(), 26 * 10) << "27 positions, 10 ms apart";
    EXPECT_TRUE(WaitFor([&] { return !IsVisible(QStringLiteral("^Tarlo trail$")); }, kEventWaitMs))
        << "the trail stayed";

    // Over the trail's place, the client still gets its own clicks.
    ClickBarrier(420, 340);
    EXPECT_FALSE(WatchSaid(QStringLiteral("press 3"))) << m_watchOutput.toStdString();
    EXPECT_FALSE(WatchSaid(QStringLiteral("release 3"))) << m_watchOutput.toStdString();
}

// A right click without a move, and one that moves less than the threshold, reach the client
// under the pointer as real (not sent) events where they were pressed; Tarlo announces nothing.
TEST_F(GlobalGestureTest, AClickWithTheTriggerReachesTheClientBelow)
{
    CWorkingDirectory dir;
    ASSERT_FALSE(StartTrainedTarlo(dir, {QStringLiteral("--global")}).isEmpty());
    StartWatch(kWatchPlace);
    StartMapWatch();

    XDoTool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("100"), QStringLiteral("click"),
             QStringLiteral("3")});
    EXPECT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("release 3 40 40")); }, kEventWaitMs))
        << m_watchOutput.toStdString();
    EXPECT_TRUE(WatchSaid(QStringLiteral("press 3 40 40"))) << m_watchOutput.toStdString();
    m_watchOutput.clear();
    m_origin = QPoint(450, 200);
    DrawWithMouse({QPoint(0, 0), QPoint(3, 2), QPoint(5, 4)}, QStringLiteral("3")); // 6.4 pixels: still a click
    EXPECT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("release 3 ")); }, kEventWaitMs))
        << m_watchOutput.toStdString();
    EXPECT_TRUE(WatchSaid(QStringLiteral("press 3 90 140")))
        << "pressed where the button went down: " << m_watchOutput.toStdString();
    EXPECT_FALSE(m_watchOutput.contains(QStringLiteral(" sent"))) << m_watchOutput.toStdString();

    // The next stroke is the first thing Tarlo announces; its name shows beside the pointer for a
    // moment, and no click showed it.
    EXPECT_EQ(Mapped(QStringLiteral("Tarlo label")), QString()) << m_mapsOutput.toStdString();
    m_origin = QPoint(500, 100);
    DrawWithMouse(DownLeftStroke(), QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true); }, kEventWaitMs));
    EXPECT_EQ(m_probeOutput.count(QStringLiteral("Tarlo Gesture=")), 1) << m_probeOutput.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !Mapped(QStringLiteral("Tarlo label")).isEmpty(); }, kEventWaitMs))
        << "no label: " << m_mapsOutput.toStdString();
    EXPECT_TRUE(WaitFor([&] { return Unmapped(Mapped(QStringLiteral("Tarlo label"))); }, kEventWaitMs))
        << "the label stayed: " << m_mapsOutput.toStdString();
}

// A press of the trigger held still longer than the hold time reaches the client below at once,
// while it is held, as a real press with its own time, and the release follows when it comes: the
// client sees the hold as long as it was. With --global-hold 0 it comes only at the release.
TEST_F(GlobalGestureTest, APressHeldReachesTheClientBelowWithItsRealDuration)
{
    CWorkingDirectory dir;
    ASSERT_FALSE(StartTrainedTarlo(dir, {QStringLiteral("--global")}).isEmpty());
    StartWatch(kWatchPlace);
    const auto pointer = [&](const QStringList& ops) {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(BUTTON_WATCH_PATH), QStringList{QStringLiteral("pointer")} + ops);
        EXPECT_TRUE(process.waitForFinished(15000));
    };
    const auto time = [&](const QString& prefix) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1 at (\\d+)$").arg(prefix), QRegularExpression::MultilineOption)
                .match(m_watchOutput);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    };
    pointer({QStringLiteral("m"), QStringLiteral("400"), QStringLiteral("100"), QStringLiteral("d"),
             QStringLiteral("3"), QStringLiteral("m"), QStringLiteral("402"),
             QStringLiteral("101")}); // held, 2 pixels off
    EXPECT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("press 3 40 40 at ")); }, kEventWaitMs))
        << "the press comes while the button is held: " << m_watchOutput.toStdString();
    EXPECT_FALSE(WatchSaid(QStringLiteral("release 3"))) << m_watchOutput.toStdString();
    QThread::msleep(600);
    pointer({QStringLiteral("u"), QStringLiteral("3")});
    ASSERT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("release 3 42 41 at ")); }, kEventWaitMs))
        << m_watchOutput.toStdString();
    const qint64 held = time(QStringLiteral("release 3 42 41")) - time(QStringLiteral("press 3 40 40"));
    EXPECT_GE(held, 600) << m_watchOutput.toStdString();
    EXPECT_LT(held, 600 + kEventWaitMs);
    EXPECT_FALSE(m_watchOutput.contains(QStringLiteral(" sent"))) << "real events: " << m_watchOutput.toStdString();
    // A stroke is no longer possible for that press; the next one is Tarlo's again.
    ClickBarrier(420, 300);
    EXPECT_FALSE(ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true)) << m_probeOutput.toStdString();
    m_origin = QPoint(500, 100);
    DrawWithMouse(DownLeftStroke(), QStringLiteral("3"));
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();
}

TEST_F(GlobalGestureTest, WithoutAHoldTimeAHeldPressComesAtTheRelease)
{
    CWorkingDirectory dir;
    ASSERT_FALSE(
        StartTrainedTarlo(dir, {QStringLiteral("--global"), QStringLiteral("--global-hold"), QStringLiteral("0")})
            .isEmpty());
    StartWatch(kWatchPlace);
    QProcess press;
    press.setProcessEnvironment(m_environment);
    press.start(QStringLiteral(BUTTON_WATCH_PATH),
                {QStringLiteral("pointer"), QStringLiteral("m"), QStringLiteral("400"), QStringLiteral("100"),
                 QStringLiteral("d"), QStringLiteral("3"), QStringLiteral("s"), QStringLiteral("600"),
                 QStringLiteral("u"), QStringLiteral("3")});
    ASSERT_TRUE(press.waitForFinished(15000));
    ASSERT_TRUE(WaitFor([&] { return WatchSaid(QStringLiteral("release 3 40 40")); }, kEventWaitMs))
        << m_watchOutput.toStdString();
    EXPECT_TRUE(WatchSaid(QStringLiteral("press 3 40 40"))) << m_watchOutput.toStdString();
}

// With --global-quiet, a stroke drawn anywhere is announced and no label shows.
TEST_F(GlobalGestureTest, QuietShowsNoLabel)
{
    CWorkingDirectory dir;
    ASSERT_FALSE(StartTrainedTarlo(dir, {QStringLiteral("--global"), QStringLiteral("--global-quiet")}).isEmpty());
    StartMapWatch();
    m_origin = QPoint(500, 100);
    DrawWithMouse(DownLeftStroke(), QStringLiteral("3"));
    ASSERT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();
    EXPECT_FALSE(WaitFor([&] { return !Mapped(QStringLiteral("Tarlo label")).isEmpty(); }, 1000))
        << m_mapsOutput.toStdString();
}

// A stroke drawn on the bare screen is Tarlo's last stroke, in its window's own pixels: the right
// click handed back to Tarlo's window opens the teaching menu there, and it teaches that stroke.
TEST_F(GlobalGestureTest, AStrokeDrawnAnywhereIsTaughtFromTheWindowsMenu)
{
    CWorkingDirectory dir;
    const QString window = StartTrainedTarlo(dir, {QStringLiteral("--global")});
    ASSERT_FALSE(window.isEmpty());
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    m_origin = QPoint(380, 100); // the star then lies right of Tarlo's window, from x = 425 on
    const std::vector<QPoint> star = StarStroke();
    DrawWithMouse(star, QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true); }, kEventWaitMs));

    // The window's inside starts at x = 100 without a window manager: the first point's x there.
    EXPECT_EQ(TeachFromMenu(QPoint(200, 300), 21, "helix", dir).x(), m_origin.x() + star[0].x() - 100);
}

// On a screen scaled 2x, a stroke drawn anywhere is read in screen pixels and reaches the window in
// its logical ones: the taught stroke's first point is half its screen place, less the window's.
class ScaledGlobalGestureTest : public GlobalGestureTest {
protected:
    ScaledGlobalGestureTest() { m_screenSize = QStringLiteral("1280x1024x24"); }
};

TEST_F(ScaledGlobalGestureTest, AStrokeIsTaughtInTheWindowsLogicalPixels)
{
    m_environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    CWorkingDirectory dir;
    const QString window = StartTrainedTarlo(dir, {QStringLiteral("--global")});
    ASSERT_FALSE(window.isEmpty());
    XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    const std::vector<QPoint> star = StarStroke();
    m_origin = QPoint(800 + star[0].x() % 2, 200); // right of the window, which spans x 200 to 700 here
    DrawWithMouse(star, QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return ProbeSaid(QStringLiteral("Tarlo: Tarlo Gesture="), true); }, kEventWaitMs));

    EXPECT_EQ(TeachFromMenu(QPoint(400, 600), 1, "up", dir).x(), (m_origin.x() + star[0].x()) / 2 - 100);
}

// Another program holds the trigger (here ctrl+2): Tarlo says so on stderr and in a box that
// does not block, naming the trigger, and its window recognises on.
TEST_F(GlobalGestureTest, AFailedGrabIsSaidAndTheWindowStillWorks)
{
    CChild grabber;
    ASSERT_EQ(GrabAsAnotherProgram(grabber, 2, 4), QStringLiteral("grabbed"));
    CWorkingDirectory dir;
    m_keepTarloErrors = true;
    const QString window = StartTrainedTarlo(dir, {QStringLiteral("--global"), QStringLiteral("ctrl+2")});
    ASSERT_FALSE(window.isEmpty());
    QString errors;
    ASSERT_TRUE(WaitFor(
        [&] {
            errors += QString::fromUtf8(m_tarlo.process->readAllStandardError());
            return errors.contains(QStringLiteral("tarlo: cannot grab"));
        },
        kEventWaitMs));
    EXPECT_TRUE(errors.contains(QStringLiteral("tarlo: cannot grab the trigger ctrl+2: another program holds it; "
                                               "strokes count in the window only\n")))
        << errors.toStdString();
    EXPECT_TRUE(WaitFor([&] { return IsVisible(QStringLiteral("^Tarlo$")); }, kEventWaitMs)) << "no box";

    // The box stays open, out of the way of the stroke (it opens over the window).
    XDoTool({QStringLiteral("windowmove"), FindWindow(QStringLiteral("^Tarlo$")), QStringLiteral("500"),
             QStringLiteral("500")});
    m_origin = QPoint(100, 100);
    DrawWithMouse(DownLeftStroke());
    EXPECT_TRUE(WaitForProbe(QStringLiteral("Tarlo: Tarlo Gesture=down-left"))) << m_probeOutput.toStdString();
}

// However Tarlo ends (a signal, the menu, another agent's Die), the trigger is free again
// afterwards: another program can grab it.
TEST_F(GlobalGestureTest, TheGrabIsReleasedWhenTarloEnds)
{
    for (const char* how : {"SIGTERM", "Quitter", "Die"}) {
        SCOPED_TRACE(how);
        CWorkingDirectory dir;
        QUdpSocket announcements; // Tarlo's own announcement gives its TCP port, for the Die
        const std::string bus = FreeBusAddress();
        ListenToAnnouncements(announcements, bus);
        TrainAndSaveWeights();
        StartProbe(bus);
        StartTarlo(QStringLiteral(TARLO_PATH),
                   {QStringLiteral("-b"), QString::fromStdString(bus), QStringLiteral("--global"),
                    QStringLiteral("super+shift+1")},
                   dir.Path(), m_environment);
        const QString window = FindWindow(QStringLiteral("^Reconnaisseur de Geste$"));
        ASSERT_FALSE(window.isEmpty());
        {
            CChild grabber;
            EXPECT_EQ(GrabAsAnotherProgram(grabber, 1, 64 | 1), QStringLiteral("refused")) << "Tarlo holds it";
        }
        QTcpSocket killer;
        if (std::string_view(how) == "SIGTERM") {
            m_tarlo.process->terminate();
        } else if (std::string_view(how) == "Quitter") { // Alt+T, then "q" for "&Quitter"
            XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("alt+t"),
                     QStringLiteral("q")});
        } else { // another agent's Die: "3 PORT ID Tarlo" announced Tarlo's TCP port
            const int port = TarloPort(announcements);
            ASSERT_NE(port, 0);
            killer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            ASSERT_TRUE(killer.waitForConnected(5000));
            killer.write("6 0\x02Killer\n5 0\x02\n8 0\x02\n");
            killer.flush();
        }
        ASSERT_TRUE(m_tarlo.process->waitForFinished(kEventWaitMs));
        EXPECT_EQ(m_tarlo.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_tarlo.process->exitCode(), 0);
        CChild grabber;
        EXPECT_EQ(GrabAsAnotherProgram(grabber, 1, 64 | 1), QStringLiteral("grabbed"));
        m_probe.process->kill();
        m_probe.process->waitForFinished(5000);
        m_probeOutput.clear();
    }
}

// Where there is no X11 display, --global says so in one line and ends with status 2.
TEST(TarloCommandLine, GlobalNeedsX11)
{
    const struct {
        const char *display, *wayland, *platform; // null: unset
    } rows[] = {
        {nullptr, "wayland-0", nullptr}, // a Wayland session without XWayland
        {nullptr, nullptr, "offscreen"}, // a window system that is no X11
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.platform != nullptr ? row.platform : row.wayland);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const std::pair<const char*, const char*> variables[] = {
            {"DISPLAY", row.display}, {"WAYLAND_DISPLAY", row.wayland}, {"QT_QPA_PLATFORM", row.platform}};
        for (const auto& [name, value] : variables) {
            if (value == nullptr)
                environment.remove(QString::fromLatin1(name));
            else
                environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        QProcess tarlo;
        tarlo.setProcessEnvironment(environment);
        tarlo.start(QStringLiteral(TARLO_PATH),
                    {QStringLiteral("--global"), QStringLiteral("-b"), QStringLiteral("127:2999")});
        ASSERT_TRUE(tarlo.waitForFinished(kEventWaitMs));
        EXPECT_EQ(tarlo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tarlo.exitCode(), 2);
        QStringList lines;
        for (const QString& line :
             QString::fromUtf8(tarlo.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("tarlo: ")))
                lines << line;
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("tarlo: --global needs an X11 display")))
            << lines[0].toStdString();
    }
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
        const QString out =
            QString::fromUtf8(row.exitCode == 0 ? tarlo.readAllStandardOutput() : tarlo.readAllStandardError());
        EXPECT_TRUE(out.contains(QString::fromLatin1(row.expected))) << out.toStdString();
        if (row.exitCode != 0) {
            EXPECT_EQ(out.count(QLatin1Char('\n')), 1) << "one line";
        }
    }
}

} // namespace
} // namespace tarlo
