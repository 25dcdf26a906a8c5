// Shapes and lines are set pixel by pixel rather than through QPainter, so that they keep the
// window system's geometry exactly (corners exclusive on the right and bottom, a line without
// its end pixel, no antialiasing) whatever the Qt version. Only text goes through QPainter.
#include "view/DeviceContext.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace tarlo {

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// Whether the pixel centre (u, v), taken from the ellipse's centre, lies strictly inside the
// axis-aligned ellipse of radii a and b (pixels). An ellipse without area holds nothing.
bool InsideEllipse(double u, double v, double a, double b)
{
    if (a <= 0.0 || b <= 0.0)
        return false;
    return (u * u) / (a * a) + (v * v) / (b * b) < 1.0;
}

} // namespace

CDeviceContext::CDeviceContext(QImage& image, const QFont& font) : m_image(image), m_font(font)
{
    assert(image.format() == QImage::Format_RGB32);
}

CPen CDeviceContext::SelectPen(const CPen& pen)
{
    assert(pen.width >= 1);
    return std::exchange(m_pen, pen);
}

void CDeviceContext::SetPixel(int x, int y, QRgb color)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return; // clipped by the window
    reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = color;
}

void CDeviceContext::FillSpan(int left, int right, int y, QRgb color)
{
    if (y < 0 || y >= m_image.height())
        return;
    left = std::max(left, 0);
    right = std::min(right, m_image.width() - 1);
    QRgb* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
    for (int x = left; x <= right; ++x)
        row[x] = color;
}

void CDeviceContext::PenDot(int x, int y)
{
    if (m_pen.width == 1) {
        SetPixel(x, y, m_pen.color);
        return;
    }
    const int first = -(m_pen.width - 1) / 2;
    for (int dy = first; dy < first + m_pen.width; ++dy)
        FillSpan(x + first, x + first + m_pen.width - 1, y + dy, m_pen.color);
}

// The pen runs centred on the frame cells l..r-1, t..b-1; what lies inside the pen's band is
// filled with the brush.
void CDeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    const int before = (m_pen.width - 1) / 2; // pen cells outside the frame, left and top
    const int after = m_pen.width / 2;         // and right and bottom
    const int outerLeft = left - before, outerRight = right - 1 + after;
    const int outerTop = top - before, outerBottom = bottom - 1 + after;
    for (int y = outerTop; y <= outerBottom; ++y) {
        const bool penRow = y < outerTop + m_pen.width || y > outerBottom - m_pen.width;
        if (penRow) {
            FillSpan(outerLeft, outerRight, y, m_pen.color);
            continue;
        }
        FillSpan(outerLeft, outerLeft + m_pen.width - 1, y, m_pen.color);
        FillSpan(outerLeft + m_pen.width, outerRight - m_pen.width, y, kWhite);
        FillSpan(outerRight - m_pen.width + 1, outerRight, y, m_pen.color);
    }
}

// The ellipse fits the box [left, right] x [top, bottom] (pixel edges), so it covers the cells
// left..right-1; the pen is a band of its width centred on that outline, the inside is brush.
void CDeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    const double centreX = (left + right) / 2.0, centreY = (top + bottom) / 2.0;
    const double radiusX = (right - left) / 2.0, radiusY = (bottom - top) / 2.0;
    const double half = m_pen.width / 2.0;
    const int reach = m_pen.width; // pixels beyond the box the band can touch
    for (int y = top - reach; y < bottom + reach; ++y) {
        for (int x = left - reach; x < right + reach; ++x) {
            const double u = x + 0.5 - centreX, v = y + 0.5 - centreY;
            if (InsideEllipse(u, v, radiusX - half, radiusY - half))
                SetPixel(x, y, kWhite);
            else if (InsideEllipse(u, v, radiusX + half, radiusY + half))
                SetPixel(x, y, m_pen.color);
        }
    }
}

void CDeviceContext::Polyline(const CPoint* points, int count)
{
    if (count < 2)
        return;
    MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
}

void CDeviceContext::MoveTo(int x, int y)
{
    m_position = CPoint{x, y};
}

// Bresenham from the current position; every pixel but the end one. Coordinates are client
// pixels of the window, so their differences fit an int.
void CDeviceContext::LineTo(int x, int y)
{
    int cx = m_position.x, cy = m_position.y;
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int stepX = cx < x ? 1 : -1, stepY = cy < y ? 1 : -1;
    int error = dx + dy;
    while (cx != x || cy != y) {
        PenDot(cx, cy);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += stepX;
        }
        if (twice <= dx) {
            error += dx;
            cy += stepY;
        }
    }
    m_position = CPoint{x, y};
}

void CDeviceContext::DrawText(const char* text, const CRect& rect)
{
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QPainter painter(&m_image);
    painter.setFont(m_font);
    painter.setPen(QColor::fromRgb(kBlack));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(kWhite));
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromUtf8(text));
}

CRect CDeviceContext::GetClipBox() const
{
    return CRect{0, 0, m_image.width(), m_image.height()};
}

void CDeviceContext::Progress(std::uint32_t done, std::uint32_t total)
{
    if (m_progressHook)
        m_progressHook(done, total);
}

void CDeviceContext::SetProgressHook(std::function<void(std::uint32_t, std::uint32_t)> hook)
{
    m_progressHook = std::move(hook);
}

} // namespace tarlo
