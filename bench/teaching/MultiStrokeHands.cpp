// How a synthetic person draws a symbol of several strokes: the symbol laid out at the person's
// size, aspect, shear and slant; each stroke drawn by the person's hand (CHand::Draw, with a
// piece habit of its own) and moved and sized to where the layout puts it, a little off; the
// strokes in the person's order and directions for that symbol, now and then another; a pause
// before each stroke after the first.
#include "bench/teaching/MultiStrokeHands.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarlo::eval {

namespace {

constexpr double kPi = 3.14159265358979323846;

CPath Line(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y1}}; }
CPath Poly(std::initializer_list<std::pair<double, double>> points) { return CPath(points); }

// An ellipse arc, centre (cx, cy), radii rx and ry, from degrees a0 to a1 (counter-clockwise on
// paper: y is flipped for the screen).
CPath Arc(double cx, double cy, double rx, double ry, double a0, double a1, int steps = 24)
{
    CPath path;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
        path.emplace_back(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
    return path;
}

CPath Joined(CPath a, const CPath& b)
{
    a.insert(a.end(), b.begin() + 1, b.end());
    return a;
}

CPath Star(int points, int step)
{
    CPath path;
    for (int k = 0; k <= points; ++k) {
        const double a = (90.0 + 360.0 * step * k / points) * kPi / 180.0;
        path.emplace_back(0.5 + 0.5 * std::cos(a), 0.5 - 0.5 * std::sin(a));
    }
    return path;
}

CSymbol Common(int symbol)
{
    switch (symbol) {
    case 0: // arrowhead
        return {Line(0, 0.5, 1, 0.5), Poly({{0.65, 0.15}, {1, 0.5}, {0.65, 0.85}})};
    case 1: // asterisk
        return {Line(0.5, 0, 0.5, 1), Line(0.1, 0.2, 0.9, 0.8), Line(0.9, 0.2, 0.1, 0.8)};
    case 2: // D
        return {Line(0.1, 0, 0.1, 1), Arc(0.1, 0.5, 0.7, 0.5, 90, -90)};
    case 3: // exclamation mark
        return {Line(0.5, 0, 0.5, 0.72), Line(0.5, 0.94, 0.5, 0.97)};
    case 4: // five-point star, one stroke
        return {Star(5, 2)};
    case 5: // H
        return {Line(0, 0, 0, 1), Line(0.8, 0, 0.8, 1), Line(0, 0.5, 0.8, 0.5)};
    case 6: // half note
        return {Arc(0.3, 0.82, 0.3, 0.18, 0, 360), Line(0.6, 0.82, 0.6, 0)};
    case 7: // I
        return {Line(0.1, 0, 0.9, 0), Line(0.5, 0, 0.5, 1), Line(0.1, 1, 0.9, 1)};
    case 8: // line
        return {Line(0, 0.5, 1, 0.5)};
    case 9: // N
        return {Line(0, 1, 0, 0), Line(0, 0, 0.8, 1), Line(0.8, 1, 0.8, 0)};
    case 10: // null: a circle and a slash through it
        return {Arc(0.5, 0.5, 0.4, 0.4, 90, 450), Line(0.95, 0.05, 0.05, 0.95)};
    case 11: // P
        return {Line(0.1, 1, 0.1, 0), Arc(0.1, 0.28, 0.55, 0.28, 90, -90)};
    case 12: // pitchfork: a U and a long middle tine
        return {Joined(Joined(Line(0, 0, 0, 0.3), Arc(0.5, 0.3, 0.5, 0.3, 180, 360)), Line(1, 0.3, 1, 0)),
                Line(0.5, 0, 0.5, 1)};
    case 13: // six-point star: two triangles
        return {Poly({{0.5, 0}, {0.93, 0.75}, {0.07, 0.75}, {0.5, 0}}),
                Poly({{0.5, 1}, {0.07, 0.25}, {0.93, 0.25}, {0.5, 1}})};
    case 14: // T
        return {Line(0, 0, 1, 0), Line(0.5, 0, 0.5, 1)};
    default: // X
        return {Line(0, 0, 1, 1), Line(1, 0, 0, 1)};
    }
}

// Characters of few strokes, many alike: two bars and a stem differ by which bar is longer.
CSymbol Harder(int symbol)
{
    const CPath leftFalling = Poly({{0.5, 0}, {0.45, 0.5}, {0, 1}});
    switch (symbol) {
    case 0: // ten
        return {Line(0, 0.5, 1, 0.5), Line(0.5, 0, 0.5, 1)};
    case 1: // earth
        return {Line(0.2, 0.4, 0.8, 0.4), Line(0.5, 0, 0.5, 1), Line(0, 1, 1, 1)};
    case 2: // scholar
        return {Line(0, 0.4, 1, 0.4), Line(0.5, 0, 0.5, 1), Line(0.2, 1, 0.8, 1)};
    case 3: // work
        return {Line(0.1, 0, 0.9, 0), Line(0.5, 0, 0.5, 1), Line(0, 1, 1, 1)};
    case 4: // dry
        return {Line(0.15, 0, 0.85, 0), Line(0, 0.45, 1, 0.45), Line(0.5, 0, 0.5, 1)};
    case 5: // king
        return {Line(0.1, 0, 0.9, 0), Line(0.15, 0.5, 0.85, 0.5), Line(0.5, 0, 0.5, 1), Line(0, 1, 1, 1)};
    case 6: // mouth
        return {Line(0, 0, 0, 1), Poly({{0, 0}, {1, 0}, {1, 1}}), Line(0, 1, 1, 1)};
    case 7: // sun
        return {Line(0, 0, 0, 1), Poly({{0, 0}, {0.7, 0}, {0.7, 1}}), Line(0, 0.5, 0.7, 0.5), Line(0, 1, 0.7, 1)};
    case 8: // eye
        return {Line(0, 0, 0, 1), Poly({{0, 0}, {0.5, 0}, {0.5, 1}}), Line(0, 0.33, 0.5, 0.33),
                Line(0, 0.66, 0.5, 0.66), Line(0, 1, 0.5, 1)};
    case 9: // field
        return {Line(0, 0, 0, 1), Poly({{0, 0}, {1, 0}, {1, 1}}), Line(0, 0.5, 1, 0.5), Line(0.5, 0, 0.5, 1),
                Line(0, 1, 1, 1)};
    case 10: // person
        return {leftFalling, Line(0.45, 0.4, 1, 1)};
    case 11: // enter
        return {Poly({{0.4, 0}, {0.55, 0.3}, {1, 1}}), Line(0.5, 0.3, 0, 1)};
    case 12: // eight
        return {Line(0.35, 0.1, 0, 1), Line(0.6, 0.1, 1, 1)};
    case 13: // big
        return {Line(0, 0.35, 1, 0.35), leftFalling, Line(0.5, 0.4, 1, 1)};
    case 14: // grand: big with a dot
        return {Line(0, 0.35, 1, 0.35), leftFalling, Line(0.5, 0.4, 1, 1), Line(0.42, 0.78, 0.5, 0.86)};
    default: // sky
        return {Line(0.15, 0, 0.85, 0), Line(0, 0.4, 1, 0.4), leftFalling, Line(0.5, 0.45, 1, 1)};
    }
}

} // namespace

CSymbol Symbol(bool harder, int symbol) { return harder ? Harder(symbol) : Common(symbol); }

const char* SymbolName(bool harder, int symbol)
{
    static const char* const kCommon[kSymbolCount] = {
        "arrowhead", "asterisk", "D", "exclamation", "five-point star", "H", "half note", "I", "line",
        "N",         "null",     "P", "pitchfork",   "six-point star",  "T", "X"};
    static const char* const kHarder[kSymbolCount] = {"ten",   "earth", "scholar", "work",  "dry",    "king",
                                                      "mouth", "sun",   "eye",     "field", "person", "enter",
                                                      "eight", "big",   "grand",   "sky"};
    return (harder ? kHarder : kCommon)[symbol];
}

CSymbolHand::CSymbolHand(unsigned seed) : m_random(seed * 7919u + 17u), m_hand(seed)
{
    m_style = m_hand.DrawPerson();
    m_orderChange = Uniform(0.0, 0.3);
    m_turnChange = Uniform(0.0, 0.12);
    m_join = Uniform(0.0, 0.4);
    m_placement = Uniform(0.01, 0.05);
    m_gapMedian = 500.0 * std::exp(Normal(0.35));
    m_gapSpread = 0.5;
    for (int set = 0; set < 2; ++set) {
        m_habits[set].resize(kSymbolCount);
        m_known[set].assign(kSymbolCount, false);
    }
}

CSymbolHabits& CSymbolHand::HabitsOf(bool harder, int symbol)
{
    CSymbolHabits& habits = m_habits[harder][static_cast<std::size_t>(symbol)];
    if (!m_known[harder][static_cast<std::size_t>(symbol)]) {
        m_known[harder][static_cast<std::size_t>(symbol)] = true;
        const auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
            return std::hypot(a.first - b.first, a.second - b.second) < 0.05;
        };
        for (CPath stroke : Symbol(harder, symbol)) {
            if (!habits.strokes.empty() && Uniform(0, 1) < m_join) {
                CPath& last = habits.strokes.back();
                if (near(last.back(), stroke.back()))
                    std::reverse(stroke.begin(), stroke.end());
                if (near(last.back(), stroke.front())) {
                    last.insert(last.end(), stroke.begin() + 1, stroke.end());
                    continue;
                }
            }
            habits.strokes.push_back(stroke);
        }
        const std::size_t strokes = habits.strokes.size();
        habits.order.resize(strokes);
        std::iota(habits.order.begin(), habits.order.end(), 0);
        if (Uniform(0, 1) < 0.4)
            std::shuffle(habits.order.begin(), habits.order.end(), m_random);
        habits.reversed.resize(strokes);
        for (std::size_t s = 0; s < strokes; ++s)
            habits.reversed[s] = Uniform(0, 1) < 0.15;
    }
    return habits;
}

CDrawing CSymbolHand::Draw(bool harder, int symbol)
{
    const CSymbolHabits& habits = HabitsOf(harder, symbol);
    const CSymbol& strokes = habits.strokes;
    std::vector<int> order = habits.order;
    if (order.size() > 1 && Uniform(0, 1) < m_orderChange) {
        const std::size_t a = static_cast<std::size_t>(Uniform(0, double(order.size())));
        const std::size_t b = (a + 1 + static_cast<std::size_t>(Uniform(0, double(order.size() - 1)))) % order.size();
        std::swap(order[a], order[b]);
    }
    // The layout: the person's aspect, shear and slant, this drawing's size.
    const double turn = (m_style.slant + Normal(3.0)) * kPi / 180.0;
    const double aspect = m_style.aspect * std::exp(Normal(0.06));
    const double shear = m_style.shear + Normal(0.03);
    const double size = m_style.size * std::exp(Normal(0.1));
    const auto place = [&](std::pair<double, double> p) {
        double x = (p.first - 0.5) * std::sqrt(aspect), y = (p.second - 0.5) / std::sqrt(aspect);
        x += shear * y;
        return std::pair<double, double>{(x * std::cos(turn) - y * std::sin(turn)) * size + 200,
                                         (x * std::sin(turn) + y * std::cos(turn)) * size + 200};
    };
    CDrawing drawing;
    double now = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t s = static_cast<std::size_t>(order[i]);
        CPath path = strokes[s];
        bool reversed = habits.reversed[s];
        if (Uniform(0, 1) < m_turnChange)
            reversed = !reversed;
        if (reversed)
            std::reverse(path.begin(), path.end());
        // Where the stroke goes: its box in the layout, a little off.
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        for (const auto& p : path) {
            const auto [x, y] = place(p);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
        const double side = std::max(right - left, bottom - top) * std::exp(Normal(0.06));
        const double cx = 0.5 * (left + right) + Normal(m_placement) * size;
        const double cy = 0.5 * (top + bottom) + Normal(m_placement) * size;
        // The hand draws it at its own size; it is brought to the layout's.
        const CPointArray drawn =
            m_hand.Draw(path, m_style, 1000 + 32 * (harder ? 1 : 0) * kSymbolCount + 32 * symbol + static_cast<int>(s));
        double dl = 1e300, dr = -1e300, dt = 1e300, db = -1e300;
        for (const CPoint& p : drawn)
            dl = std::min(dl, double(p.x)), dr = std::max(dr, double(p.x)), dt = std::min(dt, double(p.y)),
            db = std::max(db, double(p.y));
        const double scale = std::max(side, 3.0) / std::max(1.0, std::max(dr - dl, db - dt));
        if (i > 0) {
            drawing.breaks.push_back(static_cast<std::uint32_t>(drawing.points.size()));
            now += m_gapMedian * std::exp(Normal(m_gapSpread));
        }
        const std::size_t first = drawing.points.size();
        for (const CPoint& p : drawn) {
            const CPoint q{static_cast<std::int32_t>(std::lround(cx + (p.x - 0.5 * (dl + dr)) * scale)),
                           static_cast<std::int32_t>(std::lround(cy + (p.y - 0.5 * (dt + db)) * scale))};
            if (drawing.points.size() == first || !(drawing.points.back() == q))
                drawing.points.push_back(q);
        }
        if (drawing.points.size() - first < 2) // a dot still moves a pixel
            drawing.points.push_back(CPoint{drawing.points.back().x + 1, drawing.points.back().y + 1});
        drawing.press.push_back(now);
        now += m_style.eventInterval * double(drawing.points.size() - first - 1);
        drawing.release.push_back(now);
    }
    return drawing;
}

} // namespace tarlo::eval
