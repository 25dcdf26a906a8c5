// Speed of what happens at button release: ExtractFeatures on strokes of 20, 200 and 999 points
// (the view's largest), and one stroke's features plus the forward pass of the 32-32-29 network
// that names it (target: under 20 us on one core). And the cost of storing a long stroke: one
// line of 9 million points against 9,000 lines of 1,000 points with the same bytes, in the
// stroke store and through `tarlo-cli features` (target: the long line at most 2 times as long).
#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "net/Perceptron.h"
#include "stroke/StrokeFeatures.h"
#include "stroke/StrokeStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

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
    CFloatArray weights(network.Weights().size());
    for (std::size_t i = 0; i < weights.size(); ++i) // fixed weights in [-0.25, 0.25]
        weights[i] = static_cast<float>(0.25 * std::sin(0.7 * static_cast<double>(i)));
    network.SetWeights(std::move(weights));
    network.SetActivation(Sigmoid);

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

// ---- long strokes ----------------------------------------------------------------------------

constexpr int kLongLinePoints = 9'000'000;
constexpr int kShortLinePoints = 1'000;

// 9 million points of a hand-drawn-like path, wandering a few pixels per point.
const CPointArray& ManyPoints()
{
    static const CPointArray points = [] {
        CPointArray all;
        all.reserve(kLongLinePoints);
        std::uint32_t state = 777;
        std::int32_t x = 500;
        std::int32_t y = 500;
        for (int i = 0; i < kLongLinePoints; ++i) {
            state = state * 1103515245u + 12345u;
            x = std::clamp(x + static_cast<std::int32_t>((state >> 16) % 7) - 3, 0, 2000);
            y = std::clamp(y + static_cast<std::int32_t>((state >> 24) % 7) - 3, 0, 2000);
            all.push_back({x, y});
        }
        return all;
    }();
    return points;
}

// The points as strokes of pointsPerStroke, each stored, taken out and resampled as tarlo-cli
// does per line once it has read the numbers.
void StorePoints(benchmark::State& state, int pointsPerStroke)
{
    const CPointArray& points = ManyPoints();
    CStrokeStore store;
    CPointArray stroke;
    std::int32_t nPoints = 0;
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    for (auto _ : state) {
        for (std::size_t start = 0; start < points.size(); start += static_cast<std::size_t>(pointsPerStroke)) {
            store.Clear();
            const std::size_t end = std::min(points.size(), start + static_cast<std::size_t>(pointsPerStroke));
            for (std::size_t i = start; i < end; ++i)
                store.Add(points[i]);
            stroke.clear();
            store.CopyTo(stroke, nPoints);
            benchmark::DoNotOptimize(ExtractFeatures(stroke, nPoints, kPointCount, segCos, segSin, input));
        }
    }
    state.counters["points"] = static_cast<double>(points.size());
}
void StoreAndResampleOneLineOf9MillionPoints(benchmark::State& state) { StorePoints(state, kLongLinePoints); }
void StoreAndResample9000LinesOf1000Points(benchmark::State& state) { StorePoints(state, kShortLinePoints); }
BENCHMARK(StoreAndResample9000LinesOf1000Points)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StoreAndResampleOneLineOf9MillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two inputs of tarlo-cli, written once: the same "x,y" words, separated by spaces, and by a
// line end after every 1,000th word in the second; so both files have the same bytes but for
// 8,999 of them.
std::filesystem::path StrokeFile(bool oneLine)
{
    const auto directory = std::filesystem::temp_directory_path();
    const std::filesystem::path path = directory / (oneLine ? "tarlo-bench-one-line.txt" : "tarlo-bench-lines.txt");
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return {};
    const CPointArray& points = ManyPoints();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool lineEnd = i + 1 == points.size() || (!oneLine && (i + 1) % kShortLinePoints == 0);
        std::fprintf(out, "%d,%d%c", static_cast<int>(points[i].x), static_cast<int>(points[i].y),
                     lineEnd ? '\n' : ' ');
    }
    return std::fclose(out) == 0 ? path : std::filesystem::path();
}

// Runs `tarlo-cli features FILE` with stdout to /dev/null; its exit status.
int RunFeatures(const std::filesystem::path& input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = TARLO_CLI_PATH;
    std::string command = "features";
    std::string file = input.string();
    char* argv[] = {program.data(), command.data(), file.data(), nullptr};
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CliFeatures(benchmark::State& state, bool oneLine)
{
    const std::filesystem::path input = StrokeFile(oneLine);
    if (input.empty()) {
        state.SkipWithError("cannot write the stroke file");
        return;
    }
    for (auto _ : state) {
        if (RunFeatures(input) != 0) {
            state.SkipWithError("tarlo-cli features failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(input));
    std::filesystem::remove(input);
}
void CliOneLineOf9MillionPoints(benchmark::State& state) { CliFeatures(state, true); }
void Cli9000LinesOf1000Points(benchmark::State& state) { CliFeatures(state, false); }
BENCHMARK(Cli9000LinesOf1000Points)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CliOneLineOf9MillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
