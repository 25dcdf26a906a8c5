// ICurveCanvas: where a training run draws its learning curve. The view plugs in its device
// context, the command-line tool a recorder; the run itself knows no window. Coordinates are
// device pixels, y downwards.
#pragma once

#include <cstdint>

namespace tarlo {

// A rectangle by its corners; right and bottom are the first column and row outside it.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class ICurveCanvas {
public:
    virtual ~ICurveCanvas() = default;
    // Read once at the start of a run: the curve's width is right - left, its baseline bottom - top.
    virtual CRect GetClipBox() const = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Called after every iteration: done of total iterations finished. Default: nothing.
    virtual void Progress(std::uint32_t done, std::uint32_t total)
    {
        (void)done;
        (void)total;
    }
};

} // namespace tarlo
