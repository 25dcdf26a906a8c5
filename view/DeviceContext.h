// CDeviceContext: immediate drawing into the view's backing image, with the window system's
// geometry: a shape given by corners (l, t)-(r, b) covers pixels l..r-1 and t..b-1, and a line
// leaves out its end pixel. Opened for one handler and released straight after; it is also the
// canvas a training run draws its learning curve on. It knows nothing of strokes or networks.
//
// Coordinates and pen widths are logical pixels, those of the window. The image may have more
// pixels than that (its device pixel ratio, on a scaled screen): shapes then keep their logical
// place and size and are set at the image's own resolution. At ratio 1 a logical pixel is one
// image pixel.
#pragma once

#include "stroke/StrokeFeatures.h"
#include "training/CurveCanvas.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>

#include <functional>

namespace tarlo {

// A solid pen: colour and width in pixels (1 is the thin default pen).
struct CPen {
    QRgb color = qRgb(0, 0, 0);
    int width = 1;
};

class CDeviceContext : public ICurveCanvas {
public:
    // Draws into image, which must outlive this object; text uses font. The context starts
    // with the thin black pen, the white brush and an opaque white text background. logical is
    // the drawing area in logical pixels; empty: the image's size divided by its pixel ratio.
    CDeviceContext(QImage& image, const QFont& font, QSize logical = QSize());

    // Selects pen and returns the one it replaces, so the caller can select it back.
    CPen SelectPen(const CPen& pen);

    // Outline with the pen, inside with the white brush; corners as above.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Lines through points[0 .. count) with the pen; the last point itself is not drawn.
    void Polyline(const CPoint* points, int count);
    // One line of black text at the top left of rect, clipped to it, on a white background that
    // covers only the text's own extent.
    void DrawText(const char* text, const CRect& rect);
    // The same text broken into lines at its spaces (inside a word too long for a line) so that
    // it keeps within rect's width, as many lines as it takes below rect's top, over white;
    // returns the bottom of its last line.
    int DrawWrappedText(const char* text, const CRect& rect);

    // The whole drawing area, in logical pixels.
    CRect GetClipBox() const override;
    void MoveTo(int x, int y) override;
    // A line from the current position to (x, y), without (x, y); (x, y) becomes current.
    void LineTo(int x, int y) override;
    // Forwards to the progress hook, if any (the view repaints itself from it).
    void Progress(std::uint32_t done, std::uint32_t total) override;
    void SetProgressHook(std::function<void(std::uint32_t, std::uint32_t)> hook);

private:
    // Image pixels from here on.
    void SetPixel(int x, int y, QRgb color);
    // A pen dot whose top left is (x, y): a square as wide as the pen in image pixels.
    void PenDot(int x, int y);
    void FillSpan(int left, int right, int y, QRgb color); // pixels left..right inclusive
    // The image column or row where logical coordinate v begins.
    int ToDevice(double v) const;
    // The pen's width in image pixels, at least one.
    int PenWidth() const;

    QImage& m_image;
    QFont m_font;
    double m_scale = 1.0; // image pixels per logical pixel
    QSize m_logical;
    CPen m_pen;
    CPoint m_position;
    std::function<void(std::uint32_t, std::uint32_t)> m_progressHook;
};

} // namespace tarlo
