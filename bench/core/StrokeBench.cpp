// Speed of what happens at button release: ExtractFeatures on strokes of 20, 200 and 999 points
// (the view's largest), and one stroke's features plus the forward pass of the 32-32-29 network
// that names it (target: under 20 us on one core).
#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "net/Perceptron.h"
#include "view/StrokeFeatures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace tarlo {
namespace {

// A hand-drawn-like stroke: one turn of a spiral of about 150 pixels across, with a little
// jitter, as `count` integer mouse positions.
CPointArray DrawnStroke(int count)
{
    CPointArray points;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const int jitter = static_cast<int>((state >> 16) % 3) - 1;
        const double t = 2.0 * 3.14159265358979 * i / count;
        const double radius = 50.0 + 25.0 * i / count;
        points.push_back({static_cast<std::int32_t>(std::lround(radius * std::sin(t))) + jitter,
                          static_cast<std::int32_t>(std::lround(radius * std::cos(t)))});
    }
    return points;
}

void ExtractFeaturesOnly(benchmark::State& state)
{
    const CPointArray stroke = DrawnStroke(static_cast<int>(state.range(0)));
    CPointArray points;
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    for (auto _ : state) {
        points = stroke; // the view resamples its buffer in place
        std::int32_t nPoints = static_cast<std::int32_t>(points.size());
        benchmark::DoNotOptimize(ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input));
        benchmark::DoNotOptimize(input.data());
    }
}
BENCHMARK(ExtractFeaturesOnly)->Arg(20)->Arg(200)->Arg(999)->Unit(benchmark::kMicrosecond);

// Button release as the view does it: features, then Forward on a trained-like network.
void FeaturesAndForward(benchmark::State& state)
{
    const CPointArray stroke = DrawnStroke(static_cast<int>(state.range(0)));
    CPerceptron network({kFeatureCount, kHiddenCount, kClassCount});
    for (std::size_t i = 0; i < network.m_weights.size(); ++i) // fixed weights in [-0.25, 0.25]
        network.m_weights[i] = static_cast<float>(0.25 * std::sin(0.7 * static_cast<double>(i)));
    network.m_activation = Sigmoid;

    CPointArray points;
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input, output(kClassCount);
    for (auto _ : state) {
        points = stroke;
        std::int32_t nPoints = static_cast<std::int32_t>(points.size());
        ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input);
        network.Forward(input, output);
        benchmark::DoNotOptimize(WinningClass(output));
    }
}
BENCHMARK(FeaturesAndForward)->Arg(20)->Arg(200)->Arg(999)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
