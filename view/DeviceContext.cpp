// Shapes and lines are set pixel by pixel rather than through QPainter, so that they keep the
// window system's geometry exactly (corners exclusive on the right and bottom, a line without
// its end pixel, no antialiasing) whatever the Qt version. Only text goes through QPainter.
// On an image of pixel ratio s, logical coordinate v begins at image pixel floor(v * s + 0.5):
// each shape is worked out on those image pixels, so that it is as sharp as the screen allows.
#include "view/DeviceContext.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cassert>
#include <cmath>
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

CDeviceContext::CDeviceContext(QImage& image, const QFont& font, QSize logical)
    : m_image(image), m_font(font), m_scale(image.devicePixelRatio()), m_logical(logical)
{
    assert(image.format() == QImage::Format_RGB32);
    assert(m_scale > 0.0);
    if (m_logical.isEmpty()) // an image a little larger than the area rounds down to it
        m_logical = QSize(static_cast<int>(std::floor(image.width() / m_scale + 1e-6)),
                          static_cast<int>(std::floor(image.height() / m_scale + 1e-6)));
}

int CDeviceContext::ToDevice(double v) const { return static_cast<int>(std::floor(v * m_scale + 0.5)); }

int CDeviceContext::PenWidth() const { return std::max(1, ToDevice(m_pen.width)); }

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
    const int width = PenWidth();
    if (width == 1) {
        SetPixel(x, y, m_pen.color);
        return;
    }
    for (int dy = 0; dy < width; ++dy)
        FillSpan(x, x + width - 1, y + dy, m_pen.color);
}

// The pen runs centred on the frame cells l..r-1, t..b-1; what lies inside the pen's band is
// filled with the brush.
void CDeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    const int before = (m_pen.width - 1) / 2; // pen cells outside the frame, left and top
    const int after = m_pen.width / 2;        // and right and bottom
    const int width = PenWidth();
    const int outerLeft = ToDevice(left - before), outerRight = ToDevice(right + after) - 1;
    const int outerTop = ToDevice(top - before), outerBottom = ToDevice(bottom + after) - 1;
    for (int y = outerTop; y <= outerBottom; ++y) {
        const bool penRow = y < outerTop + width || y > outerBottom - width;
        if (penRow) {
            FillSpan(outerLeft, outerRight, y, m_pen.color);
            continue;
        }
        FillSpan(outerLeft, outerLeft + width - 1, y, m_pen.color);
        FillSpan(outerLeft + width, outerRight - width, y, kWhite);
        FillSpan(outerRight - width + 1, outerRight, y, m_pen.color);
    }
}

// The ellipse fits the box [left, right] x [top, bottom] (pixel edges), so it covers the cells
// left..right-1; the pen is a band of its width centred on that outline, the inside is brush.
void CDeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    const double centreX = (left + right) / 2.0 * m_scale, centreY = (top + bottom) / 2.0 * m_scale;
    const double radiusX = (right - left) / 2.0 * m_scale, radiusY = (bottom - top) / 2.0 * m_scale;
    const double half = m_pen.width / 2.0 * m_scale;
    const int reach = PenWidth() + 1; // image pixels beyond the box the band can touch
    for (int y = ToDevice(top) - reach; y < ToDevice(bottom) + reach; ++y) {
        for (int x = ToDevice(left) - reach; x < ToDevice(right) + reach; ++x) {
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

void CDeviceContext::MoveTo(int x, int y) { m_position = CPoint{x, y}; }

// Bresenham from the current position, on image pixels, with a pen dot at each step. A step
// whose one-logical-pixel core would reach into the end pixel is left out (at ratio 1, only the
// end pixel itself). Coordinates are client pixels of the window, so their differences fit an int.
void CDeviceContext::LineTo(int endX, int endY)
{
    const int offset = -ToDevice((m_pen.width - 1) / 2); // the dot is centred on the line
    const int core = std::max(1, ToDevice(1));
    const int x = ToDevice(endX), y = ToDevice(endY);
    const int endRight = ToDevice(endX + 1), endBottom = ToDevice(endY + 1); // the end pixel
    int cx = ToDevice(m_position.x), cy = ToDevice(m_position.y);
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int stepX = cx < x ? 1 : -1, stepY = cy < y ? 1 : -1;
    int error = dx + dy;
    while (cx != x || cy != y) {
        const bool intoEnd = cx < endRight && cx + core > x && cy < endBottom && cy + core > y;
        if (!intoEnd)
            PenDot(cx + offset, cy + offset);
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
    m_position = CPoint{endX, endY};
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

int CDeviceContext::DrawWrappedText(const char* text, const CRect& rect)
{
    const int width = std::max(1, rect.right - rect.left);
    const QString words = QString::fromUtf8(text);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    const int wordFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QFontMetrics metrics(m_font);
    // Word wrap unless a word alone is wider than the line: then anywhere.
    const QRect byWords = metrics.boundingRect(QRect(0, 0, width, 1 << 20), wordFlags, words);
    const int used = byWords.width() <= width ? wordFlags : flags;
    const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20), used, words);
    const QRect box(rect.left, rect.top, width, std::max(needed.height(), rect.bottom - rect.top));
    QPainter painter(&m_image);
    painter.fillRect(box, QColor::fromRgb(kWhite));
    painter.setFont(m_font);
    painter.setPen(QColor::fromRgb(kBlack));
    painter.setClipRect(box);
    painter.drawText(box, used, words);
    return box.bottom() + 1;
}

CRect CDeviceContext::GetClipBox() const { return CRect{0, 0, m_logical.width(), m_logical.height()}; }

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
