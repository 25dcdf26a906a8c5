// CGestureNetwork: the system's perceptron together with what it learns from: the synthetic
// example generator (noisy template angles), the training run with its learning curve, and the
// error measure on the clean templates. The network itself stays in net/.
#pragma once

#include "net/Perceptron.h"
#include "training/CurveCanvas.h"

#include "gesture/GestureConstants.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarlo {

// The longest training run, 65535 iterations: the iteration counter is 16 bits wide, so a longer
// run would never end.
inline constexpr std::uint32_t kMaxTrainingIterations = std::numeric_limits<std::uint16_t>::max();

// A stroke the user taught, as the training run uses it: its class and its 16 segment directions
// in degrees (0 down, 90 right, 180 up, 270 left, in [0, 360)), those of its resampled 17 points.
struct CTaughtStroke {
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

class CGestureNetwork : public CPerceptron {
public:
    // The system's network: 32 inputs, 32 hidden units, 29 outputs.
    CGestureNetwork();

    // A noisy example of a random gesture class: draws the class, then per angle a decision and,
    // for about half of them, an offset, from the process random source, in that order.
    bool GetExample(int reserved, std::uint16_t iteration, CFloatArray& input, CFloatArray& target) override;

    // Taught strokes for the next runs (none: exactly the run without teaching, draw for draw).
    // Their classes must lie in 0..28.
    void SetTaughtStrokes(std::vector<CTaughtStroke> strokes);
    const std::vector<CTaughtStroke>& TaughtStrokes() const { return m_taught; }
    void SetTeachingMix(const CTeachingMix& mix) { m_mix = mix; }

    // The training run: random weights in [-0.25, 0.25], Sigmoid, then N iterations of
    // example, TemplateError, curve column now and then, TrainStep, canvas.Progress(i + 1, N).
    // N above kMaxTrainingIterations is refused (false, reason in *error) before anything changes; a canvas of
    // width <= 0 trains fully and draws nothing. An example provider answering false ends the
    // run early (still true).
    bool Train(ICurveCanvas& canvas, std::uint32_t iterations, double learningRate, double momentum,
               std::string* error = nullptr);

    // Root-mean-square error over the 29 x 29 outputs on the unperturbed templates.
    // The 29 passes run as one batch (ForwardBatch); for any network of at most 32 inputs and
    // 29 outputs, the bits of TemplateErrorOneByOne.
    float TemplateError() const;
    // The same measure by 29 separate Forward passes, for any network of at most 32 inputs and
    // 29 outputs.
    float TemplateErrorOneByOne() const;

private:
    // The features of a noisy copy of gestureClass's template at this iteration, as without teaching.
    void TemplateExample(std::size_t gestureClass, std::uint16_t iteration, CFloatArray& input) const;
    // The features of a varied copy of a taught stroke.
    void TaughtExample(const CTaughtStroke& stroke, std::uint16_t iteration, CFloatArray& input) const;

    std::vector<CTaughtStroke> m_taught;
    std::vector<std::vector<std::uint32_t>> m_taughtByClass; // indices into m_taught, per class
    CTeachingMix m_mix;
    std::vector<double> m_distanceByClass; // mean degrees per segment from the template, per class
};

// The noise rule: with i and N as 16-bit values, theta unchanged for a decision draw with
// remainder mod 100 <= 50, else shifted uniformly in [-A, A], A = 45 e^(-2i/N) degrees, folded to [0, 360].
double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta);

} // namespace tarlo
