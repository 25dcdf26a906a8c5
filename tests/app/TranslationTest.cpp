// The window in the user's language: run once per locale (tests/app/CMakeLists.txt), with the
// language the window must then speak in TARLO_EXPECTED_LANGUAGE ("en" or "fr"). French is the
// texts as written, for French, for C/POSIX and for a language Tarlo has no translation of.
#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/TarloApp.h"
#include "teach/GestureGallery.h"
#include "teach/GuidedTeaching.h"
#include "tests/support/BusPort.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TempWorkingDirectory.h"
#include "view/FailureText.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>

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
        EXPECT_EQ(bar[0]->text(), QStringLiteral("Ac&tions"));
        EXPECT_EQ(Texts(bar[0]->menu()->actions()),
                  (QStringList{"&Create a network", "&Train the network", "&Save the network", "&Load a network",
                               "&Gestures…", "&Quit"}));
        EXPECT_EQ(Texts(bar[1]->menu()->actions()), QStringList{QStringLiteral("&About Tarlo…")});
    } else {
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));
        EXPECT_EQ(bar[0]->text(), QStringLiteral("Ac&tions"));
        EXPECT_EQ(Texts(bar[0]->menu()->actions()),
                  (QStringList{"&Créer un réseau", "&Apprendre du réseau", "&Sauvegarder le réseau",
                               "C&harger un  réseau", "&Gestes…", "&Quitter"}));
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

// The notice of an untrained network names a command, which a narrow window must not break in
// two: no line may end between its first letter and its last.
TEST(Translation, TheUntrainedNoticeKeepsItsCommandOnOneLine)
{
    const QString notice = UntrainedNetworkText();
    const qsizetype from = notice.indexOf(QStringLiteral("tarlo"));
    const qsizetype to = notice.indexOf(QStringLiteral("home"), from);
    ASSERT_GE(from, 0) << notice.toStdString();
    ASSERT_GT(to, from) << notice.toStdString();
    QString command = notice.mid(from, to + 4 - from);
    command.remove(QChar(0x2060)).replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    EXPECT_EQ(command, QStringLiteral("tarlo --home")) << "as it is typed";
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, notice);
    for (lines.setPosition(from); lines.toNextBoundary() >= 0 && lines.position() < to + 4;)
        ADD_FAILURE() << "a line may end at " << lines.position() << " in " << notice.toStdString();
}

// The letter after a single '&' of text, in lower case ("&&" is a plain '&'); null without one.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// The texts among texts that share their mnemonic with another, "A | B" for each such pair.
QStringList Clashes(const QStringList& texts)
{
    QStringList clashes;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            if (!Mnemonic(texts[i]).isNull() && Mnemonic(texts[i]) == Mnemonic(texts[j]))
                clashes << texts[i] + QStringLiteral(" | ") + texts[j];
        }
    }
    return clashes;
}

// What carries a mnemonic in window as it is shown: its buttons, and the labels of a buddy.
QStringList ShownMnemonics(const QWidget& window)
{
    QStringList texts;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window))
            texts << button->text();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr && label->isVisibleTo(&window))
            texts << label->text();
    }
    return texts;
}

void LeftButton(QWidget* widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void DrawLine(QWidget* canvas)
{
    LeftButton(canvas, QEvent::MouseButtonPress, QPoint(20, 20));
    LeftButton(canvas, QEvent::MouseMove, QPoint(60, 60));
    LeftButton(canvas, QEvent::MouseButtonRelease, QPoint(100, 100));
}

// Every menu, and every window with keys of its own, in the language spoken: no two of its
// accelerators share a letter, and each item of a menu has one.
TEST(Translation, NoTwoAcceleratorsOfAMenuOrAWindowShareALetter)
{
    CTempWorkingDirectory dir;
    const std::string bus = FreeBusAddress();
    const CEnvironmentVariable ivybus("IVYBUS", bus.c_str());
    ASSERT_TRUE(App()->InitInstance());
    CMainFrame* frame = App()->MainFrame();
    std::vector<QStringList> menus{Texts(frame->menuBar()->actions())};
    for (const QAction* menu : frame->menuBar()->actions())
        menus.push_back(Texts(menu->menu()->actions()));
    QStringList teaching;
    for (const CTeachingMenuItem& item : frame->Teaching()->MenuItems()) {
        if (!item.text.isEmpty() && !item.checkable) // the gestures' names are the set's own words
            teaching << item.text;
    }
    menus.push_back(teaching);
    for (const QStringList& menu : menus) {
        SCOPED_TRACE(menu.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(Clashes(menu), QStringList());
        for (const QString& text : menu)
            EXPECT_FALSE(Mnemonic(text).isNull()) << text.toStdString();
    }

    CGestureGallery gallery(
        CGuidedTeaching::TeachFunction([](const std::string&, const CStrokesView&) { return true; }));
    gallery.show();
    EXPECT_EQ(Clashes(ShownMnemonics(gallery)), QStringList()) << ShownMnemonics(gallery).join(", ").toStdString();

    // The guide while it asks about a stroke (the walk's buttons and the question's), then at its end.
    int strokes = 0;
    CGuidedTeaching guide({CGuideGesture{"up", {}}}, 3,
                          CGuidedTeaching::CFunctions([](const std::string&, const CStrokesView&) { return true; },
                                                      [&](const std::string&, const CStrokesView&) {
                                                          return ++strokes == 1 ? std::string() : std::string("down");
                                                      }));
    guide.show();
    DrawLine(guide.findChild<QWidget*>(QStringLiteral("canvas")));
    DrawLine(guide.findChild<QWidget*>(QStringLiteral("canvas")));
    ASSERT_TRUE(guide.findChild<QWidget*>(QStringLiteral("question"))->isVisibleTo(&guide));
    EXPECT_EQ(ShownMnemonics(guide).size(), 5);
    EXPECT_EQ(Clashes(ShownMnemonics(guide)), QStringList()) << ShownMnemonics(guide).join(", ").toStdString();
    guide.reject();
    ASSERT_TRUE(guide.findChild<QWidget*>(QStringLiteral("offer"))->isVisibleTo(&guide));
    EXPECT_EQ(ShownMnemonics(guide).size(), 2);
    EXPECT_EQ(Clashes(ShownMnemonics(guide)), QStringList()) << ShownMnemonics(guide).join(", ").toStdString();
    guide.reject();
    App()->ExitInstance();
}

// The box of a trigger that cannot be taken names it as people know it, and says why, in the
// language spoken; the about box says where the files are.
TEST(Translation, TheTriggerItsFailureAndTheFilesPlaceAreSaidInTheLanguageSpoken)
{
    const auto trigger = [](const char* text) {
        CGlobalTrigger parsed;
        std::string error;
        EXPECT_TRUE(ParseGlobalTrigger(text, &parsed, &error)) << error;
        return TriggerName(parsed);
    };
    CTempWorkingDirectory dir;
    CAboutDlg about(nullptr, true);
    const QString files = about.findChild<QLabel*>(QStringLiteral("files"))->text();
    EXPECT_TRUE(files.contains(QDir::currentPath())) << files.toStdString();
    if (English()) {
        EXPECT_EQ(trigger("3"), QStringLiteral("the right button"));
        EXPECT_EQ(trigger("ctrl+1"), QStringLiteral("Ctrl + the left button"));
        EXPECT_EQ(trigger("super+shift+2"), QStringLiteral("Shift + Super + the middle button"));
        EXPECT_EQ(GlobalStartFailureReason(EGlobalStartFailure::Held),
                  QStringLiteral("another program already holds it"));
        EXPECT_TRUE(files.startsWith(QStringLiteral("Its files are in its own folder, "))) << files.toStdString();
    } else {
        EXPECT_EQ(trigger("3"), QStringLiteral("le bouton droit"));
        EXPECT_EQ(trigger("ctrl+1"), QStringLiteral("Ctrl + le bouton gauche"));
        EXPECT_EQ(trigger("super+shift+2"), QStringLiteral("Maj + Super + le bouton du milieu"));
        EXPECT_EQ(GlobalStartFailureReason(EGlobalStartFailure::Held),
                  QStringLiteral("un autre programme le tient déjà"));
        EXPECT_TRUE(files.startsWith(QStringLiteral("Ses fichiers sont dans son dossier "))) << files.toStdString();
    }
}

} // namespace
} // namespace tarlo
