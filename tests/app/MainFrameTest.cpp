// The program around the view, on Qt's offscreen platform: start-up, the window, the menu and
// its command numbers, the accelerators, the about box, quitting, and a "die" from the bus.
// CTarloApp's command line and bus report are tested in TarloAppTest.cpp.
#include "app/MainFrame.h"
#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/TarloApp.h"

#include "../view/ViewTestSupport.h"
#include "view/FailureText.h"

#include <QFontMetrics>

#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>

namespace tarlo {
namespace {

using namespace tarlo::test;

// The cast is unchecked: the application object of the test executable has to be a CTarloApp,
// created before the first test runs.
CTarloApp* App() { return static_cast<CTarloApp*>(QCoreApplication::instance()); }

// Starts the one application object before each test and shuts it down after it, in a directory
// and on a bus of the test's own. A test that restarts the application itself has to leave it
// started, since TearDown shuts it down once more.
class MainFrameTest : public ::testing::Test {
protected:
    // The members are already constructed here, so IVYBUS names the test's bus before InitInstance
    // reads it.
    void SetUp() override
    {
        // Settings would go below XDG_CONFIG_HOME: the test's own directory, to see that none do.
        qputenv("XDG_CONFIG_HOME", m_dir.File("config").toUtf8());
        // A failed ASSERT in SetUp skips the test body, so no test runs with a null frame;
        // TearDown is still called.
        ASSERT_TRUE(App()->InitInstance());
        m_frame = App()->MainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_frame->activateWindow();
        // Qt gives window shortcuts only to the active window, so without this wait the key
        // presses of the accelerator test could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    // Runs before the members are destroyed, so the application shuts down while its directory and
    // its bus address still exist.
    void TearDown() override { App()->ExitInstance(); }
    CTarloView* View() const { return m_frame->View(); }
    // Names of files and directories alike, without hidden ones. Settings written below
    // XDG_CONFIG_HOME would show up as an entry "config".
    QStringList FilesHere() const { return QDir(m_dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    CWorkingDirectory m_dir;
    // Has to stay above m_ivybus, whose initialiser takes the text of this string: members are
    // initialised in the order of declaration.
    std::string m_bus = FreeBusAddress();
    CEnvironmentVariable m_ivybus{"IVYBUS", m_bus.c_str()}; // the bus of the test's own
    // Belongs to the application. After another InitInstance it must be fetched again, since
    // View() goes through it.
    CMainFrame* m_frame = nullptr;
};

// A test.dat that cannot be read at start-up is said in a box; with --home's offer taken, a first
// network replaces it and is loaded.
TEST(MainFrameStartUp, AnUnreadableWeightsFileIsSaidAndAFirstNetworkOffered)
{
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "with the offer" : "without it");
        CWorkingDirectory dir;
        WriteBytes(dir.File("test.dat"), QByteArray(8000, '\x01'));
        const std::string bus = FreeBusAddress();
        CMainFrame frame(bus);
        bool trained = false;
        std::vector<float> first; // the weights the offer saves
        if (offered) {
            frame.SetFirstNetworkOffer([&](QString*) {
                QFile::rename(dir.File("test.dat"), dir.File("test.dat.damaged"));
                const CGestureNetwork network;
                first = network.Perceptron().Weights();
                trained = network.Perceptron().Save(kWeightsFileName);
                return trained;
            });
        }
        QString text;
        QTimer answer; // answers the box: Yes when it offers, else its only button
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            text = box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes != nullptr ? yes : box->buttons().first())->click();
        });
        answer.start(20);
        ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }));
        EXPECT_TRUE(text.startsWith(QStringLiteral("Impossible de charger le réseau depuis ") +
                                    QString::fromStdString(dir.CanonicalFile("test.dat"))))
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("premier réseau")), offered) << text.toStdString();
        EXPECT_EQ(trained, offered);
        if (offered) {
            EXPECT_TRUE(QFile::exists(dir.File("test.dat.damaged")));
            ASSERT_TRUE(WaitFor([&] { return frame.View()->Network().Perceptron().Weights() == first; }))
                << "loaded at once";
        }
    }
}

TEST_F(MainFrameTest, StartsWithOneWindowAtItsPlaceAndTitle)
{
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tarlo"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.1"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Local AppWizard-Generated Applications"));
    EXPECT_TRUE(m_frame->isVisible());
    // The outer rectangle, frame included: x runs from 100 to 349 and y from 100 to 499.
    EXPECT_EQ(m_frame->frameGeometry(), QRect(100, 100, 250, 400));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));
    EXPECT_EQ(m_frame->centralWidget(), View());
    EXPECT_TRUE(m_frame->findChildren<QToolBar*>().isEmpty()) << "no toolbar";
    // Looked for among the children, because QMainWindow::statusBar() creates a bar when there is
    // none.
    EXPECT_TRUE(m_frame->findChildren<QStatusBar*>().isEmpty()) << "no status bar";
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(App()->Bus(), m_bus) << "IVYBUS names the bus when -b is absent";
    // The peer joins after the window is up, so the ready message has to reach an agent that
    // arrives late.
    CBusPeer peer(m_bus);
    EXPECT_TRUE(peer.WaitForMessage("Tarlo Ready")) << "the view joined it";
}

// The guided teaching's check names a stroke as the window does: a stroke of another gesture of
// the network is named, one of the gesture asked for or of a gesture the network has no output
// for is not questioned.
TEST_F(MainFrameTest, TheGuidedTeachingsCheckNamesTheStrokeAsTheWindowDoes)
{
    ASSERT_TRUE(SaveMenuTrainedWeights("test.dat"));
    View()->OnLoadNetwork();
    const std::vector<CPoint> points = TemplateStroke(1, CPoint{100, 100});
    const CStrokesView down{points, {}};
    EXPECT_EQ(m_frame->LooksLikeAnother("up", down), "down");
    EXPECT_EQ(m_frame->LooksLikeAnother("circle", down), "down");
    EXPECT_EQ(m_frame->LooksLikeAnother("down", down), "");
    EXPECT_EQ(m_frame->LooksLikeAnother("copier", down), "") << "no output of the network: nothing to compare";
    View()->SetMinScore(1.0f);
    EXPECT_EQ(m_frame->LooksLikeAnother("up", down), "") << "a stroke the window would leave unnamed";
}

// The command numbers are fixed: the program's own from 32771, the standard ones as usual.
static_assert(ID_NETWORK_CREATE == 32771 && ID_NETWORK_TRAIN == 32772 && ID_NETWORK_SAVE == 32773 &&
              ID_NETWORK_LOAD == 32774 && ID_GESTURE_GALLERY == 32775);
// Checked at compile time: a changed number breaks the build. The standard numbers have gaps, such
// as 57602 and 57636, so they cannot be made by counting up.
static_assert(ID_FILE_NEW == 57600 && ID_FILE_OPEN == 57601 && ID_FILE_SAVE == 57603);
static_assert(ID_EDIT_COPY == 57634 && ID_EDIT_CUT == 57635 && ID_EDIT_PASTE == 57637 && ID_EDIT_UNDO == 57643);
static_assert(ID_APP_ABOUT == 57664 && ID_APP_EXIT == 57665 && ID_NEXT_PANE == 57680 && ID_PREV_PANE == 57681);

TEST_F(MainFrameTest, TheMenuHasItsTextsOrderAndCommandNumbers)
{
    const QList<QAction*> bar = m_frame->menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("Ac&tions"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&?"));

    const struct {
        const char* text; // "" for the separator
        int id;
    } actions[] = {
        {"&Créer un réseau", ID_NETWORK_CREATE},
        {"&Apprendre du réseau", ID_NETWORK_TRAIN},
        {"&Sauvegarder le réseau", ID_NETWORK_SAVE},
        {"C&harger un  réseau", ID_NETWORK_LOAD},
        {"&Gestes…", ID_GESTURE_GALLERY},
        {"", 0},
        {"&Quitter", ID_APP_EXIT},
    };
    const QList<QAction*> items = bar[0]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(actions)));
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        SCOPED_TRACE(actions[i].text);
        EXPECT_EQ(items[i]->isSeparator(), actions[i].id == 0);
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(actions[i].text));
        if (actions[i].id != 0) {
            EXPECT_EQ(items[i]->data().toInt(), actions[i].id);
        }
    }

    const QList<QAction*> help = bar[1]->menu()->actions();
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help[0]->text(), QStringLiteral("&A propos de Tarlo..."));
    EXPECT_EQ(help[0]->data().toInt(), 57664);
}

// Each key reaches its command and nothing visible follows: no dialog, no file, the same
// network, bus agent, picture and title.
TEST_F(MainFrameTest, TheAcceleratorsChangeNothing)
{
    TrainAndSaveWeights();
    View()->OnLoadNetwork();
    DrawStroke(View(), TemplateStroke(24, QPoint(125, 180)));
    const QImage picture = View()->Image();
    const std::vector<float> weights = View()->Network().Perceptron().Weights();
    const CGestureNetwork* network = &View()->Network();
    const CBusAgent* agent = &View()->Agent();
    const QStringList files = FilesHere();

    std::vector<int> triggered;
    for (QAction* action : m_frame->actions())
        QObject::connect(action, &QAction::triggered,
                         [&triggered, action] { triggered.push_back(action->data().toInt()); });

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int id;
    } keys[] = {
        {Qt::Key_N, Qt::ControlModifier, ID_FILE_NEW},      {Qt::Key_O, Qt::ControlModifier, ID_FILE_OPEN},
        {Qt::Key_S, Qt::ControlModifier, ID_FILE_SAVE},     {Qt::Key_Z, Qt::ControlModifier, ID_EDIT_UNDO},
        {Qt::Key_X, Qt::ControlModifier, ID_EDIT_CUT},      {Qt::Key_C, Qt::ControlModifier, ID_EDIT_COPY},
        {Qt::Key_V, Qt::ControlModifier, ID_EDIT_PASTE},    {Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO},
        {Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT},   {Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY},
        {Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE}, {Qt::Key_F6, Qt::NoModifier, ID_NEXT_PANE},
        {Qt::Key_F6, Qt::ShiftModifier, ID_PREV_PANE},
    };
    CModalCloser watcher;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.id);
        triggered.clear();
        QTest::keyClick(m_frame, k.key, k.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(triggered, std::vector<int>{k.id}) << "the key reaches its command";
    }
    EXPECT_TRUE(watcher.Titles().empty()) << "no dialog opened";
    EXPECT_EQ(FilesHere(), files) << "nothing written";
    EXPECT_EQ(&View()->Network(), network);
    EXPECT_EQ(View()->Network().Perceptron().Weights(), weights);
    EXPECT_EQ(&View()->Agent(), agent);
    EXPECT_TRUE(View()->Image() == picture) << "nothing drawn or erased";
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));
    EXPECT_TRUE(m_frame->isVisible());
}

TEST_F(MainFrameTest, TheAboutBoxIsModalAndCloses)
{
    const std::vector<float> weights = View()->Network().Perceptron().Weights();
    struct {
        bool seen = false;
        QString title, version, notice;
        bool modal = false, okDefault = false, icon = false;
        Qt::WindowFlags flags;
        QSize size, minimum, maximum;
    } about;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        about.seen = true;
        about.title = dialog->windowTitle();
        about.modal = dialog->isModal();
        about.flags = dialog->windowFlags();
        about.size = dialog->size();
        about.minimum = dialog->minimumSize();
        about.maximum = dialog->maximumSize();
        about.version = dialog->findChild<QLabel*>(QStringLiteral("version"))->text();
        about.notice = dialog->findChild<QLabel*>(QStringLiteral("notice"))->text();
        about.icon = !dialog->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
        about.okDefault = ok->isDefault() && ok->text() == QStringLiteral("OK");
        QTest::keyClick(dialog, Qt::Key_Return); // the default button
    });
    CModalCloser safety; // closes the box if the check above could not
    m_frame->Action(ID_APP_ABOUT)->trigger();
    ASSERT_TRUE(about.seen) << "the about box was not the active modal window";
    EXPECT_TRUE(safety.Titles().empty()) << "Return on the default button closed it";
    EXPECT_EQ(about.title, QStringLiteral("A propos de Tarlo"));
    EXPECT_TRUE(about.modal);
    // A plain dialog: caption, system menu and close box; no minimise or maximise, one size.
    EXPECT_EQ(about.flags & Qt::WindowType_Mask, Qt::Dialog);
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(about.flags.testFlag(hint)) << hint;
    for (const Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                      Qt::WindowContextHelpButtonHint, Qt::WindowFullscreenButtonHint})
        EXPECT_FALSE(about.flags.testFlag(hint)) << hint;
    EXPECT_TRUE(about.flags.testFlag(Qt::CustomizeWindowHint)) << "only the buttons asked for";
    EXPECT_EQ(about.minimum, about.size);
    EXPECT_EQ(about.maximum, about.size);
    EXPECT_EQ(about.version, QStringLiteral("Tarlo v. 1.1"));
    EXPECT_FALSE(about.notice.isEmpty());
    EXPECT_FALSE(about.notice.contains(QLatin1Char('\n')));
    EXPECT_TRUE(about.icon);
    EXPECT_TRUE(about.okDefault);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(View()->Network().Perceptron().Weights(), weights);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));
}

TEST_F(MainFrameTest, TrainingFromTheMenuChangesTheWeightsAndDrawsTheCurve)
{
    const std::vector<float> before = View()->Network().Perceptron().Weights();
    ASSERT_TRUE(AllWhite(View()->Image()));
    m_frame->Action(ID_NETWORK_TRAIN)->trigger();
    EXPECT_NE(View()->Network().Perceptron().Weights(), before);
    const QImage& image = View()->Image();
    EXPECT_GT(CountNonWhite(image, 0, 0, image.width(), image.height()), 1000) << "the learning curve";
    EXPECT_EQ(image.pixel(0, image.height() - 1), qRgb(0, 0, 0)) << "its first column stands at x = 0";
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Reconnaisseur de Geste"));

    // Then save, create and load from the menu: the trained weights come back from the file.
    const std::vector<float> trained = View()->Network().Perceptron().Weights();
    m_frame->Action(ID_NETWORK_SAVE)->trigger();
    m_frame->Action(ID_NETWORK_CREATE)->trigger();
    EXPECT_NE(View()->Network().Perceptron().Weights(), trained);
    CModalCloser closer;
    m_frame->Action(ID_NETWORK_LOAD)->trigger();
    EXPECT_EQ(View()->Network().Perceptron().Weights(), trained);
    EXPECT_TRUE(closer.Titles().empty()) << "no failure shown";
}

// gestures.txt naming another set than the loaded network's is told at the name's place, in as
// many lines as the narrow window needs, none running off its edge; the same set (no file: the
// built-ins) says nothing.
TEST_F(MainFrameTest, AnotherGestureSetThanTheNetworksIsToldWithinTheWindow)
{
    const QImage& image = View()->Image();
    View()->ReloadGestureSet();
    EXPECT_TRUE(AllWhite(image)) << "no gestures.txt: the network's own set";
    QFile file(m_dir.File("gestures.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("circle\ncopy\n");
    file.close();
    View()->ReloadGestureSet();
    EXPECT_TRUE(View()->SetDiffers());
    EXPECT_EQ(View()->ShownText(), SetDiffersText());
    const int lineHeight = QFontMetrics(View()->font()).lineSpacing();
    EXPECT_GT(CountNonWhite(image, 20, 20, image.width(), 20 + lineHeight), 20) << "the first line";
    EXPECT_GT(CountNonWhite(image, 20, 20 + lineHeight, image.width(), 20 + 2 * lineHeight), 20)
        << "the text goes on below, as it is longer than the window is wide";
    EXPECT_EQ(CountNonWhite(image, View()->width() - 20, 0, image.width(), image.height()), 0)
        << "nothing beyond the margin at the right edge";
}

// A load or save that fails from the menu shows one box, in French, naming the file by its
// full path and saying why; the network and the file stay as they were.
TEST_F(MainFrameTest, AFailedLoadOrSaveShowsOneFrenchBox)
{
    TrainAndSaveWeights();
    View()->OnLoadNetwork();
    const std::vector<float> weights = View()->Network().Perceptron().Weights();
    const std::string file = m_dir.CanonicalFile("test.dat");
    const struct {
        const char* why;
        std::function<void()> spoil;
        int command;
        const char* reason;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    } cases[] = {
        {"no file", [&] { QFile::remove(m_dir.File("test.dat")); }, ID_NETWORK_LOAD, "le fichier n'existe pas"},
        {"a short file", [&] { WriteBytes(m_dir.File("test.dat"), QByteArray(8051, '\x01')); }, ID_NETWORK_LOAD,
         "il ne fait que 8051 octets sur les 8052 attendus"},
        {"a file size limit below the file's", [] {}, ID_NETWORK_SAVE, "l'écriture du fichier a échoué", 1000},
        {"a directory named test.dat",
         [&] {
             QFile::remove(m_dir.File("test.dat"));
             ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("test.dat")));
         },
         ID_NETWORK_LOAD, "c'est un dossier, pas un fichier"},
        {"a directory in the way of a save", [] {}, ID_NETWORK_SAVE, "c'est un dossier, pas un fichier"},
        {"a loop of symbolic links",
         [&] {
             QDir(m_dir.Path()).rmdir(QStringLiteral("test.dat"));
             ASSERT_TRUE(QFile::link(QStringLiteral("test.dat"), m_dir.File("test.dat")));
         },
         ID_NETWORK_LOAD, "son chemin passe par trop de liens symboliques (une boucle ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        c.spoil();
        CModalCloser closer; // runs inside the box's own loop
        {
            CFileSizeLimit limit(c.fileSizeLimit);
            m_frame->Action(c.command)->trigger();
        }
        ASSERT_EQ(closer.Texts().size(), 1u) << "one message box";
        const std::string prefix = c.command == ID_NETWORK_LOAD ? "Impossible de charger le réseau depuis "
                                                                : "Impossible d'enregistrer le réseau dans ";
        EXPECT_EQ(closer.Texts()[0].toStdString(), prefix + file + " : " + c.reason);
        EXPECT_EQ(closer.Titles()[0], QStringLiteral("Tarlo"));
        EXPECT_EQ(View()->Network().Perceptron().Weights(), weights);
    }
}

// Weights holding a NaN or an infinity load (the file is valid) but cannot name strokes: the
// window says so once at start-up and once per load from the menu, and never per stroke.
TEST_F(MainFrameTest, NonFiniteWeightsAreToldOncePerLoad)
{
    TrainAndSaveWeights();
    QByteArray bytes = ReadBytes(m_dir.File("test.dat"));
    const char nan[4] = {0x00, 0x00, static_cast<char>(0xc0), 0x7f};
    bytes.replace(4 * 100, 4, nan, 4);
    WriteBytes(m_dir.File("test.dat"), bytes);
    const QString expected = QString::fromStdString(m_dir.CanonicalFile("test.dat")) + " contient des poids non finis";

    App()->ExitInstance();
    CModalCloser closer;
    ASSERT_TRUE(App()->InitInstance());
    m_frame = App()->MainFrame();
    ASSERT_TRUE(WaitFor([&] { return !closer.Texts().empty(); })) << "no warning at start-up";
    EXPECT_EQ(closer.Texts(), std::vector<QString>{expected});
    EXPECT_TRUE(std::isnan(View()->Network().Perceptron().Weights()[100])) << "the file is loaded as it is";

    DrawStroke(View(), TemplateStroke(1, QPoint(125, 180)));
    DrawStroke(View(), TemplateStroke(4, QPoint(125, 180)));
    m_frame->Action(ID_NETWORK_LOAD)->trigger();
    EXPECT_EQ(closer.Texts(), (std::vector<QString>{expected, expected})) << "strokes warn of nothing";
    EXPECT_EQ(closer.Titles().back(), QStringLiteral("Tarlo"));

    TrainAndSaveWeights(); // finite again: loading says nothing
    m_frame->Action(ID_NETWORK_LOAD)->trigger();
    EXPECT_EQ(closer.Texts().size(), 2u);
}

TEST_F(MainFrameTest, QuittingClosesWithoutAskingAndStoresNothing)
{
    // Leaves the network with trained weights that were never saved, the state in which a program
    // might ask before closing.
    View()->OnTrainNetwork(); // whatever happened, nothing is saved and nothing is asked
    DrawStroke(View(), TemplateStroke(10, QPoint(125, 180)));
    CModalCloser watcher;
    m_frame->Action(ID_APP_EXIT)->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_TRUE(watcher.Titles().empty()) << "closing asks nothing";
    EXPECT_EQ(FilesHere(), QStringList{}) << "no weights file, no settings";
}

// A peer on the bus sends Die (a raw connection speaking the wire protocol): the window closes.
TEST_F(MainFrameTest, ADieFromTheBusClosesTheWindow)
{
    QTcpSocket killer;
    // Connects straight to the agent's own TCP port, without announcing itself on the bus first.
    killer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(View()->Agent().m_ivy->GetTcpPort()));
    ASSERT_TRUE(killer.waitForConnected(5000));
    // Three messages of the Ivy protocol, each a type, a number, the byte 2, a text and a line
    // end: 6 opens the subscriptions and gives the peer's name, 5 ends them, 8 is Die. A hex
    // escape takes in all hex digits that follow, so a name beginning with A to F would be
    // swallowed by \x02; the K ends it.
    killer.write("6 0\x02Killer\n5 0\x02\n8 0\x02\n");
    ASSERT_TRUE(WaitFor([&] { return !m_frame->isVisible(); })) << "the window is still open";
    EXPECT_FALSE(View()->Agent().m_ivy->IsRunning()) << "the agent left the bus";
}

} // namespace
} // namespace tarlo
