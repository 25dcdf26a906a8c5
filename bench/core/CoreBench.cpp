// Speed of the numeric core: the full training run (7000 iterations, 203,000 template passes;
// target under 0.3 s on one core), the same run against the reference kernel's (target at most
// 0.6 times its time, the same weights bit for bit), the same run with 100 taught strokes against it (target at
// most 1.1 times), its template error against the same measure by 29 separate passes, one
// back-propagation step and one forward pass (recognition).
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "tests/net/ReferenceKernel.h"
#include "training/ExampleAngles.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace tarlo {
namespace {

class CNullCanvas final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {0, 0, 234, 400}; } // the view's drawing width
    void MoveTo(int x, int y) override { benchmark::DoNotOptimize(x + y); }
    void LineTo(int x, int y) override { benchmark::DoNotOptimize(x + y); }
};

// A network as a training run leaves it: random weights in [-0.25, 0.25], Sigmoid, scratch sized.
CGestureNetwork StartedNetwork()
{
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    CGestureNetwork net;
    CNullCanvas canvas;
    net.Train(canvas, 0, kLearningRate, kMomentum);
    SetRandomSource(previous);
    return net;
}

void TrainingRun(benchmark::State& state)
{
    CNullCanvas canvas;
    for (auto _ : state) {
        CLinearCongruentialSource source; // every run is a process's first
        IRandomSource* previous = SetRandomSource(&source);
        CGestureNetwork net;
        net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum);
        SetRandomSource(previous);
        benchmark::DoNotOptimize(net.Perceptron().Weights().data());
    }
    state.counters["template_passes"] =
        benchmark::Counter(kTrainingIterations * 29.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TrainingRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Seconds of `run` on a network of the default set, started from a fresh process source.
template <class Run>
double SecondsOfDefaultRun(CGestureNetwork& net, Run run)
{
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    const auto start = std::chrono::steady_clock::now();
    run(net);
    const auto end = std::chrono::steady_clock::now();
    SetRandomSource(previous);
    benchmark::DoNotOptimize(net.Perceptron().Weights().data());
    return std::chrono::duration<double>(end - start).count();
}

// The default run of the library against the same run by the reference kernel (one neuron and
// one pass at a time, tests/net/ReferenceKernel.h), in turn in the same sitting; `ratio` is the
// library's time over the reference's. Both must end on the same weights and draw the same curve.
void TrainingRunAgainstReference(benchmark::State& state)
{
    class CColumns final : public ICurveCanvas {
    public:
        CRect GetClipBox() const override { return {0, 0, 234, 400}; }
        void MoveTo(int, int) override {}
        void LineTo(int, int y) override { heights.push_back(400 - y); }
        std::vector<int> heights;
    };
    double library = 0, reference = 0;
    for (auto _ : state) {
        CGestureNetwork ours, theirs;
        CColumns canvas;
        std::vector<int> heights;
        const double seconds = SecondsOfDefaultRun(
            ours, [&](CGestureNetwork& net) { net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum); });
        state.SetIterationTime(seconds);
        library += seconds;
        reference += SecondsOfDefaultRun(theirs, [&](CGestureNetwork& net) {
            test::reference::TrainingRun(net, kTrainingIterations, 234, kLearningRate, kMomentum,
                                         [&](int, int height) { heights.push_back(height); });
        });
        if (std::memcmp(ours.Perceptron().Weights().data(), theirs.Perceptron().Weights().data(),
                        ours.Perceptron().Weights().size() * sizeof(float)) != 0 ||
            heights != canvas.heights) {
            state.SkipWithError("the library's run and the reference kernel's differ");
            return;
        }
    }
    state.counters["ratio"] = library / reference;
}
BENCHMARK(TrainingRunAgainstReference)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(6.0);

// 100 examples as the window stores strokes: each a template drawn in 4 moves per direction with
// a pixel of wobble, 65 points, over the classes in turn.
std::vector<CExample> HundredExamples()
{
    std::vector<CExample> examples;
    std::uint32_t state = 7;
    for (int e = 0; e < 100; ++e) {
        CExample example{e % kClassCount, {}};
        double x = 200, y = 200;
        example.points.push_back(CPoint{200, 200});
        for (float angle : GestureTemplates[example.gestureClass]) {
            for (int step = 0; step < 4; ++step) {
                state = state * 1103515245u + 12345u;
                x += 3.0 * std::sin(angle * 3.14159265 / 180.0) + static_cast<int>((state >> 16) % 3) - 1;
                y += 3.0 * std::cos(angle * 3.14159265 / 180.0);
                example.points.push_back(
                    CPoint{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
            }
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

double SecondsOfRun(const std::vector<CExample>* examples)
{
    const auto start = std::chrono::steady_clock::now();
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    CGestureNetwork net;
    if (examples != nullptr) { // what the menu does: resample every taught stroke once, then run
        std::vector<CExampleAngles> taught;
        for (const CExample& example : *examples)
            taught.push_back(ExampleAnglesOf(example));
        net.SetTaughtStrokes(std::move(taught));
    }
    CNullCanvas canvas;
    net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum);
    SetRandomSource(previous);
    benchmark::DoNotOptimize(net.Perceptron().Weights().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The menu's run with 100 taught strokes (their resampling included), timed; each of its runs is
// paired with an untaught one right after it, and `ratio` is the taught time over the untaught.
void TaughtRunAgainstUntaught(benchmark::State& state)
{
    const std::vector<CExample> examples = HundredExamples();
    double taught = 0, untaught = 0;
    for (auto _ : state) {
        const double seconds = SecondsOfRun(&examples);
        state.SetIterationTime(seconds);
        taught += seconds;
        untaught += SecondsOfRun(nullptr);
    }
    state.counters["ratio"] = taught / untaught;
}
BENCHMARK(TaughtRunAgainstUntaught)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

void TemplateError(benchmark::State& state)
{
    const CGestureNetwork net = StartedNetwork();
    for (auto _ : state)
        benchmark::DoNotOptimize(net.TemplateError());
}
BENCHMARK(TemplateError)->Unit(benchmark::kMicrosecond);

// The reference: the same measure by 29 separate Forward passes.
void TemplateErrorOneByOne(benchmark::State& state)
{
    const CGestureNetwork net = StartedNetwork();
    for (auto _ : state)
        benchmark::DoNotOptimize(net.TemplateErrorOneByOne());
}
BENCHMARK(TemplateErrorOneByOne)->Unit(benchmark::kMicrosecond);

void TrainStep(benchmark::State& state)
{
    CGestureNetwork net = StartedNetwork();
    CFloatArray input(32);
    CFloatArray target(29);
    net.Perceptron().SetIterationCount(kTrainingIterations);
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    net.GetExample(0, input, target);
    SetRandomSource(previous);
    for (auto _ : state) {
        net.Perceptron().TrainStep(input, target, kLearningRate, kMomentum);
        benchmark::DoNotOptimize(net.Perceptron().Weights().data());
    }
}
BENCHMARK(TrainStep)->Unit(benchmark::kMicrosecond);

void Forward(benchmark::State& state)
{
    const CGestureNetwork net = StartedNetwork();
    CFloatArray features(32, 0.5f);
    CFloatArray input;
    CFloatArray output;
    for (auto _ : state) {
        input = features; // Forward leaves the hidden outputs in its input
        net.Perceptron().Forward(input, output);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(Forward)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
