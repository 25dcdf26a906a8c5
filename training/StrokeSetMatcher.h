// Naming a gesture of several strokes by its nearest taught example: two gestures cost the best
// one-to-one pairing of their strokes (StrokeSet.h), a pair costing how far apart its directions
// are plus how far apart its boxes are, a stroke left without a partner a fixed cost. Whether a
// gesture's strokes may be matched drawn the other way is the gesture's own property: an X is an X
// whichever way its bars are drawn, but "left" drawn backwards is "right". Qt-free.
#pragma once

#include "stroke/StrokeSet.h"

#include <cstdint>
#include <vector>

namespace tarlo {

// The weights of the comparison; the defaults were chosen on synthetic persons of their own
// (bench/teaching, eval_multistroke --first 1001).
struct CStrokeSetCosts {
    double place = 1.0;     // per unit of distance between two boxes' centres
    double size = 0.45;     // per unit of difference of width plus height
    double unmatched = 0.8; // per stroke without a partner
};

// How sure a gesture's nearest taught example makes the matcher: 0.5^(D / width), D the
// distance, width = perSpread * Spread + floor for a gesture of two examples or more, `single` for
// one of a single example (one taught drawing, or an untaught built-in's template). Chosen on
// synthetic persons of their own so that kDefaultRefusal (0.5) refuses most drawings of other
// symbols and few of the set's (bench/teaching, eval_multistroke --refusal --first 1001).
struct CStrokeSetConfidence {
    double perSpread = 0.5;
    double floor = 0.15;
    double single = 0.3;
};

// The shape drawn backwards: every stroke reversed, in the same order.
CStrokeSetShape Reversed(const CStrokeSetShape& shape);

// A pair of strokes: their mean squared direction difference (0 for the same directions, 1 for
// opposite ones, 0.5 against a dot), plus their boxes' costs. reversed: b drawn the other way.
double StrokePairCost(const CStrokeShape& a, const CStrokeShape& b, bool reversed, const CStrokeSetCosts& costs);

// The cost of the best pairing of a's and b's strokes, divided by the larger stroke count, each
// pair taken the cheaper way round when eitherDirection; 0 for the same gesture.
double StrokeSetDistance(const CStrokeSetShape& a, const CStrokeSetShape& b, bool eitherDirection,
                         const CStrokeSetCosts& costs = {});

// The examples of a gesture set, output by output, and the nearest of each output to a gesture.
class CStrokeSetMatcher {
public:
    void Clear();
    // One example of output (added in any order of outputs).
    void Add(std::size_t output, CStrokeSetShape shape);
    // Whether output's strokes are matched in either direction (false until said).
    void SetEitherDirection(std::size_t output, bool either);
    // The rule the programs take, from the examples added: a multistroke gesture (one with an
    // example of several strokes) is matched in either direction; so is a one-stroke gesture,
    // unless one of its examples drawn backwards lies within `similar` of another gesture's
    // example ("left" backwards is "right"): that one is matched only as drawn.
    void SetEitherDirectionByExamples(double similar = kSimilarWhenReversed);
    static constexpr double kSimilarWhenReversed = 0.15;
    bool EitherDirection(std::size_t output) const { return output < m_either.size() && m_either[output] != 0; }
    // Whether output has an example of several strokes.
    bool Multistroke(std::size_t output) const { return output < m_multistroke.size() && m_multistroke[output] != 0; }
    void SetCosts(const CStrokeSetCosts& costs) { m_costs = costs; }
    const CStrokeSetCosts& Costs() const { return m_costs; }
    bool Empty() const { return m_examples.empty(); }
    std::size_t OutputCount() const { return m_either.size(); }

    // Whether a gesture of more strokes may begin with soFar: some example with more strokes
    // has as many strokes that, on their own (their boxes within the box of those alone), lie
    // within `bound` of soFar (StrokeSetDistance). Any of its strokes may be those drawn first.
    bool Continues(const CStrokeSetShape& soFar, double bound) const;

    // nearest[c]: the distance from gesture to output c's nearest example (infinity for an
    // output without one), for the first `outputs` outputs.
    void Nearest(const CStrokeSetShape& gesture, std::size_t outputs, std::vector<double>& nearest) const;

    // Measures every output's Spread from the examples added, each matched as EitherDirection
    // says: to be called once the examples and directions are set, before Confidence.
    void MeasureSpreads();
    // How far output's examples lie from each other: the mean distance of each to its nearest
    // sibling, for an output with at least two; 0 for one with fewer.
    double Spread(std::size_t output) const { return output < m_spread.size() ? m_spread[output] : 0.0; }
    // How sure the matcher is that a gesture at `distance` from output's nearest example is
    // output's gesture, in [0, 1] (CStrokeSetConfidence); 0 for an infinite distance.
    double Confidence(std::size_t output, double distance) const;
    void SetConfidence(const CStrokeSetConfidence& confidence) { m_confidence = confidence; }
    const CStrokeSetConfidence& ConfidenceRule() const { return m_confidence; }

private:
    struct CEntry {
        std::size_t output;
        CStrokeSetShape shape;
    };
    std::vector<CEntry> m_examples;
    std::vector<std::uint8_t> m_either, m_multistroke;
    std::vector<std::uint32_t> m_count; // examples per output
    std::vector<double> m_spread;
    CStrokeSetCosts m_costs;
    CStrokeSetConfidence m_confidence;
};

} // namespace tarlo
