// How a synthetic hand draws: the shape's pieces stretched by habit, the whole turned, slanted,
// stretched and sized; every turn rounded (gentle turns become curves, sharp ones a tight round
// or an overshoot); a slow sideways drift; then the pen runs along it, slower at the start, the
// end and at sharp corners, and the mouse reports where it is every ten milliseconds or so, with
// a little shake, rounded to pixels.
#include "bench/teaching/HandStrokes.h"

#include "gesture/GestureTables.h"

#include <algorithm>
#include <cmath>

namespace tarlo::eval {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSharpTurn = 35.0; // degrees: a turn at least this sharp is a corner

struct CVec {
    double x = 0;
    double y = 0;
};

CVec operator+(CVec a, CVec b) { return {a.x + b.x, a.y + b.y}; }
CVec operator-(CVec a, CVec b) { return {a.x - b.x, a.y - b.y}; }
CVec operator*(CVec a, double k) { return {a.x * k, a.y * k}; }
double Length(CVec a) { return std::hypot(a.x, a.y); }
CVec Unit(CVec a)
{
    const double l = Length(a);
    return l > 0 ? a * (1.0 / l) : CVec{0, 0};
}

// The turn between two directions, degrees in [0, 180].
double TurnDegrees(CVec a, CVec b)
{
    const double cross = a.x * b.y - a.y * b.x;
    const double dot = a.x * b.x + a.y * b.y;
    return std::fabs(std::atan2(cross, dot)) * 180.0 / kPi;
}

// Arc of a circle, center (cx, cy), radius r, from degrees a0 to a1 (mathematical sense, y up
// flipped to the screen's y down), in steps points.
void Arc(CPath& path, double cx, double cy, double r, double a0, double a1, int steps)
{
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
        path.emplace_back(cx + r * std::cos(a), cy - r * std::sin(a));
    }
}

std::vector<CVec> WithoutRepeats(const CPath& path)
{
    std::vector<CVec> points;
    for (const auto& [x, y] : path) {
        if (points.empty() || Length(CVec{x, y} - points.back()) > 1e-9)
            points.push_back({x, y});
    }
    return points;
}

// Pieces: the runs of segments between sharp turns. piece[k] is the piece of segment k.
std::vector<int> Pieces(const std::vector<CVec>& points, int& pieceCount)
{
    std::vector<int> piece(points.size() - 1, 0);
    int current = 0;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        if (TurnDegrees(points[k] - points[k - 1], points[k + 1] - points[k]) >= kSharpTurn)
            ++current;
        piece[k] = current;
    }
    pieceCount = current + 1;
    return piece;
}

// A dense polyline (about half a pixel apart) with, per point, how sharp a corner lies there.
struct CDense {
    std::vector<CVec> points;
    std::vector<double> arc;      // arclength from the start, pixels
    std::vector<double> cornerAt; // arclengths of the sharp corners
};

void AddLine(CDense& dense, CVec to)
{
    const CVec from = dense.points.back();
    const int steps = std::max(1, static_cast<int>(Length(to - from) / 0.5));
    for (int i = 1; i <= steps; ++i)
        dense.points.push_back(from + (to - from) * (static_cast<double>(i) / steps));
}

void AddQuadratic(CDense& dense, CVec control, CVec to)
{
    const CVec from = dense.points.back();
    const double rough = Length(control - from) + Length(to - control);
    const int steps = std::max(2, static_cast<int>(rough / 0.5));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double u = 1 - t;
        dense.points.push_back(from * (u * u) + control * (2 * u * t) + to * (t * t));
    }
}

void MeasureArc(CDense& dense)
{
    dense.arc.assign(dense.points.size(), 0.0);
    for (std::size_t i = 1; i < dense.points.size(); ++i)
        dense.arc[i] = dense.arc[i - 1] + Length(dense.points[i] - dense.points[i - 1]);
}

} // namespace

CPath TemplatePath(int gestureClass)
{
    CPath path{{0.0, 0.0}};
    for (int j = 0; j < kSegmentCount; ++j) {
        const double a = GestureTemplates[gestureClass][j] * kPi / 180.0;
        const auto [x, y] = path.back();
        path.emplace_back(x + std::sin(a), y + std::cos(a)); // 0 degrees is down
    }
    return path;
}

const char* OddShapeName(int shape)
{
    static const char* const kNames[kOddShapeCount] = {
        "star",  "left bracket", "right bracket", "spiral",    "question mark", "S",         "infinity", "pigtail",
        "heart", "omega",        "diamond",       "cursive l", "arch",          "lightning", "sigma",
    };
    return kNames[shape];
}

CPath OddShapePath(int shape)
{
    CPath path;
    switch (shape) {
    case 0: // five-pointed star, from the lower left point
        for (int k : {3, 0, 2, 4, 1, 3})
            path.emplace_back(std::sin(k * 72.0 * kPi / 180.0), -std::cos(k * 72.0 * kPi / 180.0));
        break;
    case 1: // [
        path = {{1, 0}, {0, 0}, {0, 2}, {1, 2}};
        break;
    case 2: // ]
        path = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
        break;
    case 3: // a spiral inwards, two and a half turns
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            const double r = 1.0 - 0.75 * t;
            const double a = 2.5 * 2 * kPi * t;
            path.emplace_back(r * std::sin(a), -r * std::cos(a));
        }
        break;
    case 4: // ?
        Arc(path, 0, 0, 1, 180, -90, 20);
        path.emplace_back(0, 2.2);
        break;
    case 5: // S
        Arc(path, 0, -1, 1, 30, 270, 16);
        Arc(path, 0, 1, 1, 90, -150, 16);
        break;
    case 6: // infinity, from its right end
        for (int i = 0; i <= 40; ++i) {
            const double t = 2 * kPi * i / 40.0;
            const double d = 1 + std::sin(t) * std::sin(t);
            path.emplace_back(1.6 * std::cos(t) / d, 1.6 * std::sin(t) * std::cos(t) / d);
        }
        break;
    case 7: // a line with a loop in its middle
        path.emplace_back(0, 0);
        Arc(path, 1, -0.3, 0.3, -90, 270, 16);
        path.emplace_back(2, 0);
        break;
    case 8: // heart, from the dip at the top
        Arc(path, -0.5, 0, 0.5, 0, 200, 14);
        path.emplace_back(0, 1.4);
        Arc(path, 0.5, 0, 0.5, -20, 180, 14);
        break;
    case 9: // omega
        path.emplace_back(-1.3, 0.87);
        Arc(path, 0, 0, 1, 240, -60, 24);
        path.emplace_back(1.3, 0.87);
        break;
    case 10: // diamond
        path = {{0, -1}, {-0.7, 0}, {0, 1}, {0.7, 0}, {0, -1}};
        break;
    case 11: // cursive l
        path = {{0, 1}, {0.5, 0}, {0.8, -0.8}, {0.6, -1.1}, {0.35, -0.9}, {0.3, 0}, {0.4, 0.9}, {0.8, 1}};
        break;
    case 12: // an arch over the top, left to right
        Arc(path, 0, 0, 1, 180, 0, 20);
        break;
    case 13: // lightning
        path = {{0.6, 0}, {0, 1}, {0.6, 1}, {0, 2}};
        break;
    default: // sigma
        path = {{1, 0}, {0, 0}, {0.6, 1}, {0, 2}, {1, 2}};
        break;
    }
    return path;
}

const char* UnistrokeShapeName(int shape)
{
    static const char* const kNames[kUnistrokeShapeCount] = {
        "circle",
        "rectangle",
        "triangle",
        "star",
        "pigtail",
        "left square bracket",
        "right square bracket",
        "left curly brace",
        "right curly brace",
        "check",
        "caret",
        "v",
        "x",
        "arrow",
        "question mark",
        "delete mark",
    };
    return kNames[shape];
}

int BuiltInClassOfShape(int shape)
{
    constexpr int kCircle = 24, kRectangle = 10, kTriangle = 21;
    return shape == 0 ? kCircle : shape == 1 ? kRectangle : shape == 2 ? kTriangle : -1;
}

CPath UnistrokeShapePath(int shape)
{
    CPath path;
    switch (shape) {
    case 0: // a round circle from the top, anticlockwise on the screen
        Arc(path, 0, 0, 1, 90, 450, 32);
        break;
    case 1: // from the top left corner down, right, up and back
        path = {{0, 0}, {0, 1}, {1.4, 1}, {1.4, 0}, {0, 0}};
        break;
    case 2: // from the apex down to the left, across and back up
        path = {{0, 0}, {-0.6, 1}, {0.6, 1}, {0, 0}};
        break;
    case 3:
        return OddShapePath(0); // star
    case 4:
        return OddShapePath(7); // pigtail
    case 5:
        return OddShapePath(1); // [
    case 6:
        return OddShapePath(2); // ]
    case 7:                     // {
        path.emplace_back(1, 0);
        Arc(path, 1, 0.35, 0.35, 90, 180, 6);
        Arc(path, 0.3, 0.65, 0.35, 0, -90, 6);
        Arc(path, 0.3, 1.35, 0.35, 90, 0, 6);
        Arc(path, 1, 1.65, 0.35, 180, 270, 6);
        break;
    case 8: // }, the mirror image of {
        for (const auto& [x, y] : UnistrokeShapePath(7))
            path.emplace_back(1 - x, y);
        break;
    case 9: // check mark
        path = {{0, 0.55}, {0.35, 1}, {1.1, -0.2}};
        break;
    case 10: // caret
        path = {{0, 1}, {0.5, 0}, {1, 1}};
        break;
    case 11: // v
        path = {{0, 0}, {0.5, 1}, {1, 0}};
        break;
    case 12: // x in one stroke: a diagonal, up the side, the other diagonal
        path = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
        break;
    case 13: // arrow: the shaft up to the right, then its head
        path = {{0, 1}, {1, 0}, {0.55, 0.05}, {1, 0}, {0.95, 0.45}};
        break;
    case 14:
        return OddShapePath(4); // question mark
    default:                    // delete mark: a diagonal, back along the bottom, the other diagonal
        path = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
        break;
    }
    return path;
}

bool IsClosedShape(int shape)
{
    const CPath path = UnistrokeShapePath(shape);
    const double dx = path.back().first - path.front().first, dy = path.back().second - path.front().second;
    return dx * dx + dy * dy < 1e-9;
}

CPath StartedAt(const CPath& closed, std::size_t vertex)
{
    CPath path(closed.begin() + static_cast<std::ptrdiff_t>(vertex), closed.end());
    path.insert(path.end(), closed.begin() + 1, closed.begin() + static_cast<std::ptrdiff_t>(vertex) + 1);
    return path;
}

CPersonStyle CHand::DrawPerson()
{
    CPersonStyle person;
    person.size = Uniform(70, 260);
    person.aspect = std::exp(Normal(0.25));
    person.slant = Normal(9.0);
    person.shear = Normal(0.08);
    person.roundness = Uniform(0.03, 0.3);
    person.overshoot = Uniform(0.0, 0.5);
    person.overshootSize = Uniform(0.03, 0.15);
    person.wobble = Uniform(0.0, 0.03);
    person.tremor = Uniform(0.2, 1.2);
    person.speed = std::exp(Uniform(std::log(0.6), std::log(3.5)));
    person.cornerSlowdown = Uniform(0.15, 0.7);
    person.eventInterval = Uniform(8, 16);
    person.proportion = Uniform(0.05, 0.25);
    person.pieceTurn = Uniform(2.0, 10.0);
    person.hook = Uniform(0.0, 0.5);
    person.hookSize = Uniform(0.02, 0.08);
    return person;
}

CPointArray CHand::Draw(const CPath& path, CPersonStyle& person, int shapeKey)
{
    std::vector<CVec> points = WithoutRepeats(path);
    int pieceCount = 0;
    const std::vector<int> piece = Pieces(points, pieceCount);

    // The person's habit for each piece of this shape, and this stroke's own variation of it.
    std::vector<double>& habit = person.pieceHabits[shapeKey];
    while (static_cast<int>(habit.size()) < pieceCount)
        habit.push_back(Normal(person.proportion));
    std::vector<double>& turnHabit = person.pieceTurnHabits[shapeKey];
    while (static_cast<int>(turnHabit.size()) < pieceCount)
        turnHabit.push_back(Normal(person.pieceTurn));
    std::vector<double> stretch(static_cast<std::size_t>(pieceCount)), pieceTurn(static_cast<std::size_t>(pieceCount));
    for (std::size_t p = 0; p < stretch.size(); ++p) {
        stretch[p] = std::exp(habit[p] + Normal(0.07));
        pieceTurn[p] = (turnHabit[p] + Normal(2.0)) * kPi / 180.0;
    }
    std::vector<CVec> shaped{points[0]};
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const auto p = static_cast<std::size_t>(piece[k]);
        const CVec d = (points[k + 1] - points[k]) * stretch[p];
        const double c = std::cos(pieceTurn[p]), s = std::sin(pieceTurn[p]);
        shaped.push_back(shaped.back() + CVec{d.x * c - d.y * s, d.x * s + d.y * c});
    }

    // Turn, slant, stretch and size.
    const double turn = (person.slant + Normal(3.5)) * kPi / 180.0;
    const double aspect = person.aspect * std::exp(Normal(0.07));
    const double shear = person.shear + Normal(0.03);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (CVec& p : shaped) {
        CVec q{p.x * std::sqrt(aspect), p.y / std::sqrt(aspect)};
        q.x += shear * q.y;
        p = {q.x * std::cos(turn) - q.y * std::sin(turn), q.x * std::sin(turn) + q.y * std::cos(turn)};
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double size = person.size * std::exp(Normal(0.1));
    const double scale = size / std::max(1e-9, std::max(maxX - minX, maxY - minY));
    for (CVec& p : shaped)
        p = CVec{(p.x - minX) * scale + 30, (p.y - minY) * scale + 30};

    // A small hook where the pen lands or lifts, in a direction of its own.
    const auto hook = [&](CVec from) {
        const double a = Uniform(0, 2 * kPi);
        return from + CVec{std::cos(a), std::sin(a)} * (person.hookSize * Uniform(0.5, 1.5) * size);
    };
    if (Uniform(0, 1) < person.hook)
        shaped.insert(shaped.begin(), hook(shaped.front()));
    if (Uniform(0, 1) < person.hook)
        shaped.push_back(hook(shaped.back()));

    // Every turn rounded; a sharp one sometimes overshot instead.
    CDense dense;
    dense.points.push_back(shaped[0]);
    std::vector<bool> sharp(shaped.size(), false);
    for (std::size_t k = 1; k + 1 < shaped.size(); ++k) {
        const CVec in = shaped[k] - shaped[k - 1];
        const CVec out = shaped[k + 1] - shaped[k];
        const double turnDegrees = TurnDegrees(in, out);
        const double room = 0.5 * std::min(Length(in), Length(out));
        if (turnDegrees < 1.0) {
            AddLine(dense, shaped[k]);
            continue;
        }
        if (turnDegrees < kSharpTurn) { // part of a curve
            AddLine(dense, shaped[k] - Unit(in) * room);
            AddQuadratic(dense, shaped[k], shaped[k] + Unit(out) * room);
            continue;
        }
        sharp[k] = true;
        if (Uniform(0, 1) < person.overshoot) {
            const CVec beyond = shaped[k] + Unit(in) * (person.overshootSize * Uniform(0.5, 1.5) * Length(in));
            AddLine(dense, beyond);
            shaped[k] = beyond; // the next piece starts from where the pen turned
        } else {
            const double r = std::min(room, person.roundness * Uniform(0.5, 1.5) * std::min(Length(in), Length(out)));
            AddLine(dense, shaped[k] - Unit(in) * r);
            AddQuadratic(dense, shaped[k], shaped[k] + Unit(out) * r);
        }
        MeasureArc(dense);
        dense.cornerAt.push_back(dense.arc.back());
    }
    AddLine(dense, shaped.back());
    MeasureArc(dense);
    const double total = dense.arc.back();

    // A slow sideways drift along the way.
    const double drift = person.wobble * size;
    const double f1 = Uniform(0.5, 1.5), f2 = Uniform(2, 4), p1 = Uniform(0, 2 * kPi), p2 = Uniform(0, 2 * kPi);
    const double a2 = Uniform(0.2, 0.5);
    std::vector<CVec> drifted(dense.points.size());
    for (std::size_t i = 0; i < dense.points.size(); ++i) {
        const std::size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, dense.points.size() - 1);
        const CVec along = Unit(dense.points[b] - dense.points[a]);
        const double s = total > 0 ? dense.arc[i] / total : 0;
        const double offset = drift * (std::sin(2 * kPi * f1 * s + p1) + a2 * std::sin(2 * kPi * f2 * s + p2));
        drifted[i] = dense.points[i] + CVec{-along.y, along.x} * offset;
    }

    // The pen's speed along the way, pixels per millisecond.
    const double fullSpeed = person.speed * std::exp(Normal(0.15));
    const auto speedAt = [&](double s) {
        double v = fullSpeed * std::min(1.0, 0.25 + 0.75 * std::min(s, total - s) / std::max(1.0, 0.12 * total));
        for (double corner : dense.cornerAt)
            v *= 1 - (1 - person.cornerSlowdown) * std::exp(-std::fabs(s - corner) / std::max(2.0, 0.04 * total));
        return std::max(v, 0.05);
    };
    const auto positionAt = [&](double s) {
        const auto it = std::lower_bound(dense.arc.begin(), dense.arc.end(), s);
        const std::size_t i =
            std::min<std::size_t>(static_cast<std::size_t>(it - dense.arc.begin()), drifted.size() - 1);
        if (i == 0)
            return drifted[0];
        const double span = dense.arc[i] - dense.arc[i - 1];
        const double t = span > 0 ? (s - dense.arc[i - 1]) / span : 1.0;
        return drifted[i - 1] + (drifted[i] - drifted[i - 1]) * t;
    };

    // Mouse events at an uneven interval while the pen moves; the press and the release points.
    CPointArray stroke;
    const auto report = [&](CVec p, bool shake) {
        if (shake)
            p = p + CVec{Normal(person.tremor), Normal(person.tremor)};
        const CPoint point{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
        if (stroke.empty() || !(stroke.back() == point)) // the window stores a new position only
            stroke.push_back(point);
    };
    report(drifted.front(), false);
    double s = 0;
    while (s < total) {
        const double interval = person.eventInterval * Uniform(0.7, 1.3);
        for (int step = 0; step < 8 && s < total; ++step)
            s += speedAt(s) * interval / 8;
        report(positionAt(std::min(s, total)), s < total);
    }
    report(drifted.back(), false);
    if (stroke.size() < 2)
        stroke.push_back(CPoint{stroke[0].x + 1, stroke[0].y});
    return stroke;
}

} // namespace tarlo::eval
