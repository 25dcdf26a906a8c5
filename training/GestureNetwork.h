// CGestureNetwork: the system's perceptron together with its gesture set (one output per gesture,
// in the set's order) and what it learns from: the synthetic example generator (noisy template
// angles, taught strokes), the training run with its learning curve, and the error measure on the
// clean templates. The network itself stays in net/.
#pragma once

#include "net/Perceptron.h"
#include "training/CurveCanvas.h"
#include "training/ExamplesFile.h"
#include "training/NetworkFile.h"
#include "training/StrokeMatcher.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureSet.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarlo {

// The longest training run, 65535 iterations: the iteration counter is 16 bits wide, so a longer
// run would never end.
inline constexpr std::uint32_t kMaxTrainingIterations = std::numeric_limits<std::uint16_t>::max();

// A stroke the user taught, as the training run uses it: its gesture (the output index in the
// network's set; for the default set, the class) and its 16 segment directions in degrees (0 down,
// 90 right, 180 up, 270 left, in [0, 360)), those of its resampled 17 points.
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

// The confidence below which a set of the user's own leaves a stroke unnamed, unless the user
// sets another threshold.
inline constexpr double kDefaultRefusal = 0.5;

class CGestureNetwork : public CPerceptron {
public:
    // The system's network: 32 inputs, 32 hidden units, 29 outputs, the default set.
    CGestureNetwork();
    // A network for set: 32 inputs, 32 hidden units, one output per gesture. All weights 0.0,
    // no activation, as the default one.
    explicit CGestureNetwork(const CGestureSet& set);
    // The same with `hidden` hidden units (a loaded file says how many).
    CGestureNetwork(const CGestureSet& set, unsigned hidden);

    // The gestures the outputs name, in output order.
    const CGestureSet& GestureSet() const { return m_set; }
    // The name of output `output` (< OutputCount()): what a stroke that wins there is announced as.
    const std::string& GestureName(std::size_t output) const { return m_set.Name(output); }

    // A noisy example of a random gesture class: draws the class, then per angle a decision and,
    // for about half of them, an offset, from the process random source, in that order.
    bool GetExample(std::uint16_t iteration, CFloatArray& input, CFloatArray& target) override;

    // The network file, either form (NetworkFile.h). Loading is all or nothing: on success the
    // network becomes the file's (its set, sizes, weights, taught examples, the logistic
    // activation); a headerless file gives the default set's 32-32-29 network. Saving writes the
    // headerless form for the default set's 32-32-29 network (IsHeaderless), bit for bit
    // CPerceptron::Save, and the self-describing one otherwise. False with "cannot load weights
    // from PATH: ..." (or save to) in *error and the reason in *failure; nothing changes then.
    bool LoadNetwork(const char* path, std::string* error = nullptr, CNetworkFileFailure* failure = nullptr,
                     ENetworkFormat* format = nullptr);
    bool SaveNetwork(const char* path, std::string* error = nullptr, CNetworkFileFailure* failure = nullptr) const;
    bool IsHeaderless() const;

    // The strokes the network was taught, as the window stored them (gestureClass: the output),
    // kept with it in a self-describing file for the second opinion. Training does not read them.
    void SetTaughtExamples(std::vector<CExample> examples);
    const std::vector<CExample>& TaughtExamples() const { return m_taughtExamples; }

    // How the second opinion weighs in: scores = output^(1 - weight) * m^weight, where
    // m = exp(-(D - Dbest) / spread) and D is the gesture's nearest shape (StrokeMatcher.h):
    // its taught strokes', or its template's for a built-in gesture nobody taught.
    // The defaults were chosen on synthetic persons of their own (bench/teaching, eval_gesture_sets
    // --first 1001), not on those the figures are reported on.
    struct CSecondOpinion {
        double weight = 0.8;
        double spread = 0.03; // in units of a stroke's larger side
        int candidates = 12;  // the outputs asked: the network's highest ones; the others score 0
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
    void SetSecondOpinion(const CSecondOpinion& opinion);
    // Whether Recognize asks the taught strokes too: a set other than the default one, taught.
    bool HasSecondOpinion() const { return !m_set.IsDefault() && !m_matchFirst.empty(); }

    // What the second opinion found about a stroke's two highest scores, for its confidence.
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

    // The scores of a stroke, one per output in [0, 1], the highest naming it (WinningClass):
    // stroke as stored (before resampling, at least 2 points), features its 32 features. Without
    // a second opinion, exactly the Forward pass's outputs. With one, *evidence (when given) says
    // what the winner's confidence is made of.
    void Recognize(std::span<const CPoint> stroke, const CFloatArray& features, CFloatArray& scores,
                   CEvidence* evidence = nullptr) const;
    // Whether every weight is 0.0, as a network is before it is first trained or loaded (and after
    // "Créer un réseau"): it names nothing then, since its outputs all say the same.
    bool IsBlank() const;
    // The confidence below which a stroke is left unnamed when the user sets no threshold:
    // kDefaultRefusal for a taught set of the user's own (HasSecondOpinion), whose confidence
    // measures how near the stroke lies to the winner's own shapes; 0 for any other network, which
    // names every stroke as it always has.
    float DefaultMinScore() const { return HasSecondOpinion() ? static_cast<float>(kDefaultRefusal) : 0.0f; }

    // How sure the network is that the stroke is the winner's gesture, in [0, 1]: with a second
    // opinion, from how near the stroke lies to the winner's own shapes (CSecondOpinion), so that
    // a shape of no gesture of the set gets little even where the network names it firmly;
    // without one, the winner's output as it always was.
    double Confidence(const CEvidence& evidence) const;
    // The same confidence that stroke is output's gesture, for any output (the teaching menu's
    // guesses): score is the output's score for it.
    double ConfidenceOf(std::size_t output, std::span<const CPoint> stroke, float score) const;
    // How far output c's shapes lie from each other: the mean distance of each to its nearest
    // sibling, for an output with at least two; 0 for one with fewer.
    double Spread(std::size_t output) const { return output < m_spread.size() ? m_spread[output] : 0.0; }

    // Taught strokes for the next runs (none: exactly the run without teaching, draw for draw).
    // Their gestures must lie in 0 .. OutputCount() - 1.
    void SetTaughtStrokes(std::vector<CTaughtStroke> strokes);
    // The first gesture of the set that is new (no template) and has no taught stroke, whose
    // outputs a run could not learn, or -1 when every gesture can be trained.
    int UntrainableGesture() const;
    const std::vector<CTaughtStroke>& TaughtStrokes() const { return m_taught; }
    void SetTeachingMix(const CTeachingMix& mix) { m_mix = mix; }

    // The training run: random weights in [-0.25, 0.25], Sigmoid, then N iterations of
    // example, TemplateError, curve column now and then, TrainStep, canvas.Progress(i + 1, N).
    // N above kMaxTrainingIterations is refused (false, reason in *error) before anything
    // changes, and so is a set with a new gesture that has no taught stroke (UntrainableGesture);
    // a canvas of width <= 0 trains fully and draws nothing. An example provider answering false
    // ends the run early (still true). Any other set than the default one trains as the default does,
    // except that its learning curve is measured once per column rather than every iteration.
    bool Train(ICurveCanvas& canvas, std::uint32_t iterations, double learningRate, double momentum,
               std::string* error = nullptr);

    // Root-mean-square error over the N x N outputs on the unperturbed templates of the N
    // gestures (a new gesture's template: its first taught stroke, or 0 degrees without one).
    // The N passes run in batches (ForwardBatch), bit for bit TemplateErrorOneByOne's.
    float TemplateError() const;
    // The same measure by N separate Forward passes, for any network of at most 32 inputs.
    float TemplateErrorOneByOne() const;

private:
    // The features of a noisy copy of built-in class builtIn's template at this iteration, as without teaching.
    void TemplateExample(std::size_t builtIn, std::uint16_t iteration, CFloatArray& input) const;
    // The output layer's net inputs for features, as Recognize asks them of a set of the user's
    // own; false for a network of another shape.
    bool FastNetInputs(const CFloatArray& features, CFloatArray& netInputs) const;
    // Spread of every output, from the second opinion's shapes.
    void MeasureSpreads();
    // The confidence for a stroke at distance from output's nearest shape.
    double ShapeConfidence(std::size_t output, double distance) const;
    // The angles the template error takes for output `output`.
    const float* ReferenceAngles(std::size_t output) const;
    // The features of a varied copy of a taught stroke.
    void TaughtExample(const CTaughtStroke& stroke, std::uint16_t iteration, CFloatArray& input) const;

    CGestureSet m_set;
    std::vector<CTaughtStroke> m_taught;
    std::vector<std::vector<std::uint32_t>> m_taughtByClass; // indices into m_taught, per class
    CTeachingMix m_mix;
    std::vector<double> m_distanceByClass;  // mean degrees per segment from the template, per class
    float m_noTemplate[kSegmentCount] = {}; // the reference of a new gesture not taught
    std::vector<CExample> m_taughtExamples;
    // The second opinion's shapes, output by output: those of output c are
    // m_matchShapes[m_matchFirst[c] .. m_matchFirst[c + 1]), its taught examples' or, for an
    // untaught built-in, its template's.
    std::vector<CMatchShape> m_matchShapes;
    std::vector<std::uint32_t> m_matchFirst;
    std::vector<double> m_spread; // Spread, per output
    CSecondOpinion m_opinion;
};

// The noise rule: with i and N as 16-bit values, theta unchanged for a decision draw with
// remainder mod 100 <= 50, else shifted uniformly in [-A, A], A = 45 e^(-2i/N) degrees, folded to [0, 360].
double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta);

} // namespace tarlo
