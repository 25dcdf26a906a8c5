// The window in the user's language: run once per locale (tests/app/CMakeLists.txt), with the
// language the window must then speak in TARLO_EXPECTED_LANGUAGE ("en" or "fr"). French is the
// texts as written, for French, for C/POSIX and for a language Tarlo has no translation of.
#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/TarloApp.h"
#include "tests/support/BusPort.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TempWorkingDirectory.h"
#include "view/FailureText.h"

#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

QT_BEGIN_NAMESPACE
// GoogleTest shows a failed comparison's texts as they read.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << texts.join(QStringLiteral(" | ")).toStdString();
}
QT_END_NAMESPACE

namespace tarlo {
namespace {

using test::CEnvironmentVariable;
using test::CTempWorkingDirectory;
using test::FreeBusAddress;

QString g_language; // what LoadTranslations chose

CTarloApp* App() { return static_cast<CTarloApp*>(QCoreApplication::instance()); }

// The translations are loaded once, before the tests and the window, as the program's main does.
class CTranslationsLoaded : public ::testing::Environment {
public:
    void SetUp() override { g_language = App()->LoadTranslations(); }
};
const auto* const g_loaded = ::testing::AddGlobalTestEnvironment(new CTranslationsLoaded);

bool English() { return qEnvironmentVariable("TARLO_EXPECTED_LANGUAGE") == QStringLiteral("en"); }

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

TEST(Translation, TheWindowSpeaksTheLocalesLanguage)
{
    CTempWorkingDirectory dir;
    const std::string bus = FreeBusAddress();
    const CEnvironmentVariable ivybus("IVYBUS", bus.c_str());
    ASSERT_TRUE(App()->InitInstance());
    CMainFrame* frame = App()->MainFrame();
    const QList<QAction*> bar = frame->menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    if (English()) {
        EXPECT_EQ(g_language, QStringLiteral("en"));
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Gesture Recognizer"));
        EXPECT_EQ(bar[0]->text(), QStringLiteral("&Actions"));
        EXPECT_EQ(Texts(bar[0]->menu()->actions()),
                  (QStringList{"&Create a network", "&Train the network", "&Save the network", "&Load a network",
                               "&Gestures…", "&Quit"}));
        EXPECT_EQ(Texts(bar[1]->menu()->actions()), QStringList{QStringLiteral("&About Tarlo…")});
    } else {
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));
        EXPECT_EQ(bar[0]->text(), QStringLiteral("Ac&tions"));
        EXPECT_EQ(Texts(bar[0]->menu()->actions()),
                  (QStringList{"&Créer un réseau", "&Apprendre du réseau", "&Sauvegarder le réseau",
                               "&Charger un  réseau", "&Gestes…", "&Quitter"}));
        EXPECT_EQ(Texts(bar[1]->menu()->actions()), QStringList{QStringLiteral("&A propos de Tarlo...")});
    }
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&?"));
    App()->ExitInstance();
}

// The boxes' words follow too, counted forms included: French says "0 octet", English "0 bytes".
TEST(Translation, TheFailureTextsAndTheAboutBoxFollow)
{
    CWeightsFileFailure shortFile;
    shortFile.kind = CWeightsFileFailure::EKind::TooShort;
    shortFile.expected = 8052;
    CWeightsFileFailure loop;
    loop.kind = CWeightsFileFailure::EKind::System;
    loop.systemError = ELOOP;
    CAboutDlg about;
    if (English()) {
        EXPECT_EQ(FailureReason(shortFile, false), QStringLiteral("it holds only 0 bytes of the 8052 expected"));
        shortFile.size = 1;
        EXPECT_EQ(FailureReason(shortFile, false), QStringLiteral("it holds only 1 byte of the 8052 expected"));
        EXPECT_EQ(FailureReason(loop, true), QStringLiteral("its path goes through too many symbolic links (a loop?)"));
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Tarlo"));
    } else {
        EXPECT_EQ(FailureReason(shortFile, false), QStringLiteral("il ne fait que 0 octet sur les 8052 attendus"));
        shortFile.size = 2;
        EXPECT_EQ(FailureReason(shortFile, false), QStringLiteral("il ne fait que 2 octets sur les 8052 attendus"));
        EXPECT_EQ(about.windowTitle(), QStringLiteral("A propos de Tarlo"));
    }
}

} // namespace
} // namespace tarlo
