// CSecondOpinion: the taught strokes' word on a stroke, for a taught set of the user's own. It
// keeps the shapes (StrokeMatcher.h) of each output's taught strokes, or of its template for a
// built-in gesture nobody taught, and weighs the network's highest outputs with how near the
// stroke lies to each one's nearest shape. It knows shapes and scores, not the network. Qt-free.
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

class CSecondOpinion {
public:
    // How it weighs in: score = output^(1 - weight) * m^weight, where m = exp(-(D - Dbest) / spread)
    // and D is the output's nearest shape. The defaults were chosen on synthetic persons of their
    // own (bench/teaching, eval_gesture_sets --first 1001), not on those the figures are reported on.
    struct CParameters {
        double weight = 0.8;
        double spread = 0.03; // in units of a stroke's larger side
        int candidates = 12;  // the outputs asked: the network's highest ones; the others score 0
    };

    void SetParameters(const CParameters& parameters) { m_parameters = parameters; }
    const CParameters& Parameters() const { return m_parameters; }

    // The shapes for set's outputs from examples (gestureClass: the output; others are ignored).
    // Nothing taught leaves it empty: no opinion.
    void SetExamples(const CGestureSet& set, std::span<const CExample> examples);
    bool Empty() const { return m_first.empty(); }

    // scores: the network's outputs for stroke (as stored, at least 2 points), one per output of
    // the set given to SetExamples, or with netInputs their net inputs before the logistic
    // function (which keeps their order). Becomes the combined scores in [0, 1]: those of the
    // highest `candidates` outputs, 0 for the others. Not to be called when Empty.
    void Combine(std::span<const CPoint> stroke, CFloatArray& scores, bool netInputs) const;

private:
    CParameters m_parameters;
    // Output c's shapes are m_shapes[m_first[c] .. m_first[c + 1]).
    std::vector<CMatchShape> m_shapes;
    std::vector<std::uint32_t> m_first;
};

} // namespace tarlo
