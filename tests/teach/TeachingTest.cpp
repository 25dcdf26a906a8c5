// Teaching from the window: a right click on the view opens the context menu of gesture names,
// driven here by the keyboard as a user would once it is open; choosing a name appends the last
// stroke as stored to examples.txt, forgetting removes it, and a failed change is reported; a new
// gesture named in the menu's dialog is taught, trained and announced under its own name.
#include "teach/Teaching.h"

#include "tests/support/WindowScript.h"
#include "tests/view/ViewTestSupport.h"
#include "training/ExamplesFile.h"
#include "view/TarloView.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace tarlo {
namespace {

using namespace tarlo::test;

// What a menu showed when it opened.
struct CEntriesSeen {
    std::vector<std::string> texts; // "" for the separator
    std::vector<bool> enabled;
    std::vector<bool> pictured; // the entry has an icon
    int checked = -1;
};
// The menu's own entries, and those of its submenu "Autres gestes" (the whole set).
struct CMenuSeen : CEntriesSeen {
    CEntriesSeen names;
};

void Record(const QMenu& menu, CEntriesSeen& seen)
{
    for (QAction* action : menu.actions()) {
        seen.texts.push_back(action->isSeparator() ? "" : action->text().toStdString());
        seen.enabled.push_back(action->isEnabled());
        seen.pictured.push_back(!action->icon().isNull());
        if (action->isChecked())
            seen.checked = static_cast<int>(seen.texts.size()) - 1;
    }
}

class Teaching : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view = std::make_unique<CTarloView>(m_bus.c_str());
        m_view->resize(250, 400);
        m_teaching = new CTeaching(m_view.get());
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->windowHandle() && m_view->windowHandle()->isExposed(); }));
        QObject::connect(m_view.get(), &CTarloView::gestureRecognized,
                         [this](const QString& name) { m_events.push_back("named " + name.toStdString()); });
        QObject::connect(m_view.get(), &CTarloView::gestureUnknown, [this] { m_events.push_back("unknown"); });
        QObject::connect(m_teaching, &CTeaching::examplesChanged,
                         [this](const QString& text) { m_events.push_back("shown " + text.toStdString()); });
        QObject::connect(m_teaching, &CTeaching::commandFailed,
                         [this](const CCommandFailure& failure) { m_failures.push_back(failure); });
    }

    // A right click at p; once the menu is open, what it shows is recorded and keys are typed
    // into it (Qt names: "Down", "Return", "Escape"). Returns when the menu has closed.
    CMenuSeen RightClickAndType(QPoint p, const std::vector<Qt::Key>& keys)
    {
        CMenuSeen seen;
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || opened)
                return;
            opened = true;
            Record(*menu, seen);
            for (QAction* action : menu->actions())
                if (action->menu() != nullptr)
                    Record(*action->menu(), seen.names);
            // Each key to the menu open at that moment: Right opens the submenu.
            for (Qt::Key key : keys)
                QTest::keyClick(QApplication::activePopupWidget(), key);
        });
        poll.start();
        // Through the window, as the window system delivers it: the press opens the menu.
        QTest::mouseClick(m_view->windowHandle(), Qt::RightButton, Qt::NoModifier, p);
        EXPECT_TRUE(opened) << "no menu opened";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open";
        return seen;
    }
    // Down to "Autres gestes" (below the heading and the 5 guesses), Right into it, Down to the
    // gesture of index `gesture` of the set, Return.
    static std::vector<Qt::Key> OtherGesture(int gesture)
    {
        std::vector<Qt::Key> keys(6, Qt::Key_Down);
        keys.push_back(Qt::Key_Right);
        keys.insert(keys.end(), static_cast<std::size_t>(gesture), Qt::Key_Down);
        keys.push_back(Qt::Key_Return);
        return keys;
    }
    static QByteArray Examples() { return ReadBytes(QStringLiteral("examples.txt")); }

    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::unique_ptr<CTarloView> m_view;
    CTeaching* m_teaching = nullptr; // the view's child, as in the main window
    std::vector<std::string> m_events;
    std::vector<CCommandFailure> m_failures;
};

// The points the view stores for a drawn stroke: every new position, in order.
std::string StoredLine(const char* name, const std::vector<QPoint>& drawn)
{
    CPointArray points;
    for (const QPoint& p : drawn) {
        if (points.empty() || !(points.back() == CPoint{p.x(), p.y()}))
            points.push_back(CPoint{p.x(), p.y()});
    }
    return ExampleLine(std::string_view(name), points);
}

TEST_F(Teaching, TheContextMenuTeachesTheLastStrokeAndForgetsIt)
{
    // Without a stroke there are no guesses, and the names are greyed out; Escape closes the menu,
    // nothing is written.
    CMenuSeen seen = RightClickAndType(QPoint(120, 200), {Qt::Key_Escape});
    EXPECT_EQ(seen.texts,
              (std::vector<std::string>{"&Autres gestes", "", "&Nouveau geste…", "&Oublier le dernier exemple"}));
    ASSERT_EQ(seen.names.texts.size(), static_cast<std::size_t>(kClassCount));
    for (int c = 0; c < kClassCount; ++c) {
        EXPECT_EQ(seen.names.texts[static_cast<std::size_t>(c)], GestureNames[c]) << "class order";
        EXPECT_FALSE(seen.names.enabled[static_cast<std::size_t>(c)]);
        EXPECT_TRUE(seen.names.pictured[static_cast<std::size_t>(c)]) << "its template's picture";
    }
    EXPECT_FALSE(seen.enabled[2]) << "no stroke to teach";
    EXPECT_FALSE(seen.pictured[2]);
    EXPECT_FALSE(seen.enabled[3]) << "no example to forget";
    EXPECT_EQ(seen.names.checked, -1);
    EXPECT_FALSE(QFile::exists(QStringLiteral("examples.txt")));

    // After a stroke: the heading, the network's 5 best guesses with their pictures and confidence,
    // the first the name the stroke got, checked there and in the whole set. Choosing "N" (class
    // 26) from the set appends the stroke as stored, not its 17 resampled points.
    TrainAndSaveWeights();
    m_view->OnLoadNetwork();
    const std::vector<QPoint> stroke = TemplateStroke(24, QPoint(125, 220));
    DrawStroke(m_view.get(), stroke);
    ASSERT_EQ(m_events.back(), "named circle");
    seen = RightClickAndType(QPoint(120, 200), OtherGesture(26));
    ASSERT_EQ(seen.texts.size(), 10u);
    EXPECT_EQ(seen.texts[0], "Ce trait était :");
    EXPECT_FALSE(seen.enabled[0]) << "a heading, not an entry";
    EXPECT_EQ(seen.texts[1].substr(0, seen.texts[1].find('\t')), "circle");
    for (std::size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(seen.texts[i]);
        EXPECT_TRUE(seen.enabled[i]);
        EXPECT_TRUE(seen.pictured[i]);
        ASSERT_NE(seen.texts[i].find('\t'), std::string::npos) << "the confidence after a tab";
        EXPECT_EQ(seen.texts[i].back(), '%');
        if (i > 1) {
            EXPECT_LE(std::stoi(seen.texts[i].substr(seen.texts[i].find('\t') + 1)),
                      std::stoi(seen.texts[i - 1].substr(seen.texts[i - 1].find('\t') + 1)))
                << "the most confident first";
        }
    }
    EXPECT_EQ(seen.texts[6], "&Autres gestes");
    EXPECT_EQ(seen.checked, 1) << "the name the stroke got";
    EXPECT_EQ(seen.names.checked, 24);
    EXPECT_TRUE(seen.names.enabled[0]);
    EXPECT_EQ(Examples().toStdString(), StoredLine("N", stroke));
    EXPECT_EQ(m_events.back(), "shown N (1 exemple)");
    RightClickAndType(QPoint(120, 200), OtherGesture(26));
    EXPECT_EQ(m_events.back(), "shown N (2 exemples)");
    EXPECT_EQ(Examples().toStdString(), StoredLine("N", stroke) + StoredLine("N", stroke));

    // Up from no selection reaches the last item: forget, which takes the last line only.
    seen = RightClickAndType(QPoint(120, 200), {Qt::Key_Up, Qt::Key_Return});
    EXPECT_TRUE(seen.enabled[8]);
    EXPECT_TRUE(seen.enabled[9]);
    EXPECT_EQ(seen.names.checked, 26) << "the name just taught";
    EXPECT_EQ(Examples().toStdString(), StoredLine("N", stroke));
    EXPECT_EQ(m_events.back(), "shown N (1 exemple)");
    // French counts none in the singular too.
    RightClickAndType(QPoint(120, 200), {Qt::Key_Up, Qt::Key_Return});
    EXPECT_EQ(Examples().toStdString(), "");
    EXPECT_EQ(m_events.back(), "shown N (0 exemple)");
    EXPECT_TRUE(m_failures.empty());
}

// The last gesture had several strokes: the heading says "gesture", not "stroke".
TEST_F(Teaching, AGestureOfSeveralStrokesIsHeadedAsAGesture)
{
    TrainAndSaveWeights();
    m_view->OnLoadNetwork();
    m_view->SetStrokeTimeout(60000);
    DrawStroke(m_view.get(), TemplateStroke(0, QPoint(125, 220)));
    DrawStroke(m_view.get(), TemplateStroke(1, QPoint(125, 220)));
    const CMenuSeen seen = RightClickAndType(QPoint(120, 200), {Qt::Key_Escape}); // ends the gesture
    ASSERT_EQ(m_view->LastGesture().Count(), 2u);
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_EQ(seen.texts[0], "Ce geste était :");
}

// A teaching write that fails says so and leaves the examples as they were.
TEST_F(Teaching, AFailedTeachingWriteIsReportedAndLosesNothing)
{
    WriteBytes(QStringLiteral("examples.txt"), "circle\t0,0 10,10 20,0\n");
    DrawStroke(m_view.get(), TemplateStroke(1, QPoint(125, 220), 40.0, 8));
    {
        const CFileSizeLimit limit(30);
        m_teaching->Teach(10);
    }
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].command, CCommandFailure::ECommand::Teach);
    EXPECT_EQ(m_failures[0].path, m_dir.CanonicalFile("examples.txt"));
    EXPECT_EQ(m_failures[0].examples.file.systemError, EFBIG);
    EXPECT_EQ(Examples(), QByteArray("circle\t0,0 10,10 20,0\n"));
}

// "Nouveau geste…": a refused name keeps the dialog open, a good one joins gestures.txt (created
// with the 29 built-ins first) and the stroke is taught under it; it has its picture in the menu,
// and after training the same stroke is named and announced by it.
TEST_F(Teaching, ANewGestureIsTaughtFromTheMenuAndAnnouncedUnderItsOwnName)
{
    CBusPeer peer(m_bus);
    ASSERT_TRUE(peer.WaitForMessage("Tarlo Ready"));
    // A five-pointed star, drawn in one stroke: no template is like it.
    const std::vector<QPoint> star{{125, 150}, {150, 230}, {85, 180}, {165, 180}, {100, 230}, {125, 150}};
    std::vector<QPoint> stroke;
    for (std::size_t i = 0; i + 1 < star.size(); ++i)
        for (int k = 0; k < 8; ++k)
            stroke.push_back(star[i] + (star[i + 1] - star[i]) * k / 8);
    stroke.push_back(star.back());
    DrawStroke(m_view.get(), stroke);

    CWindowScript script;
    script.Then(CWindowScript::TypeLine("tarlo::CNewGestureDlg", "name", QStringLiteral("Circle")))
        .Then(CWindowScript::TypeLine("tarlo::CNewGestureDlg", "name", QStringLiteral("étoile")));
    // Up from no selection skips "Oublier", greyed out without an example, to "Nouveau geste…".
    RightClickAndType(QPoint(120, 200), {Qt::Key_Up, Qt::Key_Return});
    EXPECT_TRUE(script.Done());
    std::string set;
    for (int c = 0; c < kClassCount; ++c)
        set += std::string(GestureNames[c]) + "\n";
    EXPECT_EQ(ReadBytes(QStringLiteral("gestures.txt")).toStdString(), set + "étoile\n");
    EXPECT_EQ(Examples().toStdString(), StoredLine("étoile", stroke));
    EXPECT_EQ(m_events.back(), "shown étoile (1 exemple)");
    ASSERT_EQ(m_view->FileSet().Count(), static_cast<std::size_t>(kClassCount + 1));

    const CMenuSeen seen = RightClickAndType(QPoint(120, 200), {Qt::Key_Escape});
    ASSERT_EQ(seen.names.texts.size(), static_cast<std::size_t>(kClassCount + 1));
    EXPECT_EQ(seen.names.texts[kClassCount], "étoile");
    EXPECT_TRUE(seen.names.pictured[kClassCount]) << "its first taught stroke";

    m_view->OnTrainNetwork();
    EXPECT_EQ(m_view->NetworkSet().Name(kClassCount), "étoile");
    DrawStroke(m_view.get(), stroke);
    EXPECT_EQ(m_events.back(), "named étoile");
    EXPECT_TRUE(peer.WaitForMessage("Tarlo Gesture=étoile"));
    EXPECT_TRUE(m_failures.empty());
}

// The count after teaching is of the examples training takes: a line of the name whose points
// do not read is no example, and the window says it is there, since training refuses the file.
TEST_F(Teaching, TheCountLeavesOutUnreadableLinesAndSaysSo)
{
    WriteBytes(QStringLiteral("examples.txt"), "circle\t0,0 10,10 20,0\ncircle\t0,0 10,x\nup\tnope\n");
    DrawStroke(m_view.get(), TemplateStroke(24, QPoint(125, 220)));
    m_teaching->Teach(24);
    ASSERT_TRUE(m_failures.empty());
    EXPECT_EQ(m_events.back(), "shown circle (2 exemples, 1 ligne illisible)");
    m_teaching->Teach(0);
    EXPECT_EQ(m_events.back(), "shown up (1 exemple, 1 ligne illisible)");
    WriteBytes(QStringLiteral("examples.txt"), "up\tnope\nup\t1,1\nup\t0,0 0,9\n");
    m_teaching->ForgetLastExample();
    EXPECT_EQ(m_events.back(), "shown up (0 exemple, 2 lignes illisibles)");
}

// A stroke left unnamed checks no name in the menu, but may still be taught.
TEST_F(Teaching, AnUnnamedStrokeChecksNoNameButMayBeTaught)
{
    TrainAndSaveWeights();
    m_view->OnLoadNetwork();
    m_view->SetMinScore(1.0f);
    DrawStroke(m_view.get(), TemplateStroke(21, QPoint(125, 220)));
    ASSERT_EQ(m_events.back(), "unknown");
    const CMenuSeen seen = RightClickAndType(QPoint(120, 200), {Qt::Key_Escape});
    EXPECT_EQ(seen.checked, -1);
    EXPECT_EQ(seen.names.checked, -1);
    EXPECT_TRUE(seen.names.enabled[21]);
}

} // namespace
} // namespace tarlo
