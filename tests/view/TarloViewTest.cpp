// The drawing view on Qt's offscreen platform, driven by mouse events: strokes named and
// announced to a second agent on the test's own bus, the markers read back from the image, the
// network commands, and their failures.
#include "view/TarloView.h"

#include "TarloViewTestPeer.h"
#include "ViewTestSupport.h"
#include "tests/net/ReferenceKernel.h"
#include "view/FailureText.h"

#include <QFile>
#include <QFontMetrics>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tarlo {
namespace {

using namespace tarlo::test;

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
// The bias weight of output neuron j: after the 32 x 33 hidden weights, 33 per output neuron.
constexpr int kOutputBias = kHiddenCount * (kFeatureCount + 1);
constexpr int kOutputStride = kHiddenCount + 1;

class TarloViewTest : public ::testing::Test {
protected:
    // The view with test.dat as it is in the working directory at that moment.
    void CreateView()
    {
        m_view = std::make_unique<CTarloView>(m_bus.c_str());
        m_view->resize(250, 400);
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->windowHandle() && m_view->windowHandle()->isExposed(); }));
        QObject::connect(m_view.get(), &CTarloView::gestureRecognized,
                         [this](const QString& name) { m_names.push_back(name.toStdString()); });
        QObject::connect(m_view.get(), &CTarloView::commandFailed,
                         [this](const CCommandFailure& failure) { m_failures.push_back(failure); });
    }
    // The view and a peer that has seen it join.
    void CreateViewAndPeer()
    {
        m_peer = std::make_unique<CBusPeer>(m_bus);
        CreateView();
        ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Ready")) << "the view's agent never reached the peer";
        m_peer->Clear();
    }
    CTarloViewTestPeer Peer() { return CTarloViewTestPeer(*m_view); }
    // Draws the stroke and returns the name the view gave it ("" if none).
    std::string Draw(const std::vector<QPoint>& points)
    {
        const std::size_t before = m_names.size();
        DrawStroke(m_view.get(), points);
        return m_names.size() > before ? m_names.back() : std::string();
    }

    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::unique_ptr<CBusPeer> m_peer;
    std::unique_ptr<CTarloView> m_view;
    std::vector<std::string> m_names;
    std::vector<CCommandFailure> m_failures;
};

std::vector<QPoint> Line(QPoint from, QPoint to, int steps)
{
    std::vector<QPoint> points;
    for (int s = 0; s <= steps; ++s)
        points.push_back(from + (to - from) * s / steps);
    return points;
}

TEST_F(TarloViewTest, TemplateStrokesAreNamedAndAnnounced)
{
    TrainAndSaveWeights();
    CreateViewAndPeer();
    const int classes[] = {0, 1, 4, 5, 8, 10, 15, 19, 21, 24, 26, 27, 28};
    for (int c : classes) {
        SCOPED_TRACE(GestureNames[c]);
        EXPECT_EQ(Draw(TemplateStroke(c, QPoint(125, 220))), GestureNames[c]);
        EXPECT_TRUE(m_peer->WaitForMessage(std::string("Tarlo Gesture=") + GestureNames[c]));
        EXPECT_EQ(Peer().PointCount(), 0);
    }
    EXPECT_EQ(m_peer->Messages().size(), std::size(classes)) << "one announcement per stroke, nothing else";
}

// A pen and one finger draw strokes as the mouse does, with nothing made into mouse events: the
// same names, the same resampled points, the same image.
TEST_F(TarloViewTest, APenAndAFingerDrawAsTheMouseDoes)
{
    TrainAndSaveWeights();
    CreateView();
    const std::vector<QPoint> circle = TemplateStroke(24, QPoint(125, 220));
    ASSERT_EQ(Draw(circle), "circle");
    const CPointArray byMouse = Peer().Points();
    const QImage drawnByMouse = m_view->Image();

    QPointingDevice pen("test pen", 7001, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    const auto tablet = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, QPointF(at), QPointF(m_view->mapToGlobal(at)), 0.5, 0, 0, 0, 0, 0,
                           Qt::NoModifier, button, buttons);
        QApplication::sendEvent(m_view.get(), &event);
        EXPECT_TRUE(event.isAccepted());
    };
    const std::size_t named = m_names.size();
    tablet(QEvent::TabletPress, circle.front(), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < circle.size(); ++i)
        tablet(QEvent::TabletMove, circle[i], Qt::NoButton, Qt::LeftButton);
    tablet(QEvent::TabletRelease, circle.back(), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(m_names.size(), named + 1) << "one stroke, no mouse stroke besides";
    EXPECT_EQ(m_names.back(), "circle");
    EXPECT_EQ(Peer().Points(), byMouse);
    EXPECT_EQ(m_view->Image(), drawnByMouse);

    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice()); // the test's to delete
    QPointingDevice* screen = device.get();
    QTest::touchEvent(m_view.get(), screen).press(0, circle.front());
    for (std::size_t i = 1; i < circle.size(); ++i)
        QTest::touchEvent(m_view.get(), screen).move(0, circle[i]);
    QTest::touchEvent(m_view.get(), screen).release(0, circle.back());
    ASSERT_EQ(m_names.size(), named + 2);
    EXPECT_EQ(m_names.back(), "circle");
    EXPECT_EQ(Peer().Points(), byMouse);
    EXPECT_EQ(m_view->Image(), drawnByMouse);
    EXPECT_EQ(Peer().Drawing(), 0);
}

// The circles sit at the 17 resampled points, not at the captured ones; the expected points are
// the resampling's worked examples.
TEST_F(TarloViewTest, SeventeenRedCirclesAtTheResampledPoints)
{
    CreateView();
    MakeUniform(Peer().Network().Perceptron()); // a blank one would cover them with its notice
    std::vector<QPoint> vertical;
    for (int y = 0; y <= 390; y += 10)
        vertical.push_back(QPoint(50, y));
    const struct {
        const char* why;
        std::vector<QPoint> stroke;
        std::vector<QPoint> expected;
    } cases[] = {
        {"two points 160 apart: the longest segment is halved until there are 17",
         {QPoint(10, 100), QPoint(170, 100)},
         {{10, 100},
          {20, 100},
          {30, 100},
          {40, 100},
          {50, 100},
          {60, 100},
          {70, 100},
          {80, 100},
          {90, 100},
          {100, 100},
          {110, 100},
          {120, 100},
          {130, 100},
          {140, 100},
          {150, 100},
          {160, 100},
          {170, 100}}},
        {"forty points 10 apart: the earliest of equal segments is merged first",
         vertical,
         {{50, 15},
          {50, 55},
          {50, 95},
          {50, 125},
          {50, 145},
          {50, 165},
          {50, 185},
          {50, 205},
          {50, 225},
          {50, 245},
          {50, 265},
          {50, 285},
          {50, 305},
          {50, 325},
          {50, 345},
          {50, 365},
          {50, 385}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Draw(c.stroke);
        const std::vector<CBlob> blobs = FindBlobs(m_view->Image(), kRed);
        ASSERT_EQ(blobs.size(), 17u);
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            // Blobs are found top to bottom, left to right, which is the order of both strokes.
            EXPECT_EQ(blobs[i].Centre(), c.expected[i]) << "circle " << i;
            EXPECT_EQ(blobs[i].maxX - blobs[i].minX, 5) << "a 3-pixel pen around corners x-2 .. x+2";
        }
        for (int i = 0; i < kPointCount; ++i)
            EXPECT_EQ(QPoint(Peer().Points()[i].x, Peer().Points()[i].y), c.expected[i]);
    }
}

// A click, a click with moves to the same place, and moves without the button held are no
// stroke: nothing is drawn beyond the press's square and nothing reaches the bus.
TEST_F(TarloViewTest, ClickWithoutStrokeDrawsAndSendsNothing)
{
    CreateViewAndPeer();
    MakeUniform(Peer().Network().Perceptron()); // names every stroke up
    const QPoint p(120, 200);
    const struct {
        const char* why;
        std::function<void(QWidget*)> input;
    } cases[] = {
        {"press and release",
         [&](QWidget* w) {
             Press(w, p);
             Release(w, p);
         }},
        {"moves to the pressed position add no point",
         [&](QWidget* w) {
             Press(w, p);
             Move(w, p);
             Move(w, p);
             Release(w, p);
         }},
        {"moves without the left button held are ignored",
         [&](QWidget* w) {
             Press(w, p);
             SendMouse(w, QEvent::MouseMove, p + QPoint(40, 0), Qt::NoButton, Qt::RightButton);
             SendMouse(w, QEvent::MouseMove, p + QPoint(80, 0), Qt::NoButton, Qt::NoButton);
             Release(w, p + QPoint(80, 0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        c.input(m_view.get());
        EXPECT_EQ(Peer().PointCount(), 0);
        EXPECT_EQ(Peer().Drawing(), 0);
        EXPECT_TRUE(FindBlobs(m_view->Image(), kRed).empty());
        EXPECT_EQ(CountNonWhite(m_view->Image(), 0, 0, 250, 100), 0) << "no name drawn";
        const std::vector<CBlob> squares = FindBlobs(m_view->Image(), kBlack);
        ASSERT_EQ(squares.size(), 1u) << "only the square of the press";
        EXPECT_EQ(squares[0].Centre(), p);
    }
    // A real stroke afterwards: its announcement is the first thing the peer hears.
    EXPECT_EQ(Draw(Line(QPoint(125, 300), QPoint(125, 150), 10)), "up");
    ASSERT_TRUE(m_peer->WaitForMessage("Tarlo Gesture=up"));
    EXPECT_EQ(m_peer->Messages().front(), "Tarlo Gesture=up");
}

// Moves outside the view keep coming while the button is held (Qt's implicit grab), negative
// positions included; they are part of the stroke.
TEST_F(TarloViewTest, PositionsOutsideTheViewAreStored)
{
    TrainAndSaveWeights();
    CreateView();
    EXPECT_EQ(Draw(Line(QPoint(100, 300), QPoint(100, -300), 60)), "up");
    EXPECT_LT(Peer().Points()[16].y, -250) << "the stroke ends where the mouse went, above the view";
    EXPECT_EQ(Draw(Line(QPoint(-200, 100), QPoint(400, 100), 60)), "right");
    EXPECT_LT(Peer().Points()[0].x, -150) << "it starts left of the view";
}

// The stroke buffer holds 1000 points. A stroke of under 1000 is resampled from all its points;
// a longer one merges its shortest segment to make room and keeps its beginning.
TEST_F(TarloViewTest, LongStrokesKeepTheirWholeShape)
{
    TrainAndSaveWeights();
    CreateView();

    std::vector<QPoint> stroke; // 999 points: down 500, then right
    for (int i = 0; i < 999; ++i)
        stroke.push_back(i < 500 ? QPoint(-300, -200 + i) : QPoint(-300 + (i - 499), 299));
    CPointArray expected;
    for (const QPoint& p : stroke)
        expected.push_back(CPoint{p.x(), p.y()});
    std::int32_t n = static_cast<std::int32_t>(expected.size());
    std::vector<float> cosines(kSegmentCount), sines(kSegmentCount), input;
    ASSERT_TRUE(ExtractFeatures(expected, n, kPointCount, cosines, sines, input));
    EXPECT_EQ(Draw(stroke), "down-right");
    for (int i = 0; i < kPointCount; ++i)
        EXPECT_EQ(Peer().Points()[i], expected[i]) << "point " << i;

    // 1400 points, 700 down then 700 right, from (20, 20) on (beyond the view, as the grab
    // allows): a buffer that started over would keep only the last 400 points, all going right.
    stroke.clear();
    for (int i = 0; i < 1400; ++i)
        stroke.push_back(i < 700 ? QPoint(20, 20 + i) : QPoint(20 + (i - 699), 719));
    EXPECT_EQ(Draw(stroke), "down-right");
    // Merging wears the stroke down evenly: it still starts on its downward leg, near the top.
    EXPECT_EQ(Peer().Points()[0].x, 20);
    EXPECT_LT(Peer().Points()[0].y, 200);
    EXPECT_GT(Peer().Points()[16].x, 600) << "and it still ends far right";
}

// A new network is blank until trained: it names no stroke (each still has its GestureInfo, with
// name=?), and the window says how to train it.
TEST_F(TarloViewTest, AfterCreateNetworkNoStrokeIsNamed)
{
    TrainAndSaveWeights();
    CreateViewAndPeer();
    ASSERT_EQ(Draw(TemplateStroke(1, QPoint(125, 200))), "down") << "the trained network is loaded";
    m_view->OnCreateNetwork();
    for (int c : {1, 4, 10, 24}) {
        SCOPED_TRACE(GestureNames[c]);
        EXPECT_EQ(Draw(TemplateStroke(c, QPoint(125, 200))), "");
        EXPECT_EQ(m_view->ShownText(), UntrainedNetworkText());
    }
    EXPECT_TRUE(WaitFor([&] { return m_peer->Infos().size() == 5; }));
    for (std::size_t i = 1; i < m_peer->Infos().size(); ++i)
        EXPECT_NE(m_peer->Infos()[i].find(" name=?"), std::string::npos) << m_peer->Infos()[i];
    EXPECT_EQ(m_peer->Messages(), std::vector<std::string>{"Tarlo Gesture=down"});
}

// With a fresh network (no activation: each output is its net input) only the output biases
// decide, so the winner can be set exactly.
TEST_F(TarloViewTest, TheLowestIndexWinsAmongEqualOutputs)
{
    CreateViewAndPeer();
    const struct {
        const char* why;
        std::vector<int> raised;
        const char* expected;
    } cases[] = {
        {"all outputs 0: class 0", {}, "up"},
        {"two equal highest outputs: the lower class", {7, 3}, "down-up"},
        {"the last class", {28}, "W"},
        {"the longest name, with its blank", {19}, "down-right cross"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        m_view->OnCreateNetwork();
        MakeUniform(Peer().Network().Perceptron()); // not blank: a hidden unit's bias, no output's
        for (int j : c.raised)
            test::CPerceptronPeer::Weights(Peer().Network().Perceptron())[kOutputBias + kOutputStride * j] = 1.0f;
        m_peer->Clear();
        EXPECT_EQ(Draw(Line(QPoint(60, 300), QPoint(200, 300), 5)), c.expected);
        const std::string announcement = std::string("Tarlo Gesture=") + c.expected;
        ASSERT_TRUE(m_peer->WaitForMessage(announcement));
        EXPECT_EQ(m_peer->Messages().size(), 1u);
    }
    // The longest announcement, as it went out: 30 characters, nothing after the name.
    ASSERT_FALSE(m_peer->Messages().empty());
    EXPECT_EQ(m_peer->Messages().back(), "Tarlo Gesture=down-right cross");
    EXPECT_EQ(m_peer->Messages().back().size(), 30u);
}

// The name goes into (20, 20)-(200, 50), one line, clipped; black on white over only the
// text's extent, so a circle under the text is covered and one beside it is not.
TEST_F(TarloViewTest, TheNameStaysInItsRectangle)
{
    CreateView();
    m_view->OnCreateNetwork();
    test::CPerceptronPeer::Weights(Peer().Network().Perceptron())[kOutputBias + kOutputStride * 19] =
        1.0f; // "down-right cross"
    const QFontMetrics metrics(m_view->font());
    const int textRight = 20 + metrics.horizontalAdvance(QStringLiteral("down-right cross"));
    ASSERT_LT(textRight + 10, 190) << "the default font leaves room beside the name";

    // A horizontal stroke through the name's row whose circles fall under and beside the text.
    Draw(Line(QPoint(24, 30), QPoint(248, 30), 1));
    const QImage& image = m_view->Image();
    EXPECT_EQ(CountNonWhite(image, 0, 0, 250, 19), 0) << "nothing above the rectangle";
    int textPixels = 0; // dark pixels of the glyphs, antialiased or not
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < textRight; ++x)
            textPixels += image.pixel(x, y) != kRed && qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(textPixels, 20);
    int redUnder = 0;
    for (int y = 20; y < 20 + metrics.height(); ++y)
        for (int x = 20; x < textRight; ++x)
            redUnder += image.pixel(x, y) == kRed;
    EXPECT_EQ(redUnder, 0) << "the circles under the text are covered by its background";
    int redBeside = 0;
    for (int x = textRight + 4; x < 250; ++x)
        redBeside += image.pixel(x, 30) == kRed;
    EXPECT_GT(redBeside, 0) << "circles beside the text stay";

    QFont big = m_view->font();
    big.setPixelSize(60);
    m_view->setFont(big);
    Draw(Line(QPoint(100, 300), QPoint(220, 300), 1));
    EXPECT_EQ(CountNonWhite(image, 0, 0, 250, 20), 0);
    EXPECT_EQ(CountNonWhite(image, 200, 0, 250, 100), 0) << "a long name is cut at x = 200";
    EXPECT_EQ(CountNonWhite(image, 0, 50, 250, 100), 0) << "and at y = 50";
    EXPECT_GT(CountNonWhite(image, 20, 20, 200, 50), 100);
}

TEST_F(TarloViewTest, ANewStrokeAndAResizeEraseEverything)
{
    CreateView();
    Draw(Line(QPoint(30, 100), QPoint(200, 300), 20));
    ASSERT_FALSE(AllWhite(m_view->Image()));
    Press(m_view.get(), QPoint(100, 100));
    const std::vector<CBlob> left = FindBlobs(m_view->Image(), kBlack);
    ASSERT_EQ(left.size(), 1u) << "only the new square; the old stroke, circles and name are gone";
    Release(m_view.get(), QPoint(100, 100));

    Draw(Line(QPoint(30, 100), QPoint(200, 300), 20));
    m_view->resize(240, 380);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->Image().size(), QSize(240, 380));
    EXPECT_TRUE(AllWhite(m_view->Image()));
}

TEST_F(TarloViewTest, SaveThenLoadKeepsEveryWeightAndEveryName)
{
    TrainAndSaveWeights();
    CreateView();
    const std::vector<float> loaded = m_view->Network().Perceptron().Weights();
    const std::vector<std::string> before = {Draw(TemplateStroke(21, QPoint(125, 200))),
                                             Draw(TemplateStroke(24, QPoint(125, 200)))};
    ASSERT_TRUE(QFile::remove(m_dir.File("test.dat")));
    m_view->OnSaveNetwork();
    EXPECT_EQ(QFile(m_dir.File("test.dat")).size(), 8052);
    m_view->OnCreateNetwork();
    m_view->OnLoadNetwork();
    EXPECT_TRUE(m_failures.empty());
    EXPECT_EQ(m_view->Network().Perceptron().Weights(), loaded);
    EXPECT_EQ(Draw(TemplateStroke(21, QPoint(125, 200))), before[0]);
    EXPECT_EQ(Draw(TemplateStroke(24, QPoint(125, 200))), before[1]);
}

TEST_F(TarloViewTest, AStartWithoutWeightsFileIsSilent)
{
    CModalCloser closer;
    CreateView();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_failures.empty());
    EXPECT_TRUE(closer.Titles().empty());
    EXPECT_EQ(Draw(TemplateStroke(4, QPoint(125, 200))), "") << "a fresh network names no stroke";
    EXPECT_EQ(m_view->ShownText(), UntrainedNetworkText()) << "and says how to train it";
}

// A weights file that is there but cannot be read leaves the view untrained: said once the window
// hears, as the load command's failure is, and never for a missing file (a first start).
TEST_F(TarloViewTest, AnUnreadableWeightsFileAtStartUpIsReported)
{
    WriteBytes(m_dir.File("test.dat"), QByteArray(8000, '\x01')); // a headerless file cut short
    std::vector<CCommandFailure> atStart;
    m_view = std::make_unique<CTarloView>(m_bus.c_str());
    QObject::connect(m_view.get(), &CTarloView::startupLoadFailed,
                     [&](const CCommandFailure& failure) { atStart.push_back(failure); });
    QObject::connect(m_view.get(), &CTarloView::commandFailed,
                     [this](const CCommandFailure& failure) { m_failures.push_back(failure); });
    ASSERT_TRUE(WaitFor([&] { return !atStart.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart[0].command, CCommandFailure::ECommand::Load);
    EXPECT_EQ(atStart[0].path, m_dir.CanonicalFile("test.dat"));
    EXPECT_EQ(atStart[0].reason.kind, CWeightsFileFailure::EKind::TooShort);
    EXPECT_EQ(atStart[0].reason.size, 8000u);
    EXPECT_TRUE(m_failures.empty()) << "no command was asked for";
}

// The failure, as the view reports it: the load command, the file by its full path, and why.
// The view itself opens no box; the window words and shows it (tests/app).
TEST_F(TarloViewTest, AFailedLoadIsReportedAndKeepsTheWeights)
{
    TrainAndSaveWeights();
    CreateView();
    const std::vector<float> weights = m_view->Network().Perceptron().Weights();
    using EKind = CWeightsFileFailure::EKind;
    const struct {
        const char* why;
        std::function<void()> spoil;
        EKind kind;
        int systemError;
        bool directory;
        unsigned long long size;
    } cases[] = {
        {"no file", [&] { QFile::remove(m_dir.File("test.dat")); }, EKind::System, ENOENT, false, 0},
        {"a short file", [&] { WriteBytes(m_dir.File("test.dat"), QByteArray(8051, '\x01')); }, EKind::TooShort, 0,
         false, 8051},
        {"a directory named test.dat",
         [&] {
             QFile::remove(m_dir.File("test.dat"));
             ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("test.dat")));
         },
         EKind::NotRegularFile, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        c.spoil();
        m_failures.clear();
        CModalCloser closer;
        m_view->OnLoadNetwork();
        EXPECT_TRUE(closer.Titles().empty()) << "the view opens no box";
        ASSERT_EQ(m_failures.size(), 1u);
        const CCommandFailure& failure = m_failures[0];
        EXPECT_EQ(failure.command, CCommandFailure::ECommand::Load);
        EXPECT_EQ(failure.path, m_dir.CanonicalFile("test.dat"));
        EXPECT_EQ(failure.reason.kind, c.kind);
        EXPECT_EQ(failure.reason.systemError, c.systemError);
        EXPECT_EQ(failure.reason.directory, c.directory);
        EXPECT_EQ(failure.reason.size, c.size);
        EXPECT_EQ(m_view->Network().Perceptron().Weights(), weights);
    }
}

TEST_F(TarloViewTest, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    TrainAndSaveWeights();
    const QByteArray old = ReadBytes(m_dir.File("test.dat"));
    CreateView();
    m_view->OnCreateNetwork(); // all zeros: a save would change the file

    CModalCloser closer;
    {
        CFileSizeLimit limit(1000);
        m_view->OnSaveNetwork();
    }
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].command, CCommandFailure::ECommand::Save);
    EXPECT_EQ(m_failures[0].path, m_dir.CanonicalFile("test.dat"));
    EXPECT_EQ(m_failures[0].reason.kind, CWeightsFileFailure::EKind::System);
    EXPECT_EQ(m_failures[0].reason.systemError, EFBIG);
    EXPECT_EQ(ReadBytes(m_dir.File("test.dat")), old) << "the previous weights file is intact";
    EXPECT_EQ(QDir(m_dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("test.dat")})
        << "no temporary file left behind";

    // A directory in the file's place cannot be replaced either.
    ASSERT_TRUE(QFile::remove(m_dir.File("test.dat")));
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("test.dat")));
    m_view->OnSaveNetwork();
    ASSERT_EQ(m_failures.size(), 2u);
    EXPECT_EQ(m_failures[1].command, CCommandFailure::ECommand::Save);
    EXPECT_EQ(m_failures[1].reason.kind, CWeightsFileFailure::EKind::NotRegularFile);
    EXPECT_TRUE(m_failures[1].reason.directory);
    EXPECT_EQ(QDir(m_dir.Path()).entryList(QDir::Files), QStringList{}) << "no temporary file left behind";
    EXPECT_TRUE(closer.Titles().empty()) << "the view opens no box";
}

// The run draws its curve into the view and repaints it while it runs, yet handles no input:
// a press queued before the run is still waiting when it ends.
TEST_F(TarloViewTest, ATrainingRunDrawsItsCurveAndTakesNoInput)
{
    CreateView();
    m_view->SetTrainingRepaintInterval(0);
    int paintsDuringRun = 0;
    QObject::connect(m_view.get(), &CTarloView::painted, [&] { paintsDuringRun += m_view->IsTraining(); });
    const std::vector<float> before = m_view->Network().Perceptron().Weights();
    const QPoint p(100, 100);
    QCoreApplication::postEvent(m_view.get(),
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(p), QPointF(m_view->mapToGlobal(p)),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    m_view->OnTrainNetwork();
    EXPECT_GT(paintsDuringRun, 0);
    EXPECT_EQ(Peer().Drawing(), 0) << "the queued press waited for the end of the run";
    EXPECT_NE(m_view->Network().Perceptron().Weights(), before);
    EXPECT_EQ(m_view->Network().Perceptron().Activation(), &Sigmoid);

    // 250 pixels wide: one column every 7000 / 250 + 1 = 29 iterations, at x = 0 .. 241,
    // rising from the baseline y = 400 (just below the view).
    const QImage& image = m_view->Image();
    int columns = 0;
    for (int x = 0; x < 250; ++x)
        columns += image.pixel(x, 399) == kBlack;
    EXPECT_GT(columns, 200);
    EXPECT_EQ(CountNonWhite(image, 242, 0, 250, 400), 0) << "no column beyond the last";
    EXPECT_EQ(image.pixel(0, 399), kBlack) << "the first column is at x = 0";

    QCoreApplication::processEvents();
    EXPECT_EQ(Peer().Drawing(), 1) << "the press is handled after the run";
}

} // namespace
} // namespace tarlo
