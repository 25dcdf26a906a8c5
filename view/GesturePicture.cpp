#include "view/GesturePicture.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarlo {

namespace {

// Proportions of a picture, as fractions of its side (of kPlainSide pixels or less): the margin keeps the dot and the
// arrowhead inside, the line is thin enough for a 16-pixel menu picture to show a helix's turns.
constexpr qreal kMargin = 0.14;
constexpr qreal kLineWidth = 0.065;
constexpr qreal kDotRadius = 0.07;
constexpr qreal kArrowLength = 0.22;
constexpr qreal kArrowHalfWidth = 0.13;
constexpr qreal kPlainSide = 48.0;

// A template's turn of 180 degrees, give or take 20 (the cosine of 160 degrees is below minus
// this), goes back beside its way there, this many segment lengths from it.
constexpr double kBackTurnCosine = 0.9396926;
constexpr qreal kBackGap = 1.5;

bool IsPenUp(const QPointF& p) { return std::isnan(p.x()); }

// Draws path fitted into square (logical units of painter).
void DrawGesture(QPainter& painter, std::span<const QPointF> path, const QRectF& square, const QColor& ink)
{
    if (path.empty())
        return;
    const qreal side = std::min(square.width(), square.height());
    // The pen, the dot, the arrowhead and the margin grow with the picture up to kPlainSide
    // pixels, then only as the square root of the side: a large picture (the guided teaching's)
    // keeps a fine line instead of a thick one.
    const qreal scaleSide = side <= kPlainSide ? side : kPlainSide * std::sqrt(side / kPlainSide);
    // Not QRectF's union: it leaves out empty rectangles, and a straight path's box is one.
    QPointF low = path.front(), high = path.front();
    for (const QPointF& p : path) {
        if (IsPenUp(p))
            continue;
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    const QRectF bounds(low, high);
    const qreal room = side - 2.0 * scaleSide * kMargin;
    const qreal extent = std::max(bounds.width(), bounds.height());
    const qreal scale = extent > 0.0 ? room / extent : 0.0;
    const QPointF centre = square.center();
    std::vector<QPointF> points;
    points.reserve(path.size());
    for (const QPointF& p : path)
        points.push_back(IsPenUp(p) ? p : centre + (p - bounds.center()) * scale);
    // The segments drawn: those between two points of one stroke.
    const auto drawn = [&](std::size_t i) { return !IsPenUp(points[i - 1]) && !IsPenUp(points[i]); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, scaleSide * kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t first = 0; first < points.size();) { // each stroke's polyline
        std::size_t end = first;
        while (end < points.size() && !IsPenUp(points[end]))
            ++end;
        if (end - first > 1)
            painter.drawPolyline(points.data() + first, static_cast<int>(end - first));
        first = end + 1;
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // The arrowhead halfway along the first stroke (the whole path for one), pointing the way it
    // goes there (along arrowLength of travel, so that a wobble does not turn it): clear of both
    // ends, so that a closed shape's end, which comes back to its start, covers nothing, and never
    // across the lift to a next stroke, a way no stroke goes.
    const qreal arrowLength = scaleSide * kArrowLength;
    qreal total = 0.0; // the first stroke's length
    for (std::size_t i = 1; i < points.size() && !IsPenUp(points[i]); ++i)
        total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    const auto at = [&](qreal distance) { // the point `distance` along the path
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (!drawn(i))
                continue;
            const QPointF step = points[i] - points[i - 1];
            const qreal length = std::hypot(step.x(), step.y());
            if (distance <= length && length > 0.0)
                return points[i - 1] + step * (distance / length);
            distance -= length;
        }
        return IsPenUp(points.back()) ? points.front() : points.back();
    };
    const qreal middle = total / 2.0;
    const QPointF tip = at(std::min(total, middle + arrowLength / 2.0));
    const QPointF along = tip - at(std::max(0.0, middle - arrowLength / 2.0));
    const qreal alongLength = std::hypot(along.x(), along.y());
    if (alongLength > 0.0) {
        const QPointF unit = along / alongLength;
        const QPointF across(-unit.y(), unit.x());
        const QPointF base = tip - unit * arrowLength;
        const qreal half = scaleSide * kArrowHalfWidth;
        const QPolygonF head{tip, base + across * half, base - across * half};
        painter.drawPolygon(head);
    }
    // The start's dot last, over everything else.
    const qreal dot = scaleSide * kDotRadius;
    painter.drawEllipse(points.front(), dot, dot);
    painter.restore();
}

// Draws the path at any size and ratio it is asked for: QIcon asks for the device size on a scaled
// screen, so each picture is drawn at the screen's resolution.
class CGestureIconEngine : public QIconEngine {
public:
    CGestureIconEngine(std::vector<QPointF> path, QColor ink) : m_path(std::move(path)), m_ink(ink) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        DrawGesture(*painter, m_path, square, Ink(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return GesturePixmap(m_path, std::max(1, std::min(size.width(), size.height())), 1.0, Ink(mode));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QIconEngine* clone() const override { return new CGestureIconEngine(m_path, m_ink); }
    bool isNull() override { return m_path.empty(); }

private:
    // A greyed-out item (a menu's name with no stroke to teach) shows its picture faded.
    QColor Ink(QIcon::Mode mode) const
    {
        if (mode != QIcon::Disabled)
            return m_ink;
        QColor faded = m_ink;
        faded.setAlphaF(m_ink.alphaF() * 0.4f);
        return faded;
    }

    std::vector<QPointF> m_path;
    QColor m_ink;
};

} // namespace

std::vector<QPointF> BuiltInPath(int gestureClass)
{
    const std::array<CPathPoint, kPointCount> points = TemplatePath(gestureClass);
    std::vector<QPointF> path;
    path.reserve(kPointCount + 1);
    QPointF aside(0.0, 0.0); // where the way back has moved the rest of the path
    path.emplace_back(points[0].x, points[0].y);
    for (int j = 1; j < kPointCount; ++j) {
        const QPointF step(points[j].x - points[j - 1].x, points[j].y - points[j - 1].y);
        // A gesture that turns straight back (up-down) would go back over its own line: the way
        // back goes beside it, so both show. Segments have length 1, so their dot product is the
        // cosine of the turn.
        if (j > 1) {
            const QPointF before(points[j - 1].x - points[j - 2].x, points[j - 1].y - points[j - 2].y);
            if (QPointF::dotProduct(before, step) < -kBackTurnCosine) {
                aside += QPointF(-step.y(), step.x()) * kBackGap;
                path.push_back(path.back() + QPointF(-step.y(), step.x()) * kBackGap);
            }
        }
        path.push_back(QPointF(points[j].x, points[j].y) + aside);
    }
    return path;
}

std::vector<QPointF> StrokePath(std::span<const CPoint> points)
{
    std::vector<QPointF> path;
    path.reserve(points.size());
    for (const CPoint& p : points)
        path.emplace_back(p.x, p.y);
    return path;
}

std::vector<QPointF> GesturePath(const CStrokesView& gesture)
{
    std::vector<QPointF> path;
    path.reserve(gesture.points.size() + gesture.breaks.size());
    for (std::size_t s = 0; s < gesture.Count(); ++s) {
        if (s > 0)
            path.push_back(kPenUp);
        for (const CPoint& p : gesture.Stroke(s))
            path.emplace_back(p.x, p.y);
    }
    return path;
}

std::vector<QPointF> PicturePathOf(const CGestureSet& set, std::size_t index, std::span<const CExample> examples)
{
    if (set.IsBuiltIn(index))
        return BuiltInPath(set.BuiltInClass(index));
    for (const CExample& example : examples) {
        if (example.gestureClass == static_cast<int>(index))
            return GesturePath(example.Strokes());
    }
    return {};
}

QPixmap GesturePixmap(std::span<const QPointF> path, int side, qreal ratio, const QColor& ink)
{
    const int device = std::max(1, static_cast<int>(std::lround(side * ratio)));
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    {
        // Drawn in device pixels, so a picture depends on its device size alone: the icon's
        // 48-pixel picture for a 24-pixel place at ratio 2 is this one's, pixel for pixel.
        QPainter painter(&pixmap);
        DrawGesture(painter, path, QRectF(0, 0, device, device), ink);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon GestureIcon(std::vector<QPointF> path, const QColor& ink)
{
    return QIcon(new CGestureIconEngine(std::move(path), ink));
}

} // namespace tarlo
