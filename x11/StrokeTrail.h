// CStrokeTrail: the thin line that follows a desktop-wide stroke over every window. It is an
// override-redirect window as large as the screen whose bounding shape is the line drawn so far,
// so the X server itself paints it, with or without a compositor; its input shape is empty, so
// the pointer goes through it, and it never asks for the focus. Plain C++ on an xcb connection.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace tarlo {

class CStrokeTrail {
public:
    // Creates the (unmapped) window on screen's root; width is the line's, in screen pixels.
    // False if the X server has no SHAPE extension (then Show, Extend and Hide do nothing).
    bool Create(xcb_connection_t* connection, const xcb_screen_t* screen, int width);
    // Destroys the window (before its connection closes).
    void Destroy();
    CStrokeTrail() = default;
    CStrokeTrail(const CStrokeTrail&) = delete;
    CStrokeTrail& operator=(const CStrokeTrail&) = delete;
    ~CStrokeTrail() { Destroy(); }

    // Shows the trail along points (root coordinates, at least one), above every window.
    void Show(const std::vector<xcb_point_t>& points);
    // Draws the line on from the last point to point.
    void Extend(xcb_point_t point);
    // Takes the trail off the screen and forgets its line.
    void Hide();
    bool IsShown() const { return m_shown; }
    xcb_window_t Window() const { return m_window; }

private:
    // Adds the segment from a to b, m_width wide, to the bounding shape.
    void AddSegment(xcb_point_t a, xcb_point_t b);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    int m_width = 3;
    bool m_shown = false;
    xcb_point_t m_last{0, 0};
    std::vector<xcb_rectangle_t> m_rectangles; // one segment's, reused
};

// The rectangles that cover the segment from a to b drawn width pixels wide (squares of that
// side centred on every pixel of the line, runs along the line merged into one rectangle).
// Appended to out. Exposed for the tests.
void SegmentRectangles(xcb_point_t a, xcb_point_t b, int width, std::vector<xcb_rectangle_t>& out);

} // namespace tarlo
