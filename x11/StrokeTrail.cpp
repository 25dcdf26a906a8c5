/*
 * Draws a growing line by adding rectangles to the bounding shape of one screen-sized window,
 * whose background colour the X server paints wherever the shape allows. Create comes first; then
 * each stroke is a Show, any number of Extend calls and a Hide. Show and Extend turn each pair of
 * neighbouring points into rectangles, with the last point kept between calls. Show, Extend and
 * Hide only queue requests, so the caller has to flush the connection.
 */
#include "x11/StrokeTrail.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarlo {

namespace {

// The trail's colour, 16 bits per channel as the X server takes it: a plain blue.
constexpr std::uint16_t kRed = 0x2000, kGreen = 0x6000, kBlue = 0xE000;

void SetName(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(name)), name);
    // The length below is sizeof, 12 bytes with both NULs; strlen would stop after the first name.
    const char windowClass[] = "tarlo\0Tarlo"; // instance, then class, each ending with a NUL
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
}

} // namespace

void SegmentRectangles(xcb_point_t a, xcb_point_t b, int width, std::vector<xcb_rectangle_t>& out)
{
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // An even width cannot be centred: width 4 reaches two pixels left and above but only one
    // right and below.
    const int half = width / 2;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    // A run of pixels on one row (x-major) or one column (y-major) becomes one rectangle.
    int runStart = 0;
    auto pointAt = [&](int i) {
        // Rounded to the nearest pixel, half away from the start, as a line rasteriser does.
        const int x = a.x + (steps == 0 ? 0 : (2 * dx * i + (dx >= 0 ? steps : -steps)) / (2 * steps));
        const int y = a.y + (steps == 0 ? 0 : (2 * dy * i + (dy >= 0 ? steps : -steps)) / (2 * steps));
        return xcb_point_t{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    };
    for (int i = 0; i <= steps; ++i) {
        const xcb_point_t here = pointAt(i);
        // Testing i == steps first closes the last run without looking past the end. When a equals
        // b, steps is 0 and the single pass gives one square.
        const bool endsRun = i == steps || (alongX ? pointAt(i + 1).y != here.y : pointAt(i + 1).x != here.x);
        if (!endsRun)
            continue;
        // From (0,0) to (5,2) with width 3, the rows are 0,0,1,1,2,2, so three runs come out. The
        // first covers x 0 to 1 and becomes a 4 by 3 rectangle at (-1,-1).
        const xcb_point_t first = pointAt(runStart);
        const int left = std::min(first.x, here.x) - half, top = std::min(first.y, here.y) - half;
        const int right = std::max(first.x, here.x) - half + width, bottom = std::max(first.y, here.y) - half + width;
        out.push_back(xcb_rectangle_t{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                      static_cast<std::uint16_t>(right - left),
                                      static_cast<std::uint16_t>(bottom - top)});
        runStart = i + 1;
    }
}

bool CStrokeTrail::Create(xcb_connection_t* connection, const xcb_screen_t* screen, int width)
{
    // This reply belongs to the connection and must not be freed, unlike the colour reply below.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (shape == nullptr || !shape->present)
        return false;
    m_connection = connection;
    m_width = std::max(1, width);
    std::uint32_t pixel = screen->black_pixel;
    const std::unique_ptr<xcb_alloc_color_reply_t, decltype(&std::free)> colour(
        xcb_alloc_color_reply(connection, xcb_alloc_color(connection, screen->default_colormap, kRed, kGreen, kBlue),
                              nullptr),
        &std::free);
    // If the colour cannot be allocated, the trail is drawn in the screen's black instead.
    if (colour != nullptr)
        pixel = colour->pixel;
    m_window = xcb_generate_id(connection);
    // Values in the order of their mask bits: background, override-redirect, save-under.
    const std::uint32_t values[] = {pixel, 1, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER, values);
    SetName(connection, m_window, "Tarlo trail");
    // Nothing to see and nothing to hit until a stroke draws: both shapes empty.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, m_window, 0,
                         0, 0, nullptr);
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, m_window, 0, 0,
                         0, nullptr);
    return true;
}

void CStrokeTrail::Destroy()
{
    // The id is tested first because m_connection is null until Create succeeds. Clearing the id
    // afterwards makes a second call, such as the destructor's, do nothing.
    if (m_window != XCB_NONE && !xcb_connection_has_error(m_connection))
        xcb_destroy_window(m_connection, m_window);
    m_window = XCB_NONE;
    m_shown = false;
}

void CStrokeTrail::Show(const std::vector<xcb_point_t>& points)
{
    if (m_window == XCB_NONE || points.empty())
        return;
    m_last = points.front();
    // A segment of no length puts down one square, so a single point is already visible.
    AddSegment(m_last, m_last);
    for (std::size_t i = 1; i < points.size(); ++i)
        Extend(points[i]);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Raised and mapped only once the shape holds the line, so the window never appears without
    // it.
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(m_connection, m_window);
    m_shown = true;
}

void CStrokeTrail::Extend(xcb_point_t point)
{
    if (m_window == XCB_NONE)
        return;
    AddSegment(m_last, point);
    m_last = point;
}

void CStrokeTrail::AddSegment(xcb_point_t a, xcb_point_t b)
{
    // SegmentRectangles appends, so the previous segment must go first; clear keeps the storage
    // for reuse.
    m_rectangles.clear();
    SegmentRectangles(a, b, m_width, m_rectangles);
    // A union leaves the earlier segments in place, so each call sends only the new one.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, m_window,
                         0, 0, static_cast<std::uint32_t>(m_rectangles.size()), m_rectangles.data());
}

void CStrokeTrail::Hide()
{
    if (m_window == XCB_NONE)
        return;
    xcb_unmap_window(m_connection, m_window);
    // Segments are only ever added, so without this reset the next Show would bring back the old
    // line too.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, m_window, 0,
                         0, 0, nullptr);
    m_shown = false;
}

} // namespace tarlo
