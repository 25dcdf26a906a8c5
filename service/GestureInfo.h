// The announcements of a gesture: "PREFIX Gesture=NAME" for a named one, then the detailed event
// "PREFIX GestureInfo id=N score=S x=X y=Y w=W h=H t0=T0 t1=T1 points=P strokes=S name=NAME", sent
// after each gesture so that other agents know where, when and how surely it was drawn; their
// writer and their reader (tarlo-cli act's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarlo {

// Where a stroke was drawn: its box on the screen, logical pixels, y downwards
// (stroke/StrokeCapture.h gathers it).
struct CGestureBox {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
};

struct CGestureInfo {
    std::uint64_t id = 0;                    // the stroke's number in this run, from 1
    float score = 0.0f;                      // how sure the recogniser is of its name
    CGestureBox box;                         // x, y, w, h
    std::int64_t pressMs = 0, releaseMs = 0; // t0, t1: milliseconds since the Unix epoch, UTC: the
                                             // first press, the last release
    std::int64_t points = 0;                 // positions captured, before any thinning or resampling
                                             // (all strokes')
    std::int64_t strokes = 1;                // the gesture's strokes
    std::string name;                        // "?" when the stroke was left unnamed; last, so it may hold spaces
};

// "PREFIX Gesture=NAME": the announcement of a named stroke.
std::string GestureText(std::string_view prefix, std::string_view name);

// "PREFIX GestureInfo id=... name=NAME", the score with 3 decimals.
std::string GestureInfoText(std::string_view prefix, const CGestureInfo& info);

// The expressions a listener binds to hear them from the agent called prefix: "^PREFIX Gesture=(.*)$"
// (the name) and "^PREFIX GestureInfo (.*)$" (the fields ParseGestureInfo reads).
std::string GestureExpression(std::string_view prefix);
std::string GestureInfoExpression(std::string_view prefix);

// What the reader says of a detail's box besides its fields.
struct CGestureInfoReading {
    bool hasBox = false;    // x, y, w and h were all given, as whole numbers within 64 bits
    std::string boxProblem; // why not, when one of them was given: "no h", "x='1.5', not a whole number"
};

// Reads a detail's fields (the text after "PREFIX GestureInfo "): "key=value" words in any order,
// up to "name=", which takes the rest of the text; a key it does not know is passed over, and a
// number it cannot read leaves its field 0. False when there is no name field.
bool ParseGestureInfo(std::string_view fields, CGestureInfo& info, CGestureInfoReading& reading);

// Bus text fit to quote in one line of a message: at most maxBytes of it ("..." after a cut), and
// every control byte (below 0x20, 0x7f) as '?', so that no text from the bus moves a terminal.
std::string PrintableExcerpt(std::string_view text, std::size_t maxBytes);

} // namespace tarlo
