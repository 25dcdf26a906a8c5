// Synthetic hand-drawn strokes, for measuring how well teaching works without recordings of real
// hands. A stroke is a shape (a gesture template's 16 directions, or one of 15 shapes unlike any
// template) drawn by a person: that person's own style (size, aspect, slant, how corners are
// taken, how the pieces of a shape are proportioned, how fast and how shakily they draw) plus the
// smaller variation of each stroke, sampled as mouse positions at a steady event rate while the
// pen moves at an uneven speed. Points are integer client pixels, y downwards.
#pragma once

#include "gesture/Point.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace tarlo::eval {

// A shape as a polyline in arbitrary units, y downwards; its pieces between sharp turns are
// what a hand stretches, its sharp turns what a hand rounds or overshoots.
using CPath = std::vector<std::pair<double, double>>;

// The path of gesture class c's template: 16 equal segments in its 16 directions.
CPath TemplatePath(int gestureClass);

// The 15 shapes unlike any template: star, brackets, spiral, question mark, S, infinity, ...
inline constexpr int kOddShapeCount = 15;
CPath OddShapePath(int shape);
const char* OddShapeName(int shape);

// The 16 unistroke shapes of the common gesture-set evaluations: circle, rectangle, triangle,
// star, pigtail, left and right square brackets, left and right curly braces, check mark,
// caret, v, x, arrow, question mark and delete mark. The first three are built-in gestures
// (BuiltInClassOfShape gives their class); the others are new and named by UnistrokeShapeName.
inline constexpr int kUnistrokeShapeCount = 16;
CPath UnistrokeShapePath(int shape);
const char* UnistrokeShapeName(int shape);
int BuiltInClassOfShape(int shape); // -1 for a new shape
// Whether a shape's path ends where it starts (circle, rectangle, triangle, star).
bool IsClosedShape(int shape);
// A closed path (its last point its first) drawn from its vertex `vertex` (< size - 1) round to
// the same point, in the same direction: the same loop started elsewhere.
CPath StartedAt(const CPath& closed, std::size_t vertex);

// How one person draws: drawn once per person, kept for all their strokes.
struct CPersonStyle {
    double size = 150;            // pixels across the larger side of the box
    double aspect = 1.0;          // width / height stretch, >1 wider
    double slant = 0.0;           // degrees, clockwise on screen
    double shear = 0.0;           // x += shear * y
    double roundness = 0.1;       // corner radius as a share of the shorter neighbouring piece
    double overshoot = 0.0;       // share of corners overshot instead of rounded
    double overshootSize = 0.08;  // overshoot length as a share of the incoming piece
    double wobble = 0.01;         // low-frequency sideways drift, share of size
    double tremor = 0.6;          // pixels of high-frequency shake
    double speed = 1.5;           // pixels per millisecond at full speed
    double cornerSlowdown = 0.35; // speed at a sharp corner as a share of full speed
    double eventInterval = 10;    // milliseconds between mouse events
    double hook = 0.2;            // chance of a small hook at the start, and at the end, of a stroke
    double hookSize = 0.05;       // its length as a share of size
    double proportion = 0.15;     // spread of the person's piece-length habits (log scale)
    // Per shape (its key) and piece, the person's stretch of that piece, drawn at first use.
    std::map<int, std::vector<double>> pieceHabits;
    double pieceTurn = 6.0;                             // spread of the person's habit of turning each piece, degrees
    std::map<int, std::vector<double>> pieceTurnHabits; // per shape and piece, degrees
};

class CHand {
public:
    explicit CHand(unsigned seed) : m_random(seed) {}

    CPersonStyle DrawPerson();
    // One stroke of path by person, as the mouse positions the window would store.
    CPointArray Draw(const CPath& path, CPersonStyle& person, int shapeKey);

private:
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    double Normal(double sd) { return std::normal_distribution<double>(0.0, sd)(m_random); }

    std::mt19937 m_random;
};

} // namespace tarlo::eval
