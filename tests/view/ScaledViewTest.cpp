// The view and its device context on scaled screens (device pixel ratio 2 and 1.5): shapes, the
// markers and the gesture name keep their logical places and sizes, set at the screen's own
// resolution; strokes are taken in logical pixels; moving to a screen of another ratio makes a
// new image at that ratio.
#include "view/DeviceContext.h"
#include "view/TarloView.h"

#include "TarloViewTestPeer.h"
#include "ViewTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarlo {
namespace {

using namespace tarlo::test;

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGrey = qRgb(128, 128, 128);

QImage GreyImage(QSize logical, qreal ratio)
{
    QImage image(static_cast<int>(std::ceil(logical.width() * ratio)),
                 static_cast<int>(std::ceil(logical.height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kGrey);
    return image;
}

// Each pixel of image as a factor x factor block.
QImage Enlarged(const QImage& image, int factor)
{
    QImage big(image.width() * factor, image.height() * factor, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, image.pixel(x / factor, y / factor));
    return big;
}

// The bounding box, in image pixels, of the dark pixels that are not red (the name's glyphs)
// in the logical rows above 60, where the strokes below do not reach.
QRect DarkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < std::min<int>(image.height(), 60 * image.devicePixelRatio()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kRed && qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRectF Logical(const QRect& device, qreal ratio)
{
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio);
}

// At ratio 2 a thin square or a straight line covers exactly the 2 x 2 blocks of the pixels it
// covers at ratio 1: the same logical geometry, edges included.
TEST(ScaledDeviceContextTest, SquaresAndStraightLinesAreExactEnlargementsAtRatioTwo)
{
    const struct {
        const char* why;
        std::function<void(CDeviceContext&)> draw;
    } cases[] = {
        {"a marker square, right and bottom edges excluded", [](CDeviceContext& dc) { dc.Rectangle(2, 1, 6, 5); }},
        {"lines leave out their end pixel",
         [](CDeviceContext& dc) {
             dc.MoveTo(1, 1);
             dc.LineTo(6, 1);
             dc.LineTo(6, 4);
         }},
        {"clipped at every edge",
         [](CDeviceContext& dc) {
             dc.Rectangle(-2, -2, 2, 2);
             dc.Rectangle(8, 6, 12, 10);
             dc.MoveTo(-100, 7);
             dc.LineTo(100, 7);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QImage one = GreyImage(QSize(10, 8), 1.0), two = GreyImage(QSize(10, 8), 2.0);
        CDeviceContext dcOne(one, QApplication::font()), dcTwo(two, QApplication::font());
        c.draw(dcOne);
        c.draw(dcTwo);
        QImage expected = Enlarged(one, 2);
        expected.setDevicePixelRatio(2.0);
        EXPECT_TRUE(two == expected);
    }
}

TEST(ScaledDeviceContextTest, ShapesKeepTheirLogicalPlaceAtEveryRatio)
{
    for (const qreal ratio : {2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QImage image = GreyImage(QSize(40, 30), ratio);
        CDeviceContext dc(image, QApplication::font());
        const CRect clip = dc.GetClipBox();
        EXPECT_EQ(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top), QRect(0, 0, 40, 30))
            << "the clip box is logical";

        // The marker square of (8, 8): logical 6..9, outline as wide as one logical pixel.
        dc.Rectangle(6, 6, 10, 10);
        const std::vector<CBlob> squares = FindBlobs(image, kBlack);
        ASSERT_EQ(squares.size(), 1u);
        EXPECT_EQ(QRect(QPoint(squares[0].minX, squares[0].minY), QPoint(squares[0].maxX, squares[0].maxY)),
                  QRect(QPoint(std::floor(6 * ratio + 0.5), std::floor(6 * ratio + 0.5)),
                        QPoint(std::floor(10 * ratio + 0.5) - 1, std::floor(10 * ratio + 0.5) - 1)));
        EXPECT_EQ(image.pixel(squares[0].minX + static_cast<int>(std::round(ratio)), squares[0].minY + 3),
                  qRgb(255, 255, 255))
            << "white inside a one-logical-pixel outline";

        // The red circle of (25, 15): centred on the pixel edge there, 3.5 logical pixels round.
        dc.SelectPen(CPen{kRed, 3});
        dc.Ellipse(23, 13, 27, 17);
        const std::vector<CBlob> circles = FindBlobs(image, kRed);
        ASSERT_EQ(circles.size(), 1u);
        const CBlob& circle = circles[0];
        EXPECT_NEAR((circle.minX + circle.maxX + 1) / 2.0 / ratio, 25.0, 1.0 / ratio);
        EXPECT_NEAR((circle.minY + circle.maxY + 1) / 2.0 / ratio, 15.0, 1.0 / ratio);
        EXPECT_NEAR((circle.maxX - circle.minX + 1) / ratio, 7.0, 1.0 / ratio);
    }
}

// A view on each screen of the platform: "ratio2" and "ratio1.5".
class ScaledViewTest : public ::testing::Test {
protected:
    QScreen* Screen(const char* name)
    {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == QLatin1String(name))
                return screen;
        return nullptr;
    }
    void CreateViewOn(QScreen* screen)
    {
        ASSERT_NE(screen, nullptr) << "the test's screens are missing; QT_QPA_PLATFORM is "
                                   << qgetenv("QT_QPA_PLATFORM").constData();
        m_view = std::make_unique<CTarloView>(m_bus.c_str());
        MakeUniform(CTarloViewTestPeer(*m_view).Network().Perceptron()); // names every stroke up
        m_view->setScreen(screen);
        m_view->move(screen->geometry().topLeft() + QPoint(20, 20));
        m_view->resize(250, 400);
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->windowHandle() && m_view->windowHandle()->isExposed(); }));
        ASSERT_EQ(m_view->screen(), screen);
    }
    // The image has the view's logical size times the ratio, and carries the ratio.
    void ExpectImageAt(qreal ratio)
    {
        EXPECT_EQ(m_view->devicePixelRatioF(), ratio);
        EXPECT_EQ(m_view->Image().devicePixelRatio(), ratio);
        EXPECT_EQ(m_view->Image().size(), QSize(std::ceil(250 * ratio), std::ceil(400 * ratio)));
    }

    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::unique_ptr<CTarloView> m_view;
};

// The resampling's worked example: two points 160 apart give 17 points 10 apart.
const std::vector<QPoint> kTwoPoints{QPoint(10, 100), QPoint(170, 100)};
std::vector<QPoint> SeventeenPoints()
{
    std::vector<QPoint> points;
    for (int x = 10; x <= 170; x += 10)
        points.push_back(QPoint(x, 100));
    return points;
}

TEST_F(ScaledViewTest, MarkersAndNameKeepTheirLogicalPlaces)
{
    // The name as the view draws it at ratio 1, for its logical place.
    QImage reference = GreyImage(QSize(250, 400), 1.0);
    reference.fill(Qt::white);
    CDeviceContext(reference, QApplication::font()).DrawText("up", CRect{20, 20, 200, 50});
    for (const char* name : {"ratio2", "ratio1.5"}) {
        SCOPED_TRACE(name);
        CreateViewOn(Screen(name));
        const qreal ratio = m_view->devicePixelRatioF();
        ExpectImageAt(ratio);

        QString named;
        QObject::connect(m_view.get(), &CTarloView::gestureRecognized, [&](const QString& n) { named = n; });
        DrawStroke(m_view.get(), kTwoPoints);
        EXPECT_EQ(named, QStringLiteral("up")) << "outputs all alike";
        // Recognition works in logical pixels: the resampled points are those of ratio 1.
        const std::vector<QPoint> expected = SeventeenPoints();
        const CPointArray& points = CTarloViewTestPeer(*m_view).Points();
        for (int i = 0; i < kPointCount; ++i)
            EXPECT_EQ(QPoint(points[i].x, points[i].y), expected[i]) << "point " << i;

        const QImage& image = m_view->Image();
        const std::vector<CBlob> circles = FindBlobs(image, kRed);
        ASSERT_EQ(circles.size(), 17u);
        for (std::size_t i = 0; i < circles.size(); ++i) {
            EXPECT_NEAR((circles[i].minX + circles[i].maxX + 1) / 2.0 / ratio, expected[i].x(), 1.0 / ratio)
                << "circle " << i;
            EXPECT_NEAR((circles[i].minY + circles[i].maxY + 1) / 2.0 / ratio, expected[i].y(), 1.0 / ratio)
                << "circle " << i;
        }

        const QRectF text = Logical(DarkBox(image), ratio), textAtOne = DarkBox(reference);
        EXPECT_TRUE(QRectF(20, 20, 180, 30).contains(text)) << "the name stays in its rectangle";
        EXPECT_NEAR(text.left(), textAtOne.left(), 1.5);
        EXPECT_NEAR(text.top(), textAtOne.top(), 1.5);
        EXPECT_NEAR(text.right(), textAtOne.right(), 1.5);
        EXPECT_NEAR(text.bottom(), textAtOne.bottom(), 1.5);
        if (ratio == 2.0) {
            // An enlarged ratio-1 name would be made of uniform 2 x 2 blocks.
            const QRect box = DarkBox(image);
            int mixed = 0;
            for (int y = box.top() & ~1; y < box.bottom(); y += 2)
                for (int x = box.left() & ~1; x < box.right(); x += 2) {
                    const QRgb p = image.pixel(x, y);
                    mixed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p;
                }
            EXPECT_GT(mixed, 10) << "the name's edges are set at the screen's resolution";
        }
    }
}

TEST_F(ScaledViewTest, AnotherScreensRatioGivesANewImage)
{
    CreateViewOn(Screen("ratio2"));
    ExpectImageAt(2.0);
    DrawStroke(m_view.get(), kTwoPoints);
    ASSERT_FALSE(AllWhite(m_view->Image()));

    m_view->windowHandle()->setScreen(Screen("ratio1.5"));
    m_view->move(Screen("ratio1.5")->geometry().topLeft() + QPoint(20, 20));
    ASSERT_TRUE(WaitFor([&] { return m_view->Image().devicePixelRatio() == 1.5; })) << "the image kept its ratio";
    ExpectImageAt(1.5);
    EXPECT_TRUE(AllWhite(m_view->Image())) << "drawn afresh, as after a resize";

    DrawStroke(m_view.get(), kTwoPoints);
    const std::vector<CBlob> circles = FindBlobs(m_view->Image(), kRed);
    ASSERT_EQ(circles.size(), 17u);
    EXPECT_NEAR((circles[16].minX + circles[16].maxX + 1) / 2.0 / 1.5, 170.0, 1.0 / 1.5);
}

} // namespace
} // namespace tarlo
