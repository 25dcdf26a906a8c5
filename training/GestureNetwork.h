// CGestureNetwork: the system's perceptron, which it holds (Perceptron()), together with its
// gesture set (one output per gesture, in the set's order) and what it learns from: the synthetic
// example generator (noisy template angles, taught strokes), the training run with its learning
// curve, and the error measure on the clean templates. The network itself stays in net/.
#pragma once

#include "net/Perceptron.h"
#include "training/CurveCanvas.h"
#include "training/ExampleGenerator.h"
#include "training/ExamplesFile.h"
#include "training/NetworkFile.h"
#include "training/SecondOpinion.h"
#include "training/StrokeSetMatcher.h"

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

// The confidence below which a set of the user's own leaves a stroke unnamed, unless the user
// sets another threshold.
inline constexpr double kDefaultRefusal = 0.5;

class CGestureNetwork {
public:
    // The system's network: 32 inputs, 32 hidden units, 29 outputs, the default set.
    CGestureNetwork();
    // A network for set: 32 inputs, 32 hidden units, one output per gesture. All weights 0.0,
    // no activation, as the default one.
    explicit CGestureNetwork(const CGestureSet& set);
    // The same with `hidden` hidden units (a loaded file says how many).
    CGestureNetwork(const CGestureSet& set, unsigned hidden);
    // A base for variants that supply their examples otherwise (GetExample).
    virtual ~CGestureNetwork() = default;
    CGestureNetwork(const CGestureNetwork&) = default;
    CGestureNetwork(CGestureNetwork&&) = default;
    CGestureNetwork& operator=(const CGestureNetwork&) = default;
    CGestureNetwork& operator=(CGestureNetwork&&) = default;

    // The network itself: its weights, its passes, its weights file (Perceptron.h).
    const CPerceptron& Perceptron() const { return m_perceptron; }
    CPerceptron& Perceptron() { return m_perceptron; }
    std::uint16_t InputCount() const { return m_perceptron.InputCount(); }
    std::uint16_t OutputCount() const { return m_perceptron.OutputCount(); }

    // The gestures the outputs name, in output order.
    const CGestureSet& GestureSet() const { return m_set; }
    // The name of output `output` (< OutputCount()): what a stroke that wins there is announced as.
    const std::string& GestureName(std::size_t output) const { return m_set.Name(output); }

    // The generator's example (ExampleGenerator.h) for this iteration of the run; always true.
    // A variant may end the run early by answering false.
    virtual bool GetExample(std::uint16_t iteration, CFloatArray& input, CFloatArray& target);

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

    // How the second opinion (SecondOpinion.h) weighs in.
    using CSecondOpinion = CShapeOpinion::CParameters;
    void SetSecondOpinion(const CSecondOpinion& parameters) { m_opinion.SetParameters(parameters); }
    // Whether Recognize asks the shapes too: a network of a set of the user's own (anything but
    // the default set's 32-32-29 network, IsHeaderless) with at least one shape, a taught stroke
    // or an untaught built-in's template path.
    bool HasSecondOpinion() const { return !IsHeaderless() && !m_opinion.Empty(); }

    // What the second opinion found about a stroke's two highest scores, for its confidence.
    using CEvidence = CShapeOpinion::CEvidence;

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
    // kDefaultRefusal for a set of the user's own (HasSecondOpinion), whose confidence
    // measures how near the stroke (or the gesture of several strokes, GestureConfidence) lies to
    // the winner's own shapes; 0 for any other network, which names every stroke as it always has.
    float DefaultMinScore() const { return HasSecondOpinion() ? static_cast<float>(kDefaultRefusal) : 0.0f; }

    // How sure the network is that the stroke is the winner's gesture, in [0, 1]: with a second
    // opinion, from how near the stroke lies to the winner's own shapes (CShapeOpinion), so that
    // a shape of no gesture of the set gets little even where the network names it firmly;
    // without one, the winner's output as it always was.
    double Confidence(const CEvidence& evidence) const;
    // The same confidence that stroke is output's gesture, for any output (the teaching menu's
    // guesses): score is the output's score for it.
    double ConfidenceOf(std::size_t output, std::span<const CPoint> stroke, float score) const;
    // How far output c's shapes lie from each other: the mean distance of each to its nearest
    // sibling, for an output with at least two; 0 for one with fewer.
    double Spread(std::size_t output) const { return m_opinion.Spread(output); }

    // Whether the set has a multistroke gesture: one with a taught example of several strokes.
    bool HasMultistrokeGestures() const { return !m_strokeSets.Empty(); }
    // The scores of a gesture of one or more strokes (at least 2 points in all), one per output in
    // [0, 1], the highest naming it. A set without multistroke gestures names the strokes joined
    // in drawing order as Recognize names a stroke (one stroke: exactly Recognize's scores). A set
    // with multistroke gestures names every gesture by its stroke set (StrokeSetMatcher.h) against
    // the taught examples (and the template of a built-in gesture nobody taught), output c
    // scoring 0.5^(D / kStrokeSetHalfScore), D its nearest example's distance (in *distances
    // when given, one per output, GestureConfidence turning it into a confidence; left empty by a
    // set without multistroke gestures).
    void RecognizeGesture(const CStrokesView& gesture, CFloatArray& scores,
                          std::vector<double>* distances = nullptr) const;
    // The score's scale: the distance that scores 0.5.
    static constexpr double kStrokeSetHalfScore = 0.3;
    // How sure a set with multistroke gestures is that gesture is output's, in [0, 1], distance
    // being output's from RecognizeGesture: for a gesture of one stroke named as a one-stroke
    // gesture, that stroke's confidence as a set without multistroke gestures gives it
    // (ConfidenceOf); otherwise the stroke sets' confidence (CStrokeSetMatcher::Confidence, a
    // width per gesture learnt from how far its taught examples lie from each other).
    double GestureConfidence(std::size_t output, const CStrokesView& gesture, double distance) const;
    // How the stroke sets' distances become confidences (the defaults unless an evaluation says).
    void SetStrokeSetConfidence(const CStrokeSetConfidence& rule) { m_strokeSets.SetConfidence(rule); }
    // The stroke sets that name gestures in a set with multistroke gestures (empty otherwise).
    const CStrokeSetMatcher& StrokeSets() const { return m_strokeSets; }
    // The median larger side of the taught gestures' boxes, in pixels (0 without multistroke gestures).
    double TypicalGestureSize() const { return m_typicalSize; }

    // Taught strokes for the next runs (none: exactly the run without teaching, draw for draw).
    // Their gestures must lie in 0 .. OutputCount() - 1.
    void SetTaughtStrokes(std::vector<CExampleAngles> strokes) { m_generator.SetTaughtStrokes(std::move(strokes)); }
    // The first gesture of the set that is new (no template) and has no taught stroke, whose
    // outputs a run could not learn, or -1 when every gesture can be trained.
    int UntrainableGesture() const { return m_generator.UntrainableGesture(); }
    const std::vector<CExampleAngles>& TaughtStrokes() const { return m_generator.TaughtStrokes(); }
    void SetTeachingMix(const CTeachingMix& mix) { m_generator.SetTeachingMix(mix); }

    // The training run: random weights in [-0.25, 0.25], Sigmoid, then N iterations of
    // example, TemplateError (where a column will show it), curve column now and then, TrainStep,
    // canvas.Progress(i + 1, N).
    // N above kMaxTrainingIterations is refused (false, reason in *error) before anything
    // changes, and so is a set with a new gesture that has no taught stroke (UntrainableGesture);
    // a canvas of width <= 0 trains fully, measures and draws nothing. An example provider answering false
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
    CPerceptron m_perceptron;
    CGestureSet m_set;
    CExampleGenerator m_generator;
    std::vector<CExample> m_taughtExamples;
    CShapeOpinion m_opinion;
    // The stroke sets of a set with multistroke gestures, empty otherwise.
    CStrokeSetMatcher m_strokeSets;
    double m_typicalSize = 0;
    void SetStrokeSets();
};

} // namespace tarlo
