// A gesture of several strokes, as one array of points in drawing order and the indices at which
// each stroke after the first begins (none for a one-stroke gesture), and its text form: the
// strokes' points "x,y x,y" (PointText.h) separated by " | " (a '|' with any blanks around it).
// Header only; standard library only.
#pragma once

#include "gesture/Point.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarlo {

// The most strokes a gesture may have.
inline constexpr std::size_t kMaxGestureStrokes = 16;
// What separates two strokes in the text form.
inline constexpr char kStrokeSeparator = '|';

using CStrokeBreaks = std::vector<std::uint32_t>;

// A view of a gesture: points[breaks[i - 1] .. breaks[i]) is stroke i (breaks[-1] = 0, the last
// stroke running to the end). Breaks rise strictly and lie inside points.
struct CStrokesView {
    std::span<const CPoint> points;
    std::span<const std::uint32_t> breaks;

    std::size_t Count() const { return breaks.size() + 1; }
    std::span<const CPoint> Stroke(std::size_t i) const
    {
        const std::size_t from = i == 0 ? 0 : breaks[i - 1];
        const std::size_t to = i < breaks.size() ? breaks[i] : points.size();
        return points.subspan(from, to - from);
    }
};

// Calls onStroke(std::string_view text, std::size_t offset) for each stroke's text of line (the
// part between separators, offset its first byte in line), in order; stops and returns false as
// soon as onStroke does.
template <class OnStroke>
bool ForEachStrokeText(std::string_view line, OnStroke&& onStroke)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = line.find(kStrokeSeparator, from);
        const std::size_t end = bar == std::string_view::npos ? line.size() : bar;
        if (!onStroke(line.substr(from, end - from), from))
            return false;
        if (bar == std::string_view::npos)
            return true;
        from = bar + 1;
    }
}

} // namespace tarlo
