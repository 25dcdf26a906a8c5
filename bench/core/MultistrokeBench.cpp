// Naming a gesture of 4 strokes with a set of 64 multistroke gestures taught 10 examples of 4
// strokes each (target: under 2 ms), against the default network's features and forward pass on
// one stroke in the same run (`ratio`: the gesture's time over the stroke's; `default_us`).
#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"
#include "training/GestureNetwork.h"
#include "training/StrokeRecognition.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>

namespace tarlo {
namespace {

// A stroke of 30 window positions from (x0, y0) to (x1, y1), bent a little, with a pixel of shake.
void AddStroke(CExample& gesture, double x0, double y0, double x1, double y1, std::mt19937& random)
{
    if (!gesture.points.empty())
        gesture.breaks.push_back(static_cast<std::uint32_t>(gesture.points.size()));
    std::uniform_int_distribution<int> shake(-1, 1);
    const double bend = std::uniform_real_distribution<double>(-0.2, 0.2)(random);
    for (int i = 0; i < 30; ++i) {
        const double t = i / 29.0, lift = bend * std::sin(t * 3.14159265);
        const double x = x0 + (x1 - x0) * t - (y1 - y0) * lift, y = y0 + (y1 - y0) * t + (x1 - x0) * lift;
        gesture.points.push_back(CPoint{static_cast<std::int32_t>(std::lround(x)) + shake(random),
                                        static_cast<std::int32_t>(std::lround(y)) + shake(random)});
    }
}

// 64 gestures of 4 strokes each, each stroke's ends fixed per gesture; 10 drawings of each.
struct CSet {
    CGestureSet set;
    std::vector<CExample> examples;
    std::vector<CExample> tests;
};

CSet MakeSet()
{
    CSet made;
    std::vector<std::string> names;
    for (int g = 0; g < 64; ++g)
        names.push_back("symbol " + std::to_string(g));
    CGestureSet::FromNames(names, made.set);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0, 200), jitter(-8, 8);
    for (int g = 0; g < 64; ++g) {
        double ends[4][4];
        for (auto& stroke : ends)
            for (double& v : stroke)
                v = place(random);
        for (int drawing = 0; drawing < 11; ++drawing) {
            CExample example;
            example.gestureClass = g;
            for (const auto& e : ends)
                AddStroke(example, e[0] + jitter(random), e[1] + jitter(random), e[2] + jitter(random),
                          e[3] + jitter(random), random);
            (drawing < 10 ? made.examples : made.tests).push_back(std::move(example));
        }
    }
    return made;
}

void Recognize4StrokesOf64x10AgainstDefault(benchmark::State& state)
{
    const CSet set = MakeSet();
    CGestureNetwork net(set.set);
    net.Perceptron().SetActivation(Sigmoid);
    net.SetTaughtExamples(set.examples);
    CGestureNetwork defaults;
    defaults.Perceptron().SetActivation(Sigmoid);
    CStrokeRecogniser recogniser;
    double gestures = 0, strokes = 0;
    long right = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const CExample& test : set.tests) {
            const CRecognition r = recogniser.RecogniseGesture(net, test.Strokes(), 0.0f);
            right += r.winner == test.gestureClass;
            benchmark::DoNotOptimize(r.score);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                               static_cast<double>(set.tests.size());
        state.SetIterationTime(seconds); // the time reported is one gesture's
        gestures += seconds;
        start = std::chrono::steady_clock::now();
        for (const CExample& test : set.tests) {
            const CRecognition r = recogniser.Recognise(defaults, test.Strokes().Stroke(0), 0.0f);
            benchmark::DoNotOptimize(r.score);
        }
        strokes += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(set.tests.size());
    }
    state.counters["ratio"] = gestures / strokes;
    state.counters["default_us"] = strokes / static_cast<double>(state.iterations()) * 1e6;
    state.counters["named_right"] =
        static_cast<double>(right) / (static_cast<double>(state.iterations()) * static_cast<double>(set.tests.size()));
}
BENCHMARK(Recognize4StrokesOf64x10AgainstDefault)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

} // namespace
} // namespace tarlo

BENCHMARK_MAIN();
