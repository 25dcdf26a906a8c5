// Speed with gesture sets of the user's own, each against the default set in the same run:
// - the training run of a 42-gesture set (the 29 built-ins and 13 new gestures) with 3 taught
//   strokes per gesture, their resampling included (target: at most 3 times the default run);
// - naming one stroke (its features, the network, the taught strokes' second opinion) with a
//   256-gesture network taught 3 strokes per gesture (target: at most 2 times the 29-gesture
//   network's features and forward pass);
// - the run after a teaching change: 64 gestures with 10 taught strokes each, no curve.
// `ratio` is the set's time over the default's, each of its runs paired with a default one.
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "stroke/StrokeFeatures.h"
#include "training/ExampleAngles.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace tarlo {
namespace {

class CNullCanvas final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {0, 0, 234, 400}; } // the view's drawing width
    void MoveTo(int x, int y) override { benchmark::DoNotOptimize(x + y); }
    void LineTo(int x, int y) override { benchmark::DoNotOptimize(x + y); }
};

// A stroke as the window stores one: template `c` walked in 4 moves of 3 pixels per direction,
// with a pixel of wobble from `state`, 65 points; `turn` degrees added to every direction makes
// new shapes of it.
CPointArray DrawnStroke(int c, double turn, std::uint32_t& state)
{
    CPointArray points{CPoint{200, 200}};
    double x = 200, y = 200;
    for (float angle : GestureTemplates[c]) {
        for (int step = 0; step < 4; ++step) {
            state = state * 1103515245u + 12345u;
            const double a = (angle + turn) * 3.14159265 / 180.0;
            x += 3.0 * std::sin(a) + static_cast<int>((state >> 16) % 3) - 1;
            y += 3.0 * std::cos(a);
            points.push_back(
                CPoint{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
        }
    }
    return points;
}

// A set of `builtIns` built-in gestures (class order) then new ones up to `count`, with 3 taught
// strokes for each gesture that `taughtFrom` or later in the set.
struct CTaughtSet {
    CGestureSet set;
    std::vector<CExample> examples;
};

CTaughtSet MakeSet(int builtIns, int count, int perGesture = 3)
{
    CTaughtSet made;
    std::vector<std::string> names;
    for (int c = 0; c < builtIns; ++c)
        names.emplace_back(GestureNames[c]);
    for (int g = builtIns; g < count; ++g)
        names.push_back(std::string("new ").append(std::to_string(g)));
    CGestureSet::FromNames(names, made.set);
    std::uint32_t state = 7;
    for (int g = 0; g < count; ++g) {
        for (int i = 0; i < perGesture; ++i)
            made.examples.emplace_back(g, DrawnStroke(g % kClassCount, 11.0 * (g / kClassCount), state));
    }
    return made;
}

// No curve, as the run in the background after teaching draws none.
class CNoCurve final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {}; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

double SecondsOfRun(const CTaughtSet* taughtSet, bool curve = true)
{
    const auto start = std::chrono::steady_clock::now();
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    CGestureNetwork net = taughtSet != nullptr ? CGestureNetwork(taughtSet->set) : CGestureNetwork();
    if (taughtSet != nullptr) { // what the menu does: resample every taught stroke once, then run
        std::vector<CExampleAngles> taught;
        for (const CExample& example : taughtSet->examples)
            taught.push_back(ExampleAnglesOf(example));
        net.SetTaughtStrokes(std::move(taught));
        net.SetTaughtExamples(taughtSet->examples);
    }
    CNullCanvas canvas;
    CNoCurve none;
    net.Train(curve ? static_cast<ICurveCanvas&>(canvas) : none, kTrainingIterations, kLearningRate, kMomentum);
    SetRandomSource(previous);
    benchmark::DoNotOptimize(net.Perceptron().Weights().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Set42RunAgainstDefault(benchmark::State& state)
{
    const CTaughtSet set42 = MakeSet(kClassCount, 42);
    double set = 0, untaught = 0;
    for (auto _ : state) {
        const double seconds = SecondsOfRun(&set42);
        state.SetIterationTime(seconds);
        set += seconds;
        untaught += SecondsOfRun(nullptr);
    }
    state.counters["ratio"] = set / untaught;
}
BENCHMARK(Set42RunAgainstDefault)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

// The run after a teaching change, in the background: 64 gestures (the 29 built-ins and 35 new
// ones) with 10 taught strokes each, their resampling and shapes included, no curve (target:
// about 0.1 s, and no more than the default run, which measures its curve at every iteration).
void Retrain64By10AgainstDefault(benchmark::State& state)
{
    const CTaughtSet set64 = MakeSet(kClassCount, 64, 10);
    double set = 0, untaught = 0;
    for (auto _ : state) {
        const double seconds = SecondsOfRun(&set64, false);
        state.SetIterationTime(seconds);
        set += seconds;
        untaught += SecondsOfRun(nullptr);
    }
    state.counters["ratio"] = set / untaught;
}
BENCHMARK(Retrain64By10AgainstDefault)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

// Names strokes with net, as the window does at button up: features, then the network (and the
// second opinion when it has one). Returns the seconds per stroke.
double SecondsPerStroke(const CGestureNetwork& net, const std::vector<CPointArray>& strokes, int rounds)
{
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input(kFeatureCount);
    CFloatArray scores;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const CPointArray& stroke : strokes) {
            CPointArray points = stroke;
            auto n = static_cast<std::int32_t>(points.size());
            ExtractFeatures(points, n, kPointCount, segCos, segSin, input);
            if (net.HasSecondOpinion())
                net.Recognize(stroke, input, scores);
            else
                net.Perceptron().Forward(input, scores);
            benchmark::DoNotOptimize(scores.data());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / (static_cast<double>(rounds) * static_cast<double>(strokes.size()));
}

void Recognize256AgainstDefault(benchmark::State& state)
{
    const CTaughtSet set256 = MakeSet(0, 256);
    CGestureNetwork large(set256.set);
    large.Perceptron().SetActivation(Sigmoid);
    large.SetTaughtExamples(set256.examples);
    CGestureNetwork defaults;
    defaults.Perceptron().SetActivation(Sigmoid);
    std::vector<CPointArray> strokes;
    std::uint32_t seed = 99;
    for (int c = 0; c < kClassCount; ++c)
        strokes.push_back(DrawnStroke(c, 5.0, seed));
    double set = 0, plain = 0;
    for (auto _ : state) {
        const double seconds = SecondsPerStroke(large, strokes, 20);
        state.SetIterationTime(seconds); // the time reported is one stroke's
        set += seconds;
        plain += SecondsPerStroke(defaults, strokes, 20);
    }
    state.counters["ratio"] = set / plain;
    state.counters["default_us"] = plain / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(Recognize256AgainstDefault)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
