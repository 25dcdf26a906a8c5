// CShapeOpinion: the second opinion of the taught strokes' shapes on a stroke, for a set
// of the user's own. It keeps the shapes (StrokeMatcher.h) of each output's taught strokes, or of
// its template for a built-in gesture nobody taught, weighs the network's highest outputs with
// how near the stroke lies to each one's nearest shape, and says how sure it is of the winner.
// It knows shapes and scores, not the network. Qt-free.
#pragma once

#include "gesture/GestureSet.h"
#include "gesture/Point.h"
#include "net/Perceptron.h"
#include "training/ExamplesFile.h"
#include "training/StrokeMatcher.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarlo {

class CShapeOpinion {
public:
    // How it weighs in: score = output^(1 - weight) * m^weight, where m = exp(-(D - Dbest) / spread)
    // and D is the output's nearest shape (LoopDistance). The defaults were chosen on synthetic
    // persons of their own (bench/teaching, eval_gesture_sets --first 1001), not on those the
    // figures are reported on.
    struct CParameters {
        double weight = 0.8;
        double spread = 0.03; // in units of a stroke's larger side
        int candidates = 12;  // the outputs asked: the network's highest ones; the others score 0
        // A set of at most this many gestures has all its outputs asked: it costs little, and a
        // stroke the network ranks low (a loop begun at another corner) can still win.
        int askAllUpTo = 16;
        // The confidence in the winner (Confidence): 0.5^(D / width), D its nearest shape's
        // distance, width = perSpread * Spread + floor for a gesture of two shapes or more,
        // `single` for one of a single shape (one taught stroke, or an untaught built-in's
        // template). Chosen so that kDefaultRefusal (0.5) refuses most strokes of other shapes
        // and few of the set's (bench/teaching, eval_gesture_sets --refusal).
        // The shapes' distance adds `turn` times their TurnDistance (StrokeMatcher.h).
        double turn = 0.7;
        double perSpread = 1.26;
        double floor = 0.1;
        double single = 0.29;
    };

    // What the opinion found about a stroke's two highest scores, for its confidence.
    struct CEvidence {
        int winner = -1;     // the output naming it (WinningClass of the scores)
        int runnerUp = -1;   // the next highest score's, -1 for a single output
        double output = 0.0; // the network's output for the winner, in [0, 1]
        double score = 0.0;  // the winner's score, and the runner-up's
        double runnerUpScore = 0.0;
        double distance = 0.0; // the winner's nearest shape (LoopDistance), and the runner-up's
        double runnerUpDistance = 0.0;
        double spread = 0.0; // how far the winner's shapes lie from each other (Spread)
    };

    void SetParameters(const CParameters& parameters);
    const CParameters& Parameters() const { return m_parameters; }

    // The shapes for set's outputs from examples (gestureClass: the output; others are ignored).
    // An untaught built-in gesture gets its template's path (so a set of built-ins has shapes
    // without any taught stroke); only a set where no output has a shape leaves it empty: no opinion.
    void SetExamples(const CGestureSet& set, std::span<const CExample> examples);
    bool Empty() const { return m_first.empty(); }

    // scores: the network's outputs for stroke (as stored, at least 2 points), one per output of
    // the set given to SetExamples, or with netInputs their net inputs before the logistic
    // function (which keeps their order). Becomes the combined scores in [0, 1]: those of the
    // highest `candidates` outputs, 0 for the others; *evidence (when given) says what the
    // winner's confidence is made of. Not to be called when Empty.
    void Combine(std::span<const CPoint> stroke, CFloatArray& scores, bool netInputs,
                 CEvidence* evidence = nullptr) const;

    // How sure the opinion is that the stroke is the winner's gesture, in [0, 1], from how near
    // it lies to the winner's own shapes.
    double Confidence(const CEvidence& evidence) const;
    // The same confidence that stroke is output's gesture, for any output (< the set's count).
    double ConfidenceOf(std::size_t output, std::span<const CPoint> stroke) const;
    // How far output c's shapes lie from each other: the mean distance of each to its nearest
    // sibling, for an output with at least two; 0 for one with fewer.
    double Spread(std::size_t output) const { return output < m_spread.size() ? m_spread[output] : 0.0; }

private:
    // Spread of every output, from the shapes.
    void MeasureSpreads();
    // The confidence for a stroke at distance from output's nearest shape.
    double ShapeConfidence(std::size_t output, double distance) const;

    CParameters m_parameters;
    // Output c's shapes are m_shapes[m_first[c] .. m_first[c + 1]).
    std::vector<CMatchShape> m_shapes;
    std::vector<std::uint32_t> m_first;
    std::vector<double> m_spread; // Spread, per output
};

} // namespace tarlo
