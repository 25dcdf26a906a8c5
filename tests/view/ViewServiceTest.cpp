// The view as a service to other agents: the detailed event of each stroke drawn, and requests
// answered without drawing or announcing anything. On Qt's offscreen platform, where the window
// is where it is put.
#include "view/TarloView.h"

#include "TarloViewTestPeer.h"
#include "ViewTestSupport.h"

#include "service/RecognizeRequest.h"
#include "tests/net/ReferenceKernel.h"
#include "tests/support/PosixRegex.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarlo {
namespace {

using namespace tarlo::test;

// The bias weight of output neuron j: after the 32 x 33 hidden weights, 33 per output neuron.
constexpr int kOutputBias = kHiddenCount * (kFeatureCount + 1);
constexpr int kOutputStride = kHiddenCount + 1;
constexpr int kDownRightCross = 19;

// The fields of "Tarlo GestureInfo ...", in order; false when the text has another form.
struct CInfoFields {
    long long id, x, y, w, h, t0, t1, points, strokes;
    std::string score, name;
};
bool ParseInfo(const std::string& text, CInfoFields& f)
{
    std::vector<std::string> g;
    if (!PosixSearch(text,
                     "^Tarlo GestureInfo id=([0-9]+) score=([0-9][.][0-9]{3}) x=(-?[0-9]+) y=(-?[0-9]+) "
                     "w=([0-9]+) h=([0-9]+) t0=([0-9]+) t1=([0-9]+) points=([0-9]+) strokes=([0-9]+) name=(.*)$",
                     &g))
        return false;
    f = {std::stoll(g[0]),
         std::stoll(g[2]),
         std::stoll(g[3]),
         std::stoll(g[4]),
         std::stoll(g[5]),
         std::stoll(g[6]),
         std::stoll(g[7]),
         std::stoll(g[8]),
         std::stoll(g[9]),
         g[1],
         g[10]};
    return true;
}

class ViewServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = std::make_unique<CBusPeer>(m_bus);
        m_view = std::make_unique<CTarloView>(m_bus.c_str());
        m_view->setGeometry(kWindowPlace.x(), kWindowPlace.y(), 250, 400);
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->windowHandle() && m_view->windowHandle()->isExposed(); }));
        QObject::connect(m_view.get(), &CTarloView::gestureRecognized, [this](const QString&) { ++m_strokesNamed; });
        ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Ready"));
        m_peer->Clear();
    }
    // Every stroke named "down-right cross" (a name with a space) with an output of 0.5.
    void NameEveryStrokeTheCross()
    {
        m_view->OnCreateNetwork();
        test::CPerceptronPeer::Weights(
            CTarloViewTestPeer(*m_view).Network().Perceptron())[kOutputBias + kOutputStride * kDownRightCross] = 0.5f;
    }

    static constexpr QPoint kWindowPlace{137, 91};
    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::unique_ptr<CBusPeer> m_peer;
    std::unique_ptr<CTarloView> m_view;
    int m_strokesNamed = 0;
};

TEST_F(ViewServiceTest, EachStrokeIsDescribedRightAfterItsAnnouncement)
{
    NameEveryStrokeTheCross();
    ASSERT_EQ(m_view->mapToGlobal(QPoint(0, 0)), kWindowPlace) << "the offscreen window is not where it was put";
    // 1500 positions (more than the store keeps), from left of the window down below it, then
    // right beyond it: x from -60 to 689, y from 30 to 1029.
    std::vector<QPoint> stroke;
    for (int i = 0; i < 1500; ++i)
        stroke.push_back(i < 1000 ? QPoint(-60 + i / 4, 30 + i) : QPoint(189 + (i - 999), 1029));
    const long long before = QDateTime::currentMSecsSinceEpoch();
    Press(m_view.get(), QPoint(120, 200));
    Release(m_view.get(), QPoint(120, 200)); // a click: no stroke, no event, no number
    DrawStroke(m_view.get(), stroke);
    const long long after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(WaitFor([&] { return m_peer->Everything().size() == 2; }));

    EXPECT_EQ(m_peer->Everything()[0], "Tarlo Gesture=down-right cross");
    CInfoFields f;
    ASSERT_TRUE(ParseInfo(m_peer->Everything()[1], f)) << m_peer->Everything()[1];
    EXPECT_EQ(f.id, 1);
    EXPECT_EQ(f.score, "0.500");
    // The box of every position in screen pixels, both ends included.
    EXPECT_EQ(f.x, kWindowPlace.x() - 60);
    EXPECT_EQ(f.y, kWindowPlace.y() + 30);
    EXPECT_EQ(f.w, 750);
    EXPECT_EQ(f.h, 1000);
    EXPECT_EQ(f.points, 1500);
    EXPECT_EQ(f.strokes, 1);
    EXPECT_LE(before, f.t0);
    EXPECT_LE(f.t0, f.t1);
    EXPECT_LE(f.t1, after);
    EXPECT_EQ(f.name, "down-right cross");

    // Below the minimum score: no announcement, but the event, with "?"; the count goes on.
    m_view->SetMinScore(0.6f);
    m_peer->Clear();
    DrawStroke(m_view.get(), {QPoint(10, 10), QPoint(10, 11), QPoint(-5, 11)});
    ASSERT_TRUE(WaitFor([&] { return !m_peer->Everything().empty(); }));
    ASSERT_TRUE(ParseInfo(m_peer->Everything()[0], f)) << m_peer->Everything()[0];
    EXPECT_EQ(f.id, 2);
    EXPECT_EQ(f.name, "?");
    EXPECT_EQ(f.points, 3);
    EXPECT_EQ(f.x, kWindowPlace.x() - 5);
    EXPECT_EQ(f.w, 16);
    EXPECT_EQ(f.h, 2);
    EXPECT_TRUE(m_peer->Messages().empty()) << m_peer->Messages().front();
}

// A straight stroke of 9 positions in view pixels.
std::vector<QPoint> Line(QPoint from, QPoint to)
{
    std::vector<QPoint> line;
    for (int i = 0; i <= 8; ++i)
        line.push_back(from + (to - from) * i / 8);
    return line;
}

CExample Example(int output, const std::vector<std::vector<QPoint>>& strokes)
{
    CExample example;
    example.gestureClass = output;
    for (const auto& stroke : strokes) {
        if (!example.points.empty())
            example.breaks.push_back(static_cast<std::uint32_t>(example.points.size()));
        for (const QPoint& p : stroke)
            example.points.push_back(CPoint{p.x(), p.y()});
    }
    return example;
}

// With a network of multistroke gestures, the strokes of one are held back, drawn together and
// announced once: at once when no longer gesture may begin with them, else after the timeout, or
// at a press far away.
TEST_F(ViewServiceTest, AGestureOfSeveralStrokesIsAnnouncedOnceWithAllItsStrokes)
{
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"X", "T", "left"}, set));
    CGestureNetwork& network = CTarloViewTestPeer(*m_view).Network();
    network = CGestureNetwork(set);
    network.SetTaughtExamples({Example(0, {Line({0, 0}, {100, 100}), Line({100, 0}, {0, 100})}),
                               Example(1, {Line({0, 0}, {100, 0}), Line({50, 0}, {50, 100})})});
    ASSERT_TRUE(m_view->GroupsStrokes());
    m_view->SetStrokeTimeout(300);

    // An X, its second bar first: held back after one stroke, drawn together, then announced.
    DrawStroke(m_view.get(), Line({120, 40}, {20, 140}));
    EXPECT_TRUE(m_view->GestureInProgress());
    Press(m_view.get(), QPoint(20, 40));
    EXPECT_EQ(m_view->Image().pixel(70, 90), qRgb(0, 0, 0)) << "the first stroke stays drawn";
    for (const QPoint& p : Line({20, 40}, {120, 140}))
        Move(m_view.get(), p);
    Release(m_view.get(), QPoint(120, 140));
    EXPECT_FALSE(m_view->GestureInProgress()) << "nothing longer begins with an X: it ends at once";
    ASSERT_TRUE(WaitFor([&] { return m_peer->Everything().size() == 2; }));
    EXPECT_EQ(m_peer->Everything()[0], "Tarlo Gesture=X");
    CInfoFields f;
    ASSERT_TRUE(ParseInfo(m_peer->Everything()[1], f)) << m_peer->Everything()[1];
    EXPECT_EQ(f.strokes, 2);
    EXPECT_EQ(f.points, 18);
    EXPECT_EQ(f.x, kWindowPlace.x() + 20);
    EXPECT_EQ(f.w, 101);
    EXPECT_EQ(f.h, 101);
    EXPECT_EQ(m_view->LastStrokeBreaks(), (CStrokeBreaks{9})) << "teaching takes the whole gesture";

    // A bar alone may begin a T: it waits for the timeout, then is named alone.
    m_peer->Clear();
    DrawStroke(m_view.get(), Line({200, 300}, {100, 300}));
    EXPECT_TRUE(m_view->GestureInProgress());
    EXPECT_EQ(m_view->Image().pixel(70, 90), qRgb(255, 255, 255)) << "the next gesture erased the last one";
    ASSERT_TRUE(WaitFor([&] { return m_peer->Everything().size() == 2; }));
    EXPECT_EQ(m_peer->Everything()[0], "Tarlo Gesture=left");
    ASSERT_TRUE(ParseInfo(m_peer->Everything()[1], f)) << m_peer->Everything()[1];
    EXPECT_EQ(f.strokes, 1);

    // A right click ends the gesture in progress, so that the teaching menu takes all of it.
    m_peer->Clear();
    DrawStroke(m_view.get(), Line({200, 100}, {100, 100}));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(150, 150), m_view->mapToGlobal(QPoint(150, 150)));
    QApplication::sendEvent(m_view.get(), &menu);
    EXPECT_FALSE(m_view->GestureInProgress());
    EXPECT_TRUE(m_view->LastStrokeBreaks().empty());
    EXPECT_EQ(m_view->LastStroke().front(), (CPoint{200, 100}));
    ASSERT_TRUE(WaitFor([&] { return m_peer->Everything().size() == 2; }));

    // A press far from a bar ends it at once: the bar is named before the next stroke is drawn.
    m_peer->Clear();
    DrawStroke(m_view.get(), Line({140, 20}, {100, 20}));
    Press(m_view.get(), QPoint(230, 380));
    ASSERT_TRUE(WaitFor([&] { return m_peer->Everything().size() == 2; }));
    EXPECT_EQ(m_peer->Everything()[0], "Tarlo Gesture=left");
    Release(m_view.get(), QPoint(230, 380));
}

TEST_F(ViewServiceTest, RequestsAreAnsweredWithoutDrawingOrAnnouncing)
{
    TrainAndSaveWeights();
    m_view->OnLoadNetwork();
    const std::vector<CPoint> circle = TemplateStroke(24, CPoint{0, 0});

    // A request in the middle of a stroke leaves the stroke as it was.
    const std::vector<QPoint> stroke = TemplateStroke(1, QPoint(125, 200));
    Press(m_view.get(), stroke.front());
    for (std::size_t i = 1; i < stroke.size() / 2; ++i)
        Move(m_view.get(), stroke[i]);
    const QImage halfway = m_view->Image();
    m_peer->Send("Tarlo Recognize c1 " + StrokeLine(circle));
    m_peer->Send("Tarlo Recognize bad/id 1,1 2,2");
    ASSERT_TRUE(WaitFor([&] { return m_peer->Messages().size() == 2; }));
    EXPECT_TRUE(PosixSearch(m_peer->Messages()[0], "^Tarlo Recognized c1 score=0[.][0-9]{3} name=circle$"))
        << m_peer->Messages()[0];
    EXPECT_EQ(m_peer->Messages()[1], "Tarlo Recognized - error=bad ID");
    EXPECT_EQ(m_view->Image(), halfway) << "a request drew something";
    EXPECT_EQ(m_strokesNamed, 0);
    EXPECT_TRUE(m_peer->Infos().empty());

    for (std::size_t i = stroke.size() / 2; i < stroke.size(); ++i)
        Move(m_view.get(), stroke[i]);
    Release(m_view.get(), stroke.back());
    ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Gesture=down"));
    ASSERT_TRUE(WaitFor([&] { return m_peer->Infos().size() == 1; }));
    CInfoFields f;
    ASSERT_TRUE(ParseInfo(m_peer->Infos()[0], f));
    EXPECT_EQ(f.id, 1) << "requests are not numbered as strokes";
    EXPECT_EQ(f.points, static_cast<long long>(stroke.size()));
}

TEST_F(ViewServiceTest, AnswersFollowTheMinimumScoreAndTheCurrentNetwork)
{
    NameEveryStrokeTheCross();
    m_peer->Send("Tarlo Recognize a 0,0 10,0");
    ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Recognized a score=0.500 name=down-right cross"));
    m_view->SetMinScore(0.75f);
    m_peer->Send("Tarlo Recognize b 0,0 10,0");
    ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Recognized b score=0.500 name=?"));
    m_view->OnCreateNetwork(); // all outputs 0, but blank: it names nothing, whatever the threshold
    m_view->SetMinScore(0.0f);
    m_peer->Send("Tarlo Recognize c 0,0 10,0");
    ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Recognized c score=0.000 name=?"));
    EXPECT_EQ(m_strokesNamed, 0);
    EXPECT_TRUE(m_peer->Infos().empty());
}

} // namespace
} // namespace tarlo
