// Pictures of gestures: the template's path in the angle convention, the dot at the start and the
// arrowhead halfway, strokes that go nowhere, and pictures drawn at the screen's resolution.
#include "view/GesturePicture.h"

#include "gesture/GestureTables.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <cmath>

namespace tarlo {
namespace {

const QColor kInk(0, 0, 0);

bool Inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) >= 128; }

QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(GesturePictureTest, TemplatePathsGoTheirTemplatesWay)
{
    const struct {
        int gestureClass;
        QPointF end; // after 16 unit segments from (0, 0)
        std::size_t points;
    } rows[] = {
        {1, {0, 16}, 17},   // down: 0 degrees is +y
        {4, {16, 0}, 17},   // right: 90 degrees is +x
        {0, {0, -16}, 17},  // up
        {5, {-16, 0}, 17},  // left
        {10, {0, 0}, 17},   // rectangle: back where it started
        {2, {-1.5, 0}, 18}, // up-down: the way back beside the way there, by one more point
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(GestureNames[row.gestureClass]);
        const std::vector<QPointF> path = BuiltInPath(row.gestureClass);
        ASSERT_EQ(path.size(), row.points);
        EXPECT_EQ(path.front(), QPointF(0, 0));
        EXPECT_NEAR(path.back().x(), row.end.x(), 1e-6);
        EXPECT_NEAR(path.back().y(), row.end.y(), 1e-6);
    }
}

// The start has the dot, the middle the wider arrowhead, its base before its tip along the way
// the gesture goes: a picture drawn the wrong way round tells the user to draw it backwards.
TEST(GesturePictureTest, TheDotIsAtTheStartAndTheArrowheadHalfwayPointsTheWay)
{
    const struct {
        int gestureClass;
        bool vertical;
        bool forwards; // it goes towards the far (right or bottom) side
    } rows[] = {
        {1, true, true},
        {0, true, false},
        {4, false, true},
        {5, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(GestureNames[row.gestureClass]);
        const QImage image = GesturePixmap(BuiltInPath(row.gestureClass), 64, 1.0, kInk).toImage();
        const int length = image.width();
        std::vector<int> widths(static_cast<std::size_t>(length));
        for (int along = 0; along < length; ++along)
            for (int across = 0; across < length; ++across)
                widths[static_cast<std::size_t>(along)] +=
                    row.vertical ? Inked(image, across, along) : Inked(image, along, across);
        const auto widest = [&](int from, int to) {
            return static_cast<int>(std::max_element(widths.begin() + from, widths.begin() + to) - widths.begin());
        };
        const int start = row.forwards ? widest(0, length / 4) : widest(length - length / 4, length);
        const int arrow = widest(length / 4, length - length / 4);
        EXPECT_GT(widths[static_cast<std::size_t>(start)], 6) << "a dot wider than the line";
        EXPECT_GT(widths[static_cast<std::size_t>(arrow)], widths[static_cast<std::size_t>(start)] + 2)
            << "an arrowhead wider than the dot";
        EXPECT_EQ(arrow < length / 2, row.forwards) << "its base comes first: " << arrow;
    }
}

TEST(GesturePictureTest, AStrokeThatWentNowhereIsItsDotAndAnEmptyPathIsNothing)
{
    const CPoint still[] = {{5, 5}, {5, 5}};
    const QImage dot = GesturePixmap(StrokePath(still), 32, 1.0, kInk).toImage();
    const QRect box = InkBox(dot);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.center().x(), 16, 1);
    EXPECT_NEAR(box.center().y(), 16, 1);
    EXPECT_LT(box.width(), 8);
    EXPECT_TRUE(InkBox(GesturePixmap({}, 32, 1.0, kInk).toImage()).isEmpty());
}

// At ratio 2 a picture has four times the pixels and the same look: the icon (a menu's, the
// gallery's) is drawn at the device size, not enlarged from the small one.
// A gesture of several strokes lifts the pen between them: an X drawn as two bars shows no line
// from the first bar's end to the second's start (down its right side), which the strokes joined
// would draw.
TEST(GesturePictureTest, TheStrokesOfAGestureAreDrawnApart)
{
    CPointArray points;
    for (int i = 0; i <= 10; ++i)
        points.push_back(CPoint{10 * i, 10 * i});
    for (int i = 0; i <= 10; ++i)
        points.push_back(CPoint{100 - 10 * i, 10 * i});
    const CStrokeBreaks breaks{11};
    const QImage apart = GesturePixmap(GesturePath(CStrokesView{points, breaks}), 64, 1.0, kInk).toImage();
    const QImage joined = GesturePixmap(StrokePath(points), 64, 1.0, kInk).toImage();
    const QRect box = InkBox(apart);
    const int right = box.right() - 1, middle = box.center().y();
    EXPECT_TRUE(Inked(joined, right, middle));
    EXPECT_FALSE(Inked(apart, right, middle));
    EXPECT_TRUE(Inked(apart, box.center().x(), middle)) << "where the bars cross";
}

// The arrowhead of a gesture of several strokes lies on its first stroke, halfway, as the dot lies
// at its start: two bars drawn downwards, left then right, show it on the left bar's middle and
// nothing wider than the line on the right one (not an arrow across the lift between them).
TEST(GesturePictureTest, TheArrowheadOfAGestureOfSeveralStrokesIsOnItsFirstStroke)
{
    CPointArray points;
    for (int x : {0, 100})
        for (int i = 0; i <= 10; ++i)
            points.push_back(CPoint{x, 10 * i});
    const CStrokeBreaks breaks{11};
    const QImage image = GesturePixmap(GesturePath(CStrokesView{points, breaks}), 64, 1.0, kInk).toImage();
    const int side = image.width();
    const auto widest = [&](int fromX, int toX, int fromY, int toY) {
        int most = 0;
        for (int y = fromY; y < toY; ++y) {
            int width = 0;
            for (int x = fromX; x < toX; ++x)
                width += Inked(image, x, y);
            most = std::max(most, width);
        }
        return most;
    };
    const int line = widest(side / 2, side, side / 4, side / 3); // the right bar, above its middle
    EXPECT_GT(widest(0, side / 2, side / 3, 2 * side / 3), line + 4) << "the arrowhead on the left bar's middle";
    EXPECT_LE(widest(side / 2, side, 0, side), line + 1) << "no arrowhead nor dot on the right bar";
}

TEST(GesturePictureTest, PicturesAreDrawnAtTheScreensResolution)
{
    const std::vector<QPointF> path = BuiltInPath(20); // helix: turns a blur would merge
    const QPixmap small = GesturePixmap(path, 24, 1.0, kInk);
    const QPixmap sharp = GesturePixmap(path, 24, 2.0, kInk);
    EXPECT_EQ(small.size(), QSize(24, 24));
    EXPECT_EQ(sharp.size(), QSize(48, 48));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    // The same place in logical pixels, within a device pixel of the small one's box.
    const QRect smallBox = InkBox(small.toImage());
    const QRect sharpBox = InkBox(sharp.toImage());
    EXPECT_NEAR(sharpBox.left() / 2.0, smallBox.left(), 1.0);
    EXPECT_NEAR(sharpBox.right() / 2.0, smallBox.right(), 1.0);
    EXPECT_NEAR(sharpBox.top() / 2.0, smallBox.top(), 1.0);
    EXPECT_NEAR(sharpBox.bottom() / 2.0, smallBox.bottom(), 1.0);
    EXPECT_NE(sharp.toImage(), small.scaled(48, 48).toImage()) << "more than the small one enlarged";

    const QIcon icon = GestureIcon(path, kInk);
    const QPixmap fromIcon = icon.pixmap(QSize(24, 24), 2.0);
    EXPECT_EQ(fromIcon.size(), QSize(48, 48));
    EXPECT_EQ(fromIcon.devicePixelRatio(), 2.0);
    EXPECT_EQ(fromIcon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              small.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace
} // namespace tarlo
