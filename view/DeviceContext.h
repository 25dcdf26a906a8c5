// CDeviceContext: immediate drawing into the view's backing image, with the window system's
// geometry: a shape given by corners (l, t)-(r, b) covers pixels l..r-1 and t..b-1, and a line
// leaves out its end pixel. Opened for one handler and released straight after; it is also the
// canvas a training run draws its learning curve on. It knows nothing of strokes or networks.
#pragma once

#include "training/CurveCanvas.h"
#include "view/StrokeFeatures.h"

#include <QFont>
#include <QImage>
#include <QRgb>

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
    // with the thin black pen, the white brush and an opaque white text background.
    CDeviceContext(QImage& image, const QFont& font);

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

    // The whole image, in pixels.
    CRect GetClipBox() const override;
    void MoveTo(int x, int y) override;
    // A line from the current position to (x, y), without (x, y); (x, y) becomes current.
    void LineTo(int x, int y) override;
    // Forwards to the progress hook, if any (the view repaints itself from it).
    void Progress(std::uint32_t done, std::uint32_t total) override;
    void SetProgressHook(std::function<void(std::uint32_t, std::uint32_t)> hook);

private:
    void SetPixel(int x, int y, QRgb color);
    // A pen dot at (x, y): a width x width square centred there (one pixel for the thin pen).
    void PenDot(int x, int y);
    void FillSpan(int left, int right, int y, QRgb color); // pixels left..right inclusive

    QImage& m_image;
    QFont m_font;
    CPen m_pen;
    CPoint m_position;
    std::function<void(std::uint32_t, std::uint32_t)> m_progressHook;
};

} // namespace tarlo
