// CPoint: one stroke position in client-area pixels of the view, x to the right, y downwards,
// two 32-bit signed integers. Strokes, the examples file and the resampling all share it; it
// knows nothing of windows.
#pragma once

#include <cstdint>
#include <vector>

namespace tarlo {

// Values may be negative or beyond the client size: the view keeps receiving positions while it
// holds the mouse capture.
struct CPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

using CPointArray = std::vector<CPoint>;

} // namespace tarlo
