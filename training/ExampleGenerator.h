// CExampleGenerator: the examples of a training run for a gesture network. Each is a random
// gesture's template angles, each perturbed with probability 49/100 by an offset whose amplitude
// decays from 45 degrees at the first iteration towards 45/e^2 at the last, or, for a gesture
// with taught strokes, now and then a varied taught stroke instead (CTeachingMix); its features
// and a one-hot target. It also gives the angles the error measure takes for each output. It
// knows the set's built-in classes and the taught strokes, not the network. Qt-free.
#pragma once

#include "gesture/GestureConstants.h"
#include "gesture/GestureSet.h"
#include "net/Perceptron.h"

#include <cstdint>
#include <vector>

namespace tarlo {

// A stroke the user taught, as the training run uses it: its gesture (the output index in the
// network's set; for the default set, the class) and its 16 segment directions in degrees (0 down,
// 90 right, 180 up, 270 left, in [0, 360)), those of its resampled 17 points.
struct CExampleAngles {
    int gestureClass = 0;
    float angles[kSegmentCount] = {};
};

// How taught strokes are mixed into a run. The class of every iteration is drawn as without
// them; for a class that has taught strokes, `percent` of its iterations (a second draw, mod 100)
// take one of them (a third draw picks which) in place of the noisy template, or `percentFar` of
// them when its strokes lie on average more than `far` degrees per segment from its template (a
// new shape given that name, whose template matters less). The stroke is then varied: its middle
// moved along it by up to `warp` segments (one draw), then each angle perturbed by the templates'
// own noise rule. The defaults are the product's, chosen on synthetic hand-drawn strokes
// (bench/teaching).
struct CTeachingMix {
    int percent = 70;
    double warp = 2.0;
    int percentFar = 85;
    double far = 60.0;
};

class CExampleGenerator {
public:
    // The generator for set's outputs, without taught strokes.
    explicit CExampleGenerator(const CGestureSet& set);

    // Taught strokes for the next runs (none: exactly the run without teaching, draw for draw).
    // Their gestures must lie in 0 .. the set's count - 1.
    void SetTaughtStrokes(std::vector<CExampleAngles> strokes);
    const std::vector<CExampleAngles>& TaughtStrokes() const { return m_taught; }
    void SetTeachingMix(const CTeachingMix& mix) { m_mix = mix; }
    // The first gesture that is new (no template) and has no taught stroke, or -1.
    int UntrainableGesture() const;

    // The example of iteration `iteration` of a run of iterationCount: draws the class, then per
    // angle a decision and, for about half of them, an offset, from the process random source,
    // in that order (and, for a taught class, the draws of the teaching mix). input: the features
    // of its first input.size() / 2 angles; target: low everywhere but high at the class.
    void Example(std::uint16_t iteration, std::uint16_t iterationCount, CFloatArray& input, CFloatArray& target,
                 float low, float high) const;

    // The unperturbed angles of output `output`: its template, a new gesture's first taught
    // stroke, or 0 degrees for a new gesture not taught.
    const float* ReferenceAngles(std::size_t output) const;

private:
    // The features of a noisy copy of built-in class builtIn's template.
    void TemplateExample(std::size_t builtIn, std::uint16_t iteration, std::uint16_t count, CFloatArray& input) const;
    // The features of a varied copy of a taught stroke.
    void TaughtExample(const CExampleAngles& stroke, std::uint16_t iteration, std::uint16_t count,
                       CFloatArray& input) const;

    std::vector<int> m_builtIn; // per output: its built-in class, or -1 for a new gesture
    std::vector<CExampleAngles> m_taught;
    std::vector<std::vector<std::uint32_t>> m_taughtByClass; // indices into m_taught, per class
    CTeachingMix m_mix;
    std::vector<double> m_distanceByClass;  // mean degrees per segment from the template, per class
    float m_noTemplate[kSegmentCount] = {}; // the reference of a new gesture not taught
};

// The noise rule: with i and N as 16-bit values, theta unchanged for a decision draw with
// remainder mod 100 <= 50, else shifted uniformly in [-A, A], A = 45 e^(-2i/N) degrees, folded to [0, 360].
double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta);

} // namespace tarlo
