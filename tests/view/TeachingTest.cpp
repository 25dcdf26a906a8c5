// The view's side of teaching: a right click asks the window for its teaching menu, except while a
// stroke is drawn; training takes examples.txt; --min-score leaves a doubtful stroke unnamed and
// unannounced.
#include "view/TarloView.h"

#include "TarloViewTestPeer.h"
#include "ViewTestSupport.h"
#include "net/RandomSource.h"
#include "tests/net/TestSupport.h"
#include "training/ExamplesFile.h"

#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace tarlo {
namespace {

using namespace tarlo::test;

class TeachingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view = std::make_unique<CTarloView>(m_bus.c_str());
        m_view->resize(250, 400);
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->windowHandle() && m_view->windowHandle()->isExposed(); }));
        QObject::connect(m_view.get(), &CTarloView::gestureRecognized,
                         [this](const QString& name) { m_events.push_back("named " + name.toStdString()); });
        QObject::connect(m_view.get(), &CTarloView::gestureUnknown, [this] { m_events.push_back("unknown"); });
        QObject::connect(m_view.get(), &CTarloView::commandFailed,
                         [this](const CCommandFailure& failure) { m_failures.push_back(failure); });
    }

    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::unique_ptr<CTarloView> m_view;
    std::vector<std::string> m_events;
    std::vector<CCommandFailure> m_failures;
};

// A right click asks the window for its teaching menu at the click's place on the screen; while a
// stroke is drawn the left button keeps the mouse and nothing is asked.
TEST_F(TeachingTest, ARightClickAsksTheWindowForItsMenu)
{
    std::vector<QPoint> asked;
    QObject::connect(m_view.get(), &CTarloView::teachingMenuRequested,
                     [&](const QPoint& globalPosition) { asked.push_back(globalPosition); });
    QTest::mouseClick(m_view->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(120, 200));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], m_view->mapToGlobal(QPoint(120, 200)));

    Press(m_view.get(), QPoint(50, 50));
    Move(m_view.get(), QPoint(60, 90));
    QTest::mouseClick(m_view->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(120, 200));
    Release(m_view.get(), QPoint(60, 90));
    EXPECT_EQ(asked.size(), 1u) << "asked during a stroke";
}

// The keyboard opens the menu too, with the view in focus: the Menu key and Shift+F10, at the
// view's centre before any stroke and at the last stroke's end after one (inside the view).
TEST_F(TeachingTest, TheMenuKeyAndShiftF10AskForTheMenuWhereTheStrokeEnded)
{
    std::vector<QPoint> asked;
    QObject::connect(m_view.get(), &CTarloView::teachingMenuRequested,
                     [&](const QPoint& globalPosition) { asked.push_back(globalPosition); });
    EXPECT_EQ(m_view->focusPolicy(), Qt::StrongFocus);
    m_view->setFocus();
    ASSERT_TRUE(WaitFor([&] { return m_view->hasFocus(); }));
    QTest::keyClick(m_view.get(), Qt::Key_Menu);
    ASSERT_EQ(asked.size(), 1u) << "the Menu key";
    EXPECT_EQ(asked[0], m_view->mapToGlobal(m_view->rect().center()));

    DrawStroke(m_view.get(), {QPoint(40, 60), QPoint(80, 100), QPoint(130, 170)});
    QTest::keyClick(m_view.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(asked.size(), 2u) << "Shift+F10";
    EXPECT_EQ(asked[1], m_view->mapToGlobal(QPoint(130, 170)));
    QTest::keyClick(m_view.get(), Qt::Key_F10);
    EXPECT_EQ(asked.size(), 2u) << "F10 alone is not the menu";

    DrawStroke(m_view.get(), {QPoint(100, 100), QPoint(180, 300), QPoint(400, 500)}); // ends outside
    QTest::keyClick(m_view.get(), Qt::Key_Menu);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], m_view->mapToGlobal(QPoint(249, 399)));
}

// Training reads examples.txt: none gives the untaught run, a taught one another, and a file that
// does not read trains nothing and says where it went wrong.
TEST_F(TeachingTest, TrainingUsesTheExamplesFile)
{
    const auto train = [&] {
        CLinearCongruentialSource source;
        CRandomSourceScope scope(source);
        m_view->OnCreateNetwork(); // a run on a trained network starts from its last changes
        m_view->OnTrainNetwork();
        return m_view->Network().Perceptron().Weights();
    };
    const CFloatArray untaught = train();
    EXPECT_TRUE(SameBits(untaught[0], -0x1.8ec3d2p-4f)) << "the golden first weight";
    WriteBytes(QStringLiteral("examples.txt"), "# nothing yet\n");
    EXPECT_TRUE(SameBits(train(), untaught));
    WriteBytes(QStringLiteral("examples.txt"), "helix\t0,0 50,0 50,50 0,50 0,0\n");
    const CFloatArray taught = train();
    EXPECT_FALSE(SameBits(taught, untaught));
    EXPECT_TRUE(m_failures.empty());

    WriteBytes(QStringLiteral("examples.txt"), "helix\t0,0 50,0\ncercle\t0,0 1,1\n");
    m_view->OnTrainNetwork();
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].command, CCommandFailure::ECommand::Train);
    EXPECT_EQ(m_failures[0].examples.kind, CExamplesFailure::EKind::UnknownName);
    EXPECT_EQ(m_failures[0].examples.line, 2);
    EXPECT_TRUE(SameBits(m_view->Network().Perceptron().Weights(), taught)) << "nothing trained";
}

// The first gesture of several strokes: with a stroke timeout its strokes are drawn as one
// gesture, the menu's right click ends it, it is taught as one line with " | ", and once trained
// the network groups strokes by itself and names it.
TEST_F(TeachingTest, AGestureOfSeveralStrokesIsTaughtWholeAndThenNamed)
{
    const auto line = [](QPoint from, QPoint to) {
        std::vector<QPoint> points;
        for (int i = 0; i <= 8; ++i)
            points.push_back(from + (to - from) * i / 8);
        return points;
    };
    const auto drawX = [&](QPoint at) {
        DrawStroke(m_view.get(), line(at, at + QPoint(100, 100)));
        DrawStroke(m_view.get(), line(at + QPoint(100, 0), at + QPoint(0, 100)));
    };
    WriteBytes(QStringLiteral("gestures.txt"), "up\nX\n");
    m_view->ReloadGestureSet();
    m_view->SetStrokeTimeout(60000);
    drawX(QPoint(40, 60));
    EXPECT_TRUE(m_view->GestureInProgress());
    EXPECT_TRUE(m_events.empty()) << "nothing named while the gesture may go on";
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(150, 300), m_view->mapToGlobal(QPoint(150, 300)));
    QApplication::sendEvent(m_view.get(), &menu);
    ASSERT_EQ(m_view->LastStrokeBreaks(), (CStrokeBreaks{9}));
    std::size_t count = 0;
    ASSERT_TRUE(AppendExample(kExamplesFileName, "X", m_view->LastGesture(), &count));
    ASSERT_TRUE(AppendExample(kExamplesFileName, "up", TemplateStroke(0, CPoint{100, 300}), &count));
    EXPECT_TRUE(ReadBytes(QStringLiteral("examples.txt")).startsWith("X\t40,60 "));
    EXPECT_TRUE(ReadBytes(QStringLiteral("examples.txt")).contains(" | 140,60 "));

    ASSERT_TRUE(m_view->OnTrainNetwork());
    ASSERT_TRUE(m_view->Network().HasMultistrokeGestures());
    m_events.clear();
    drawX(QPoint(80, 150)); // no longer gesture begins with an X: named at its last release
    EXPECT_FALSE(m_view->GestureInProgress());
    EXPECT_EQ(m_events, (std::vector<std::string>{"named X"}));
}

// Below the minimum score: "?" and no announcement; at it exactly, the name.
TEST_F(TeachingTest, AStrokeBelowTheMinimumScoreIsLeftUnnamed)
{
    TrainAndSaveWeights();
    m_view->OnLoadNetwork();
    CBusPeer peer(m_bus);
    ASSERT_TRUE(peer.WaitForMessage("Tarlo Ready"));
    const std::vector<QPoint> stroke = TemplateStroke(21, QPoint(125, 220));
    // The stroke's highest output, as the view computes it.
    CPointArray points;
    for (const QPoint& p : stroke)
        points.push_back(CPoint{p.x(), p.y()});
    auto n = static_cast<std::int32_t>(points.size());
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input, output;
    ASSERT_TRUE(ExtractFeatures(points, n, kPointCount, segCos, segSin, input));
    m_view->Network().Perceptron().Forward(input, output);
    const float highest = *std::max_element(output.begin(), output.end());

    const struct {
        float minScore;
        const char* expected;
    } rows[] = {
        {0.0f, "named triangle"},
        {highest, "named triangle"},
        {std::nextafter(highest, 2.0f), "unknown"},
        {1.0f, "unknown"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minScore);
        m_view->SetMinScore(row.minScore);
        DrawStroke(m_view.get(), stroke);
        EXPECT_EQ(m_events.back(), row.expected);
    }
    // Only the two named strokes went out: a last named one proves the unknown ones were not queued.
    m_view->SetMinScore(0.0f);
    DrawStroke(m_view.get(), TemplateStroke(1, QPoint(125, 220), 40.0, 8));
    ASSERT_TRUE(peer.WaitForMessage("Tarlo Gesture=down"));
    EXPECT_EQ(peer.Messages(), (std::vector<std::string>{"Tarlo Ready", "Tarlo Gesture=triangle",
                                                         "Tarlo Gesture=triangle", "Tarlo Gesture=down"}));
}

} // namespace
} // namespace tarlo
