/*
 * Holds the names and direction templates of the built-in gestures and the two functions that work
 * with class numbers. A class number is the row in both tables, so a row moved in one must move in
 * the other. WinningClass turns a network's outputs into an index, which is such a row only when
 * the outputs are in class order. TemplatePath goes the other way, from a row to a polyline that
 * can be drawn. The tables are constant and neither function keeps state, so calls may come in any
 * order.
 */
#include "GestureTables.h"

#include "gesture/Angles.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace tarlo {

// The tables keep their columns.
// clang-format off
const char* const GestureNames[kClassCount] = {
    "up",         "down",        "up-down",     "down-up",         "right",
    "left",       "right-left",  "left-right",  "down-right",      "up-left",
    "rectangle",  "down-left",   "up-right",    "left arrow",      "right arrow",
    "zigzag",     "down arrow",  "up arrow",    "down-left cross", "down-right cross",
    "helix",      "triangle",    "hour-glass",  "flag",            "circle",
    "wave",       "N",           "M",           "W",
};

// Each row gives the direction of travel segment by segment, not positions. Row 8, down-right, is
// eight segments at 0 and eight at 90. The circle turns by 22.5 degrees per segment and wraps from
// 11.25 to 348.75 to stay within [0, 360).
const float GestureTemplates[kClassCount][kSegmentCount] = {
    /*  0 up */ {180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180},
    /*  1 down */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  2 up-down */ {180, 180, 180, 180, 180, 180, 180, 180, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  3 down-up */ {0, 0, 0, 0, 0, 0, 0, 0, 180, 180, 180, 180, 180, 180, 180, 180},
    /*  4 right */ {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90},
    /*  5 left */ {270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270, 270},
    /*  6 right-left */ {90, 90, 90, 90, 90, 90, 90, 90, 270, 270, 270, 270, 270, 270, 270, 270},
    /*  7 left-right */ {270, 270, 270, 270, 270, 270, 270, 270, 90, 90, 90, 90, 90, 90, 90, 90},
    /*  8 down-right */ {0, 0, 0, 0, 0, 0, 0, 0, 90, 90, 90, 90, 90, 90, 90, 90},
    /*  9 up-left */ {180, 180, 180, 180, 180, 180, 180, 180, 270, 270, 270, 270, 270, 270, 270, 270},
    /* 10 rectangle */ {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180, 270, 270, 270, 270},
    /* 11 down-left */ {0, 0, 0, 0, 0, 0, 0, 0, 270, 270, 270, 270, 270, 270, 270, 270},
    /* 12 up-right */ {180, 180, 180, 180, 180, 180, 180, 180, 90, 90, 90, 90, 90, 90, 90, 90},
    /* 13 left arrow */ {300, 300, 300, 300, 300, 300, 300, 300, 60, 60, 60, 60, 60, 60, 60, 60},
    /* 14 right arrow */ {60, 60, 60, 60, 60, 60, 60, 60, 300, 300, 300, 300, 300, 300, 300, 300},
    /* 15 zigzag */ {90, 90, 90, 90, 90, 310, 310, 310, 310, 310, 310, 90, 90, 90, 90, 90},
    /* 16 down arrow */ {45, 45, 45, 45, 45, 45, 45, 45, 135, 135, 135, 135, 135, 135, 135, 135},
    /* 17 up arrow */ {135, 135, 135, 135, 135, 135, 135, 135, 45, 45, 45, 45, 45, 45, 45, 45},
    /* 18 down-left cross */ {0, 0, 0, 0, 0, 0, 225, 225, 225, 225, 90, 90, 90, 90, 90, 90},
    /* 19 down-right cross */ {0, 0, 0, 0, 0, 0, 135, 135, 135, 135, 270, 270, 270, 270, 270, 270},
    /* 20 helix */ {180, 270, 0, 0, 90, 90, 180, 180, 180, 270, 270, 270, 0, 0, 0, 0},
    /* 21 triangle */ {323, 323, 323, 323, 323, 90, 90, 90, 90, 90, 90, 217, 217, 217, 217, 217},
    /* 22 hour-glass */ {90, 90, 90, 320, 320, 320, 320, 320, 90, 90, 90, 210, 210, 210, 210, 210},
    /* 23 flag */ {180, 180, 180, 180, 180, 180, 90, 90, 90, 0, 0, 0, 0, 270, 270, 270},
    /* 24 circle */ {78.75f, 56.25f, 33.75f, 11.25f, 348.75f, 326.25f, 303.75f, 281.25f, 258.75f,
                     236.25f, 213.75f, 191.25f, 168.75f, 146.25f, 123.75f, 101.25f},
    /* 25 wave */ {101.25f, 101.25f, 123.75f, 168.75f, 168.75f, 168.75f, 146.25f, 123.75f, 56.25f,
                   33.75f, 11.25f, 11.25f, 11.25f, 56.25f, 78.75f, 78.75f},
    /* 26 N */ {180, 180, 180, 180, 180, 40, 40, 40, 40, 40, 40, 180, 180, 180, 180, 180},
    /* 27 M */ {180, 180, 180, 180, 45, 45, 45, 45, 135, 135, 135, 135, 0, 0, 0, 0},
    /* 28 W */ {30, 30, 30, 30, 30, 150, 150, 150, 30, 30, 30, 150, 150, 150, 150, 150},
};
// clang-format on

int WinningClass(std::span<const float> outputs)
{
    // Checked in debug builds only; with NDEBUG an empty span gives 0.
    assert(!outputs.empty());
    std::size_t winner = 0;
    // Starts at 1 because output 0 is the first candidate. For {0.2, 0.7, 0.7} index 1 takes over
    // from 0, and index 2 is not greater, so the result is 1. A comparison with NaN is false and
    // leaves the winner as it is.
    for (std::size_t c = 1; c < outputs.size(); ++c) {
        if (outputs[c] > outputs[winner])
            winner = c;
    }
    return static_cast<int>(winner);
}

std::array<CPathPoint, kPointCount> TemplatePath(int gestureClass)
{
    // The class indexes the table directly, so a caller must turn away -1, the mark of a new
    // gesture, before calling.
    assert(gestureClass >= 0 && gestureClass < kClassCount);
    // Zero-initialised, which puts point 0 at the origin; each later point is built on the one
    // before it.
    std::array<CPathPoint, kPointCount> path{};
    for (int j = 0; j < kSegmentCount; ++j) {
        const double radians = GestureTemplates[gestureClass][j] * kDegreesToRadians;
        // Sine goes to x and cosine to y because angles start at down and y grows downwards: 0
        // adds (0, 1), 90 adds (1, 0) and 180 adds (0, -1). Down-right therefore ends at about (8,
        // 8), and the rectangle comes back to about (0, 0), apart from rounding.
        path[j + 1] = CPathPoint{path[j].x + std::sin(radians), path[j].y + std::cos(radians)}; // 0 = down
    }
    return path;
}

} // namespace tarlo
