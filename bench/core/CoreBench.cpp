// Speed of the numeric core: the full training run (7000 iterations, 203,000 template passes;
// target under 0.3 s on one core), its template error against the same measure by 29 separate
// passes, one back-propagation step and one forward pass (recognition).
#include "net/RandomSource.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <benchmark/benchmark.h>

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
        benchmark::DoNotOptimize(net.m_weights.data());
    }
    state.counters["template_passes"] = benchmark::Counter(kTrainingIterations * 29.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TrainingRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    net.m_iterationCount = kTrainingIterations;
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    net.GetExample(0, 0, input, target);
    SetRandomSource(previous);
    for (auto _ : state) {
        net.TrainStep(input, target, kLearningRate, kMomentum);
        benchmark::DoNotOptimize(net.m_weights.data());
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
        net.Forward(input, output);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(Forward)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
