/*
 * Measures how far one set of strokes lies from another, and turns that into a nearest distance
 * and a confidence per output. Strokes are paired regardless of drawing order by a least-cost
 * assignment, each pair priced on direction, place and size. Examples come in through Add, then
 * the directions are settled, then MeasureSpreads runs, since the spreads depend on both;
 * Confidence scales the distances from Nearest by those spreads. Continues uses the same distance
 * to tell whether an unfinished gesture could still grow into a longer example.
 */
#include "training/StrokeSetMatcher.h"

#include "gesture/Strokes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace tarlo {

namespace {

constexpr std::size_t kMax = kMaxGestureStrokes;
using CCostMatrix = std::array<std::array<double, kMax>, kMax>;

// The least total cost of a one-to-one assignment of n rows to n columns (n <= kMax): the
// Hungarian method with potentials, O(n^3), nothing allocated.
double LeastAssignment(const CCostMatrix& cost, std::size_t n)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Index 0 is reserved, hence kMax + 1 entries: p[j] == 0 marks a free column, and column 0
    // holds the row being placed.
    std::array<double, kMax + 1> u{}, v{};
    std::array<std::size_t, kMax + 1> p{}, way{}; // p[j]: the row (1-based) given column j
    // Rows join one at a time and may push earlier rows elsewhere. With costs {1, 2} and {1, 5},
    // row 1 takes column 1; row 2 then claims it, row 1 moves to column 2, and the total is 1 + 2
    // = 3 instead of 1 + 5 = 6.
    for (std::size_t i = 1; i <= n; ++i) {
        p[0] = i;
        std::size_t j0 = 0;
        std::array<double, kMax + 1> least;
        least.fill(kInfinity);
        std::array<bool, kMax + 1> used{};
        // Each pass takes in the unused column that is cheapest to reach, until that column is
        // free. Costs must be finite for a column to be found.
        do {
            used[j0] = true;
            const std::size_t i0 = p[j0];
            double delta = kInfinity;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (used[j])
                    continue;
                const double reduced = cost[i0 - 1][j - 1] - u[i0] - v[j];
                if (reduced < least[j])
                    least[j] = reduced, way[j] = j0;
                if (least[j] < delta)
                    delta = least[j], j1 = j;
            }
            // Shifting the potentials by delta brings the chosen column's reduced cost to 0 and
            // leaves existing pairs at 0, so least needs only a subtraction.
            for (std::size_t j = 0; j <= n; ++j) {
                if (used[j])
                    u[p[j]] += delta, v[j] -= delta;
                else
                    least[j] -= delta;
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks back from the free column, handing each column the row of the one before it;
        // column 0 hands over row i last.
        do {
            const std::size_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    double total = 0.0;
    for (std::size_t j = 1; j <= n; ++j)
        total += cost[p[j] - 1][j - 1];
    return total;
}

} // namespace

CStrokeSetShape Reversed(const CStrokeSetShape& shape)
{
    // Drawing backwards visits the steps in opposite order and turns each round: (1, 0), (0, 1)
    // become (0, -1), (-1, 0). Centre and size stay.
    CStrokeSetShape backwards = shape;
    for (CStrokeShape& stroke : backwards.strokes) {
        std::reverse(stroke.dx.begin(), stroke.dx.end());
        std::reverse(stroke.dy.begin(), stroke.dy.end());
        for (std::size_t k = 0; k < stroke.dx.size(); ++k)
            stroke.dx[k] = -stroke.dx[k], stroke.dy[k] = -stroke.dy[k];
    }
    return backwards;
}

namespace {

// The squared direction differences of a and b, summed: b as drawn, and b drawn backwards.
float ForwardSum(const CStrokeShape& a, const CStrokeShape& b)
{
    float sum = 0.0f;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSegmentCount); ++k) {
        const float dx = a.dx[k] - b.dx[k], dy = a.dy[k] - b.dy[k];
        sum += dx * dx + dy * dy;
    }
    return sum;
}

float BackwardSum(const CStrokeShape& a, const CStrokeShape& b)
{
    constexpr std::size_t n = kSegmentCount;
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        // Adding b's mirrored step equals subtracting its negation, so this gives ForwardSum
        // against a reversed b without making a copy.
        const float dx = a.dx[k] + b.dx[n - 1 - k], dy = a.dy[k] + b.dy[n - 1 - k];
        sum += dx * dx + dy * dy;
    }
    return sum;
}

// The cost of the pair with its direction sum.
double PairCost(const CStrokeShape& a, const CStrokeShape& b, float sum, const CStrokeSetCosts& costs)
{
    const double dx = double(a.cx) - b.cx, dy = double(a.cy) - b.cy;
    const double size = std::fabs(double(a.width) - b.width) + std::fabs(double(a.height) - b.height);
    // The squared difference of two unit directions is at most 4, so the first term runs from 0
    // for equal directions through 0.5 for right angles to 1 for opposite ones.
    return double(sum) / (4.0 * kSegmentCount) + costs.place * std::sqrt(dx * dx + dy * dy) + costs.size * size;
}

} // namespace

double StrokePairCost(const CStrokeShape& a, const CStrokeShape& b, bool reversed, const CStrokeSetCosts& costs)
{
    return PairCost(a, b, reversed ? BackwardSum(a, b) : ForwardSum(a, b), costs);
}

double StrokeSetDistance(const CStrokeSetShape& a, const CStrokeSetShape& b, bool eitherDirection,
                         const CStrokeSetCosts& costs)
{
    // Strokes beyond kMax are left out, as the cost matrix has no room for them.
    const std::size_t n = std::min(a.strokes.size(), kMax), m = std::min(b.strokes.size(), kMax);
    const std::size_t side = std::max(n, m);
    if (side == 0)
        return 0.0;
    // A 1 by 1 assignment has a single answer, so this matches the general route without filling a
    // matrix.
    if (n == 1 && m == 1) {
        const float forward = ForwardSum(a.strokes[0], b.strokes[0]);
        return PairCost(a.strokes[0], b.strokes[0],
                        eitherDirection ? std::min(forward, BackwardSum(a.strokes[0], b.strokes[0])) : forward, costs);
    }
    CCostMatrix cost;
    for (std::size_t i = 0; i < side; ++i) {
        for (std::size_t j = 0; j < side; ++j) {
            if (i >= n || j >= m) {
                // Padding to a square gives each surplus stroke a fixed price. With 2 strokes
                // against 3, the result is two pair costs plus unmatched, divided by 3.
                cost[i][j] = costs.unmatched;
                continue;
            }
            const CStrokeShape &sa = a.strokes[i], &sb = b.strokes[j];
            float sum = ForwardSum(sa, sb);
            // Direction affects only sum, so the smaller sum already gives the smaller pair cost.
            if (eitherDirection)
                sum = std::min(sum, BackwardSum(sa, sb));
            cost[i][j] = PairCost(sa, sb, sum, costs);
        }
    }
    return LeastAssignment(cost, side) / static_cast<double>(side);
}

void CStrokeSetMatcher::Clear()
{
    // The settings m_costs and m_confidence are kept.
    m_examples.clear();
    m_either.clear();
    m_multistroke.clear();
    m_count.clear();
    m_spread.clear();
}

void CStrokeSetMatcher::Add(std::size_t output, CStrokeSetShape shape)
{
    if (m_either.size() <= output)
        m_either.resize(output + 1, 0);
    if (m_multistroke.size() <= output)
        m_multistroke.resize(output + 1, 0), m_count.resize(output + 1, 0);
    // Must read shape before it is moved from below. One example of several strokes is enough to
    // mark the output until Clear.
    m_multistroke[output] |= shape.strokes.size() > 1 ? 1 : 0;
    ++m_count[output];
    m_examples.push_back(CEntry{output, std::move(shape)});
}

void CStrokeSetMatcher::SetEitherDirection(std::size_t output, bool either)
{
    if (m_either.size() <= output)
        m_either.resize(output + 1, 0);
    m_either[output] = either ? 1 : 0;
}

void CStrokeSetMatcher::SetEitherDirectionByExamples(double similar)
{
    // m_either must be at least as long as m_multistroke for the copy below; Add grows both.
    std::vector<std::uint8_t> multistroke(m_either.size(), 0), directed(m_either.size(), 0);
    for (std::size_t c = 0; c < m_multistroke.size(); ++c)
        multistroke[c] = m_multistroke[c];
    for (const CEntry& entry : m_examples) {
        if (multistroke[entry.output] || directed[entry.output])
            continue;
        // An output becomes directed when an example of it, reversed, comes within similar of
        // another output's example, as with a line to the right and one to the left. Passing true
        // below would also match the shape as drawn and lose that distinction.
        const CStrokeSetShape backwards = Reversed(entry.shape);
        for (const CEntry& other : m_examples) {
            if (other.output != entry.output && StrokeSetDistance(backwards, other.shape, false, m_costs) < similar) {
                directed[entry.output] = 1;
                break;
            }
        }
    }
    // Overwrites earlier SetEitherDirection choices; an output without examples also ends up with
    // 1.
    for (std::size_t c = 0; c < m_either.size(); ++c)
        m_either[c] = multistroke[c] || !directed[c] ? 1 : 0;
}

namespace {

// The strokes of shape picked by `picked` (a bit per stroke), their boxes within the box of those
// strokes alone: what the gesture looked like when only they were drawn.
CStrokeSetShape Picked(const CStrokeSetShape& shape, std::uint32_t picked)
{
    CStrokeSetShape part;
    float left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t i = 0; i < shape.strokes.size(); ++i) {
        if ((picked >> i & 1u) == 0)
            continue;
        const CStrokeShape& s = shape.strokes[i];
        const float l = s.cx - s.width / 2, r = s.cx + s.width / 2, t = s.cy - s.height / 2, b = s.cy + s.height / 2;
        // The first picked stroke sets the box, as starting from the zeros would pull the origin
        // into it.
        if (part.strokes.empty())
            left = l, right = r, top = t, bottom = b;
        left = std::min(left, l), right = std::max(right, r), top = std::min(top, t), bottom = std::max(bottom, b);
        part.strokes.push_back(s);
    }
    const float side = std::max(right - left, bottom - top);
    // A single stroke of 0.5 by 0.25 gets scale 2 and becomes 1 by 0.5, centred on (0, 0). A box
    // without extent gets scale 0 instead of a division by zero.
    const float scale = side > 0 ? 1.0f / side : 0.0f;
    for (CStrokeShape& s : part.strokes) {
        s.cx = (s.cx - (left + right) / 2) * scale, s.cy = (s.cy - (top + bottom) / 2) * scale;
        s.width *= scale, s.height *= scale;
    }
    return part;
}

// The next larger set of the same number of bits (Gosper's hack).
std::uint32_t NextPick(std::uint32_t v)
{
    // v must not be 0. For 0110, t is 0111, t + 1 is 1000, and the right-hand part puts the
    // remaining bit at the bottom: 1001.
    const std::uint32_t t = v | (v - 1);
    return (t + 1) | (((~t & (t + 1)) - 1) >> (std::countr_zero(v) + 1));
}

} // namespace

bool CStrokeSetMatcher::Continues(const CStrokeSetShape& soFar, double bound) const
{
    const std::size_t k = soFar.strokes.size();
    // Besides being the natural answer for nothing drawn, this keeps an empty pick away from
    // NextPick.
    if (k == 0)
        return true;
    for (const CEntry& entry : m_examples) {
        const std::size_t m = std::min(entry.shape.strokes.size(), kMax);
        if (m <= k)
            continue;
        // Limits the work: 8 strokes have at most 70 picks, at 4 of 8, each costing a distance.
        if (m > 8)
            return true; // too many ways to pick: it may
        // Any k of its strokes may be the ones drawn so far: people change the order.
        const std::uint32_t last = ((1u << k) - 1) << (m - k);
        // For 2 of 4 strokes the picks are 0011, 0101, 0110, 1001, 1010, 1100. The test against
        // last follows the distance so that the final pick is tried, and precedes NextPick, which
        // would step past the example's strokes.
        for (std::uint32_t picked = (1u << k) - 1;; picked = NextPick(picked)) {
            if (StrokeSetDistance(soFar, Picked(entry.shape, picked), EitherDirection(entry.output), m_costs) <= bound)
                return true;
            if (picked == last)
                break;
        }
    }
    return false;
}

void CStrokeSetMatcher::MeasureSpreads()
{
    const std::size_t outputs = std::max(m_either.size(), m_count.size());
    std::vector<double> sum(outputs, 0.0);
    for (std::size_t i = 0; i < m_examples.size(); ++i) {
        const std::size_t c = m_examples[i].output;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < m_examples.size(); ++j) {
            if (j != i && m_examples[j].output == c)
                nearest = std::min(
                    nearest, StrokeSetDistance(m_examples[i].shape, m_examples[j].shape, EitherDirection(c), m_costs));
        }
        // An output's only example finds no other and stays at infinity, which must not reach the
        // sum.
        if (std::isfinite(nearest))
            sum[c] += nearest;
    }
    m_spread.assign(outputs, 0.0);
    // Three examples with mutual distances 0.1, 0.2 and 0.3 have nearest distances 0.1, 0.1 and
    // 0.2, so the spread is 0.4 / 3, about 0.13.
    for (std::size_t c = 0; c < outputs && c < m_count.size(); ++c)
        m_spread[c] = m_count[c] >= 2 ? sum[c] / m_count[c] : 0.0;
}

double CStrokeSetMatcher::Confidence(std::size_t output, double distance) const
{
    // Nearest leaves infinity for an output without examples, which gets confidence 0 here.
    if (!std::isfinite(distance))
        return 0.0;
    const bool several = output < m_count.size() && m_count[output] >= 2;
    // One example has no spread to measure, so it uses a fixed width; floor is the width left when
    // several examples coincide.
    const double width = several ? m_confidence.perSpread * Spread(output) + m_confidence.floor : m_confidence.single;
    // Confidence halves with each width of distance: at width 0.2, distances 0, 0.2 and 0.4 give
    // 1, 0.5 and 0.25. Without a positive width only distance 0 counts.
    return width > 0 ? std::exp2(-distance / width) : (distance > 0 ? 0.0 : 1.0);
}

void CStrokeSetMatcher::Nearest(const CStrokeSetShape& gesture, std::size_t outputs, std::vector<double>& nearest) const
{
    nearest.assign(outputs, std::numeric_limits<double>::infinity());
    for (const CEntry& entry : m_examples) {
        // Examples of outputs beyond the requested count would index past the end of nearest.
        if (entry.output >= outputs)
            continue;
        const double d = StrokeSetDistance(gesture, entry.shape, EitherDirection(entry.output), m_costs);
        nearest[entry.output] = std::min(nearest[entry.output], d);
    }
}

} // namespace tarlo
