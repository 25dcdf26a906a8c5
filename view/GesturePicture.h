// Pictures of gestures: a gesture's path (its template's 16 directions, or the points of a
// stroke someone taught, or of each stroke of a gesture of several) drawn to fit a square, with a dot where it starts
// (drawn last, so that nothing covers it, not even a closed shape's end) and an arrowhead halfway along it pointing the
// way it goes, so that a user sees where to start and which way to draw it. Drawn afresh at the pixel ratio asked for,
// so a picture is sharp on a scaled screen. Knows nothing of menus, sets or files.
#pragma once

#include "gesture/GestureSet.h"
#include "gesture/Point.h"
#include "training/ExamplesFile.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPointF>

#include <limits>
#include <span>
#include <vector>

namespace tarlo {

// The picture's path of built-in gesture gestureClass (0..28): its template's 17 points, from
// (0, 0), one unit along each of the 16 angles (y downwards). Where it turns straight back, one
// more point takes it 1.5 units aside first, so that the way back does not hide the way there.
std::vector<QPointF> BuiltInPath(int gestureClass);
// The path of a stroke: its points as they are (client pixels, y downwards).
std::vector<QPointF> StrokePath(std::span<const CPoint> points);
// Where a path lifts the pen: between the strokes of a gesture of several, nothing is drawn.
inline const QPointF kPenUp{std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::quiet_NaN()};
// The path of a gesture of one or more strokes: every stroke's points, kPenUp between two.
std::vector<QPointF> GesturePath(const CStrokesView& gesture);

// The picture of gesture index of set: a built-in's template, a new gesture's first example among
// examples (read with set: CExample::gestureClass is the index; all its strokes, GesturePath), or
// nothing (empty) for a new gesture nobody has taught yet.
std::vector<QPointF> PicturePathOf(const CGestureSet& set, std::size_t index, std::span<const CExample> examples);

// The path scaled to fit a square of side logical pixels (1 or more), centred, keeping its
// proportions, in ink on a transparent ground. The pixmap has side * ratio device pixels a side,
// carries ratio, and is drawn at that resolution: the same picture at ratio 2 has twice the
// detail, not a larger look. The line, the dot and the arrowhead grow with the device size (more
// slowly beyond 48 pixels, so a large picture keeps a fine line). A path whose points all
// coincide (a stroke that went nowhere) is the dot alone; an empty one, nothing.
QPixmap GesturePixmap(std::span<const QPointF> path, int side, qreal ratio, const QColor& ink);

// An icon of the path that draws itself at whatever size and pixel ratio it is asked for (a
// menu's, a list's, on any screen), never by enlarging a smaller picture.
QIcon GestureIcon(std::vector<QPointF> path, const QColor& ink);

} // namespace tarlo
