// When a gesture of several strokes ends. A set without multistroke gestures ends every gesture
// at its stroke's release, as always. A set with them holds a released stroke back for the next:
// the gesture ends at the first of
// - the stroke timeout after the last release, with no new press;
// - a press far from the strokes so far (it begins the next gesture);
// - a release after which the strokes so far name a gesture confidently and no longer gesture of
//   the set may begin with them (a "left" in a set with an X ends at once unless an X begins so);
// - the 16th stroke.
// The defaults were chosen on synthetic persons (bench/teaching, eval_gesture_end --first 1001).
// Qt-free.
#pragma once

#include "gesture/Strokes.h"
#include "training/GestureNetwork.h"

#include <cstdint>

namespace tarlo {

// People lift the pen between the strokes of one symbol for about half a second, up to 1.3 s
// for one gap in twenty; slow ones longer.
inline constexpr std::int64_t kDefaultStrokeTimeoutMs = 2000;

struct CGestureEndRule {
    std::int64_t timeoutMs = kDefaultStrokeTimeoutMs;
    // A press is far when it lies farther from the box of the strokes so far than this share of
    // the box's larger side, and than this share of the taught gestures' typical size
    // (CGestureNetwork::TypicalGestureSize), and than farMinimum pixels.
    double farShare = 1.5;
    std::int64_t farMinimum = 30;
    // The strokes so far name a gesture confidently: their nearest example within this
    // (StrokeSetDistance)...
    double completeBound = 0.2;
    // ...and no example of more strokes pairs with them within this a stroke (directions only).
    double continueBound = 0.2;
};

// Whether a press at `press` lies far from the strokes so far (none: false).
bool IsFarPress(const CGestureNetwork& network, const CStrokesView& soFar, CPoint press,
                const CGestureEndRule& rule = {});

// Whether the gesture ends at the release of its last stroke, without waiting: always for a
// network without multistroke gestures.
bool EndsAtRelease(const CGestureNetwork& network, const CStrokesView& soFar, const CGestureEndRule& rule = {});

} // namespace tarlo
