// Synthetic persons who draw symbols of several strokes: each stroke drawn by a hand of
// HandStrokes.h, placed where the person puts it in the symbol, in an order and a direction the
// person is used to for that symbol but sometimes changes, with pauses between strokes like the
// ones people make (a median of about half a second, up to about 1.3 s at the 95th percentile,
// longer for slow persons). Two sets of 16 symbols: common multistroke symbols (arrowhead,
// asterisk, D, H, X, ...) and a harder one of characters built from few, similar strokes (ten,
// earth, scholar, work, king, mouth, sun, eye, field, person, enter, eight, big, ...).
#pragma once

#include "bench/teaching/HandStrokes.h"
#include "gesture/Strokes.h"

#include <cstdint>
#include <random>
#include <vector>

namespace tarlo::eval {

inline constexpr int kSymbolCount = 16;

// A symbol: its strokes in the usual order and direction, in a box of about 1 x 1, y downwards.
using CSymbol = std::vector<CPath>;
CSymbol Symbol(bool harder, int symbol);
const char* SymbolName(bool harder, int symbol);

// One drawing: every point in order with the stroke breaks, and each stroke's press and release
// times in milliseconds from the first press.
struct CDrawing {
    CPointArray points;
    CStrokeBreaks breaks;
    std::vector<double> press, release;
    CStrokesView View() const { return CStrokesView{points, breaks}; }
};

// How a person draws symbols, beyond the hand's style.
struct CSymbolHabits {
    CSymbol strokes;            // the symbol as the person breaks it into strokes: some join two
                                // strokes that meet (an N in one stroke, a D in one)
    std::vector<int> order;     // the strokes in the person's usual order
    std::vector<bool> reversed; // per stroke of the symbol, drawn the other way
};

class CSymbolHand {
public:
    explicit CSymbolHand(unsigned seed);

    // One drawing of symbol `symbol` of the set.
    CDrawing Draw(bool harder, int symbol);
    double GapMedian() const { return m_gapMedian; }

private:
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    double Normal(double sd) { return std::normal_distribution<double>(0.0, sd)(m_random); }
    CSymbolHabits& HabitsOf(bool harder, int symbol);

    std::mt19937 m_random;
    CHand m_hand;
    CPersonStyle m_style;
    double m_orderChange = 0;  // chance that a drawing swaps two strokes
    double m_turnChange = 0;   // chance per stroke that a drawing draws it the other way
    double m_join = 0;         // chance that the person joins two strokes that meet, per pair
    double m_placement = 0;    // spread of a stroke's place, share of the symbol's size
    double m_gapMedian = 500;  // milliseconds between a release and the next press
    double m_gapSpread = 0.55; // log scale
    std::vector<CSymbolHabits> m_habits[2];
    std::vector<bool> m_known[2];
};

} // namespace tarlo::eval
