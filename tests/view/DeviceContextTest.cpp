// The device context draws with the window system's geometry: a shape with corners (l, t) and
// (r, b) covers l..r-1 and t..b-1, a line leaves out its end pixel, nothing is antialiased, and
// everything is clipped by the image. The expected pictures are drawn by hand below.
#include "view/DeviceContext.h"

#include <QApplication>
#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarlo {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);

// The image as text: '#' black, 'R' red, '.' white, '?' anything else.
std::string Picture(const QImage& image)
{
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            text += p == qRgb(0, 0, 0) ? '#' : p == kRed ? 'R' : p == qRgb(255, 255, 255) ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

// Shapes drawn on a 10 x 8 image whose every pixel starts grey, so that white drawn by the
// brush shows as '.' and untouched pixels as '?'.
struct ShapeCase {
    const char* why;
    std::function<void(CDeviceContext&)> draw;
    const char* expected;
};

TEST(DeviceContextTest, ShapesKeepTheWindowGeometry)
{
    const ShapeCase cases[] = {
        {"marker square of (4, 3): corners (2, 1)-(6, 5), right and bottom edges excluded",
         [](CDeviceContext& dc) { dc.Rectangle(2, 1, 6, 5); },
         "??????????\n"
         "??####????\n"
         "??#..#????\n"
         "??#..#????\n"
         "??####????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"},
        {"red 3-pixel circle of (4, 3): the pen is centred on the outline 2..5, so it reaches 1 beyond",
         [](CDeviceContext& dc) {
             dc.SelectPen(CPen{kRed, 3});
             dc.Ellipse(2, 1, 6, 5);
         },
         "??RRRR????\n"
         "?RRRRRR???\n"
         "?RRRRRR???\n"
         "?RRRRRR???\n"
         "?RRRRRR???\n"
         "??RRRR????\n"
         "??????????\n"
         "??????????\n"},
        {"thin circle with the same corners: outline within x 2..5, white inside",
         [](CDeviceContext& dc) { dc.Ellipse(2, 1, 6, 5); },
         "??????????\n"
         "??####????\n"
         "??#..#????\n"
         "??#..#????\n"
         "??####????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"},
        {"a line leaves out its end pixel; a second line goes on from there",
         [](CDeviceContext& dc) {
             dc.MoveTo(1, 1);
             dc.LineTo(6, 1);
             dc.LineTo(6, 4);
         },
         "??????????\n"
         "?######???\n"
         "??????#???\n"
         "??????#???\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"},
        {"a diagonal polyline, end pixel left out",
         [](CDeviceContext& dc) {
             const CPoint points[] = {{0, 0}, {4, 4}};
             dc.Polyline(points, 2);
         },
         "#?????????\n"
         "?#????????\n"
         "??#???????\n"
         "???#??????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"},
        {"a line of no length draws nothing (a learning-curve column of height 0)",
         [](CDeviceContext& dc) {
             dc.MoveTo(3, 3);
             dc.LineTo(3, 3);
         },
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"},
        {"shapes beyond the edges, negative corners included, are clipped",
         [](CDeviceContext& dc) {
             dc.Rectangle(-2, -2, 2, 2);
             dc.Rectangle(8, 6, 12, 10);
             dc.MoveTo(-100, 7);
             dc.LineTo(100, 7);
         },
         ".#????????\n"
         "##????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "??????????\n"
         "????????##\n"
         "##########\n"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.why);
        QImage image(10, 8, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        CDeviceContext dc(image, QApplication::font());
        c.draw(dc);
        EXPECT_EQ(Picture(image), c.expected);
    }
}

TEST(DeviceContextTest, SelectPenReturnsThePenItReplaces)
{
    QImage image(4, 4, QImage::Format_RGB32);
    CDeviceContext dc(image, QApplication::font());
    const CPen first = dc.SelectPen(CPen{kRed, 3});
    EXPECT_EQ(first.color, qRgb(0, 0, 0)); // the default pen: thin black
    EXPECT_EQ(first.width, 1);
    const CPen red = dc.SelectPen(first);
    EXPECT_EQ(red.color, kRed);
    EXPECT_EQ(red.width, 3);
}

TEST(DeviceContextTest, ClipBoxIsTheWholeImage)
{
    QImage image(250, 377, QImage::Format_RGB32);
    CDeviceContext dc(image, QApplication::font());
    const CRect box = dc.GetClipBox();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 250);
    EXPECT_EQ(box.bottom, 377);
}

// The text is black on white, from the rectangle's top left, and never leaves the rectangle
// even when the font is far too big for it.
TEST(DeviceContextTest, TextStaysInsideItsRectangleOnAnOpaqueBackground)
{
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    QFont big = QApplication::font();
    big.setPixelSize(60);
    CDeviceContext dc(image, big);
    dc.DrawText("down-right cross", CRect{20, 20, 200, 50});

    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= 20 && x < 200 && y >= 20 && y < 50;
            const QRgb p = image.pixel(x, y);
            if (!inside) {
                ASSERT_EQ(p, qRgb(128, 128, 128)) << "drawn outside the rectangle at " << x << "," << y;
            }
            black += p == qRgb(0, 0, 0);
        }
    }
    EXPECT_GT(black, 0);
    // The background is opaque: the grey behind the text's extent has become white.
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(199, 20), qRgb(255, 255, 255));
}

} // namespace
} // namespace tarlo
