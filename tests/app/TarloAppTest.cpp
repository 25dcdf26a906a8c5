// CTarloApp on its own: its command line, and what it says when the bus cannot be joined. The
// window it builds is tested in MainFrameTest.cpp.
#include "app/TarloApp.h"
#include "app/MainFrame.h"

#include "../view/ViewTestSupport.h"

#include "tests/support/EnvironmentVariable.h"

#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <clocale>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarlo {
namespace {

using namespace tarlo::test;

// Runs the command-line parser over tables of argument lists, then starts the whole application
// once on a bus it cannot join. The parser tests need no window: ParseCommandLine is static, and
// every call gets a fresh CTarloOptions and error string, so no row sees what another left. The
// last test uses the running application that App() casts without a check, so the process must
// have been started with a CTarloApp; there InitInstance comes before MainFrame, and ExitInstance
// ends it. The tests touch state of the whole process (IVYBUS, the numeric locale, the stderr
// descriptor), so the order of setting and restoring matters.
CTarloApp* App() { return static_cast<CTarloApp*>(QCoreApplication::instance()); }

TEST(TarloAppCommandLine, OnlyTheBusOptionIsTaken)
{
    const struct {
        QStringList args;
        const char* ivybus;         // null: unset
        // Serves as value and verdict at once: a row expects success exactly when this is not
        // null.
        const char* bus;            // null: refused
        const char* said = nullptr; // part of the refusal or of the one warning
    } cases[] = {
        {{"tarlo"}, nullptr, "127.255.255.255:2010"},
        {{"tarlo"}, "127:3000", "127:3000"},
        {{"tarlo", "-b", "127.0.0.255:4000"}, "127:3000", "127.0.0.255:4000"},
        {{"tarlo", "-b127:5000"}, nullptr, "127:5000"},
        {{"tarlo", "-b"}, nullptr, nullptr},
        {{"tarlo", "document.tarlo"}, nullptr, nullptr},
        {{"tarlo", "-b", "127:99999"}, nullptr, nullptr, "bad port '99999'"}, // joining nothing silently
        {{"tarlo"}, "127.255.255.255:port", nullptr, "(from IVYBUS)"},        // the same from IVYBUS
        {{"tarlo", "-b", "nonsense:2010"}, nullptr, nullptr, "cannot join the bus 'nonsense:2010': no domain"},
        {{"tarlo"}, "nonsense:2010", nullptr, "cannot join the bus 'nonsense:2010' (from IVYBUS): no domain"},
        {{"tarlo", "-b", "127,bad.x:2600"}, nullptr, "127,bad.x:2600", "bad domain 'bad.x'"}, // only skipped
    };
    // Starts unset and outlives the loop, so an IVYBUS in the tester's own environment cannot leak
    // into the rows that count on the default address.
    CEnvironmentVariable ivybus("IVYBUS", nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ivybus.Set(c.ivybus);
        CTarloOptions options;
        std::string error;
        const bool ok = CTarloApp::ParseCommandLine(c.args, &options, &error);
        EXPECT_EQ(ok, c.bus != nullptr);
        if (ok) {
            EXPECT_EQ(options.bus, c.bus);
            // An accepted row with a text expects exactly one warning, one without expects none.
            // For 127,bad.x:2600 the bus string is kept whole and the warning alone tells of the
            // bad domain.
            EXPECT_EQ(options.busWarnings.size(), c.said != nullptr ? 1u : 0u);
            // EXPECT_EQ does not stop the test, so the emptiness check keeps busWarnings[0] from
            // being read when the count above was wrong.
            if (c.said != nullptr && !options.busWarnings.empty()) {
                EXPECT_NE(options.busWarnings[0].find(c.said), std::string::npos) << options.busWarnings[0];
            }
        } else {
            EXPECT_FALSE(error.empty());
            if (c.said != nullptr) {
                EXPECT_NE(error.find(c.said), std::string::npos) << error;
            }
        }
    }
}

// --min-score S: 0 to 1, taken as the float the scores are compared with; anything else refused;
// without it, the network's own threshold.
TEST(TarloAppCommandLine, MinScoreIsANumberFromZeroToOne)
{
    // Must lie outside 0 to 1 and differ from kNetworkMinScore, or the row without the option
    // would count as a refusal.
    constexpr float kRefused = -2.0f;
    const struct {
        QStringList args;
        // Compared exactly, without tolerance: 0.947496533 has to become the same float as the
        // literal. "-0" is refused although it equals zero as a number.
        float minScore; // kRefused: refused
    } cases[] = {
        {{"tarlo"}, kNetworkMinScore},
        {{"tarlo", "--min-score", "0.5"}, 0.5f},
        {{"tarlo", "--min-score=1"}, 1.0f},
        {{"tarlo", "--min-score", "0.947496533", "-b", "127:2600"}, 0.947496533f},
        {{"tarlo", "--min-score", "1.01"}, kRefused},
        {{"tarlo", "--min-score", "-0"}, kRefused},
        {{"tarlo", "--min-score", "half"}, kRefused},
        {{"tarlo", "--min-score"}, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CTarloOptions options;
        std::string error;
        const bool ok = CTarloApp::ParseCommandLine(c.args, &options, &error);
        EXPECT_EQ(ok, c.minScore != kRefused) << error;
        if (ok)
            EXPECT_EQ(options.minScore, c.minScore);
        else
            EXPECT_NE(error.find("--min-score"), std::string::npos) << error;
    }
}

// --stroke-timeout MS: whole milliseconds from 100 to 10000; without it, none given (-1).
TEST(TarloAppCommandLine, StrokeTimeoutIsWholeMillisecondsInItsRange)
{
    const struct {
        QStringList args;
        // -1 is a valid result here (no timeout given), so refusal needs a value of its own, and
        // the loop takes anything from -1 up as accepted. The twenty-digit row is beyond 64 bits
        // and must be refused, not wrapped or clamped into the range.
        long long timeout; // -2: refused
    } cases[] = {
        {{"tarlo"}, -1},
        {{"tarlo", "--stroke-timeout", "100"}, 100},
        {{"tarlo", "--stroke-timeout=10000"}, 10000},
        {{"tarlo", "--stroke-timeout", "99"}, -2},
        {{"tarlo", "--stroke-timeout", "10001"}, -2},
        {{"tarlo", "--stroke-timeout", "1.5"}, -2},
        {{"tarlo", "--stroke-timeout", "-500"}, -2},
        {{"tarlo", "--stroke-timeout", "99999999999999999999"}, -2},
        {{"tarlo", "--stroke-timeout"}, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CTarloOptions options;
        std::string error;
        const bool ok = CTarloApp::ParseCommandLine(c.args, &options, &error);
        EXPECT_EQ(ok, c.timeout >= -1) << error;
        if (ok)
            EXPECT_EQ(options.strokeTimeoutMs, c.timeout);
        else
            EXPECT_NE(error.find("--stroke-timeout"), std::string::npos) << error;
    }
}

// The window's QApplication takes the user's locale, whose decimal mark may be a comma: "0.5" is
// still a half there.
TEST(TarloAppCommandLine, MinScoreReadsItsPointUnderACommaLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is missing. A failed setlocale changes nothing,
    // so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed (fr_FR.UTF-8, de_DE.UTF-8)";
    CTarloOptions options;
    std::string error;
    const bool ok = CTarloApp::ParseCommandLine({"tarlo", "--min-score", "0.5"}, &options, &error);
    // Put back before the results are looked at, so the tests that follow do not run with a
    // decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(options.minScore, 0.5f);
}

// --global [TRIGGER]: a button 1 to 9 after modifiers ctrl, shift, alt, super (X's mask bits:
// shift 1, control 4, Mod1 8, Mod4 64); --global-threshold PX and --global-quiet only with it.
TEST(TarloAppCommandLine, GlobalTakesATriggerAndAThreshold)
{
    // Rows stop at the last member they care about; the defaults below stand for the rest, so an
    // accepted row also checks that unnamed options keep 8 pixels, not quiet and 250 ms. A bare
    // --global means button 3, also when another option follows it instead of a trigger.
    const struct {
        QStringList args;
        bool ok;
        int button = 0;
        // The sum of the mask bits: super+shift is 64 | 1 = 65, Alt+Ctrl is 8 | 4 = 12. Order and
        // letter case of the names do not matter, but a repeated name is refused and the button
        // must come last.
        unsigned modifiers = 0;
        int threshold = 8;
        // The empty default matches any message, since find("") returns 0; such rows check the
        // refusal only.
        const char* refusal = ""; // part of the complaint
        bool quiet = false;
        // 0 is an accepted hold, unlike the threshold, where 0 is refused; 10001 and -1 fall
        // outside.
        int hold = 250;
    } cases[] = {
        {{"tarlo", "--global"}, true, 3},
        {{"tarlo", "--global", "2"}, true, 2},
        {{"tarlo", "--global=ctrl+1"}, true, 1, 4},
        {{"tarlo", "--global", "super+shift+1", "-b", "127:3100"}, true, 1, 64 | 1},
        {{"tarlo", "--global", "Alt+Ctrl+9"}, true, 9, 8 | 4},
        {{"tarlo", "--global", "--global-threshold", "20"}, true, 3, 0, 20},
        {{"tarlo", "--global", "0"}, false, 0, 0, 8, "mouse button 1 to 9"},
        {{"tarlo", "--global", "10"}, false, 0, 0, 8, "not '10'"},
        {{"tarlo", "--global", "ctrl+"}, false},
        {{"tarlo", "--global", "ctrl+ctrl+1"}, false},
        {{"tarlo", "--global", "hyper+1"}, false},
        {{"tarlo", "--global", "1+ctrl"}, false},
        {{"tarlo", "--global", "right"}, false},
        {{"tarlo", "--global", "--global-threshold", "0"}, false, 0, 0, 8, "--global-threshold needs"},
        {{"tarlo", "--global", "--global-threshold", "8.5"}, false},
        {{"tarlo", "--global", "--global-threshold", "1001"}, false},
        {{"tarlo", "--global-threshold", "8"}, false, 0, 0, 8, "goes with --global"},
        {{"tarlo", "--global", "--global-quiet"}, true, 3, 0, 8, "", true},
        {{"tarlo", "--global-quiet"}, false, 0, 0, 8, "--global-quiet goes with --global"},
        {{"tarlo", "--global", "--global-hold", "600"}, true, 3, 0, 8, "", false, 600},
        {{"tarlo", "--global", "--global-hold", "0"}, true, 3, 0, 8, "", false, 0},
        {{"tarlo", "--global", "--global-hold", "10001"}, false, 0, 0, 8, "--global-hold needs"},
        {{"tarlo", "--global", "--global-hold", "-1"}, false},
        {{"tarlo", "--global-hold", "300"}, false, 0, 0, 8, "--global-hold goes with --global"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CTarloOptions options;
        std::string error;
        EXPECT_EQ(CTarloApp::ParseCommandLine(c.args, &options, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_TRUE(options.global);
            EXPECT_EQ(options.trigger.button, c.button);
            EXPECT_EQ(options.trigger.modifiers, c.modifiers);
            EXPECT_EQ(options.globalThreshold, c.threshold);
            EXPECT_EQ(options.globalQuiet, c.quiet);
            EXPECT_EQ(options.globalHoldMs, c.hold);
        } else {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
    CTarloOptions options;
    std::string error;
    ASSERT_TRUE(CTarloApp::ParseCommandLine({"tarlo"}, &options, &error));
    EXPECT_FALSE(options.global) << "nothing is grabbed unless asked";
}

// --home is a flag beside -b; without it Tarlo works in the directory it was started in.
TEST(TarloAppCommandLine, HomeIsAFlag)
{
    // Being a flag, --home takes no value: "--home=/tmp" is refused, and in "--home /tmp" the path
    // is a stray argument, refused like document.tarlo above.
    const struct {
        QStringList args;
        bool ok, home;
    } cases[] = {
        {{"tarlo"}, true, false},
        {{"tarlo", "--home"}, true, true},
        {{"tarlo", "-b", "127:3100", "--home"}, true, true},
        {{"tarlo", "--home=/tmp"}, false, false},
        {{"tarlo", "--home", "/tmp"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CTarloOptions options;
        std::string error;
        EXPECT_EQ(CTarloApp::ParseCommandLine(c.args, &options, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options.home, c.home);
        }
    }
}

// What a program writes to stderr while it lives, read back from a file put in its place.
class CStderrCapture {
public:
    // Works on the descriptor, not on the FILE, so output written straight to descriptor 2 is
    // caught too. The duplicate kept in m_saved is the only way back to the real stderr.
    CStderrCapture() : m_saved(::dup(STDERR_FILENO))
    {
        // Text still buffered belongs to the old target and has to leave before the descriptor is
        // switched.
        std::fflush(stderr);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    // Gives stderr back even when a failed ASSERT leaves the test early; after an explicit Restore
    // it does nothing more.
    ~CStderrCapture() { Restore(); }
    // Ends the capture and returns its text. Only the first call switches back and reads; later
    // ones return the same text again.
    std::string Restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            // The writes through the duplicated descriptor moved the shared file offset to the
            // end, so reading without this would find nothing.
            std::rewind(m_file);
            char chunk[4096];
            std::size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, m_file)) > 0)
                m_text.append(chunk, got);
            // A tmpfile is deleted on closing, so the text must have been copied by now.
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    // The original stderr while capturing, -1 once it has been given back.
    int m_saved;
    std::FILE* m_file = nullptr;
    std::string m_text;
};

// Another program holds the bus's UDP port without sharing it: Tarlo cannot join. It says so
// once, on stderr and in a box that does not block, and goes on recognising, sending nothing.
TEST(TarloAppBusState, AFailedJoinIsSaidAndTheWindowRecognisesOn)
{
    CWorkingDirectory dir;
    const CEnvironmentVariable config("XDG_CONFIG_HOME", dir.File("config").toUtf8().constData());
    // Holds the port before the application starts and until the test ends, so the join is bound
    // to fail.
    const CHeldUdpPort held;
    const std::string port = std::to_string(held.Port());
    const std::string bus = "127:" + port;
    const CEnvironmentVariable ivybus("IVYBUS", bus.c_str());
    // Written before InitInstance, as the weights are read at start-up; without them the stroke at
    // the end might get no name.
    ASSERT_TRUE(SaveUniformWeights(dir.File("test.dat").toUtf8().constData())) << "a network that names strokes";

    CStderrCapture capture;
    ASSERT_TRUE(App()->InitInstance()) << "the window opens all the same";
    // Only the program's own lines: the offscreen platform has words of its own.
    std::vector<std::string> lines;
    // Restoring here ends the capture right after start-up, so the join failure must have been
    // reported before InitInstance returned.
    std::istringstream stream(capture.Restore());
    for (std::string line; std::getline(stream, line);) {
        // rfind with position 0 looks only at the start of the line, which makes it a prefix test.
        if (line.rfind("tarlo: ", 0) == 0)
            lines.push_back(line);
    }
    CMainFrame* frame = App()->MainFrame();
    EXPECT_TRUE(frame->isVisible());
    // Has to be an ASSERT, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << "said once";
    const std::string said = lines[0];
    // Compared as a prefix ending in ": ", since the system's own reason follows and its wording
    // varies.
    EXPECT_EQ(said.rfind("tarlo: cannot join the bus '" + bus + "': cannot bind UDP port " + port + ": ", 0), 0u)
        << said;

    auto* box = frame->findChild<QMessageBox*>(QStringLiteral("busJoinFailure"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for the box";
    EXPECT_EQ(box->text().toStdString(),
              "Impossible de rejoindre le bus " + bus + " : son adresse est déjà prise par un autre programme")
        << "the usual reason in the box's own language, the system's words on stderr";

    QStringList named;
    // The lambda writes to the local list by reference, so the view must not emit after this test;
    // ExitInstance below comes while the list still lives.
    QObject::connect(frame->View(), &CTarloView::gestureRecognized, [&](const QString& name) { named << name; });
    DrawStroke(frame->View(), TemplateStroke(4, QPoint(125, 180)));
    // Only the number of signals counts, one for one stroke; which name is given does not matter
    // here.
    EXPECT_EQ(named.size(), 1) << "strokes are still named";
    EXPECT_FALSE(frame->View()->Agent().m_ivy->IsRunning()) << "and announced to nobody";
    // There is no fixture to do this. It runs while the working directory, the environment and the
    // held port are still in place, as those locals are destroyed afterwards.
    App()->ExitInstance();
}

} // namespace
} // namespace tarlo
