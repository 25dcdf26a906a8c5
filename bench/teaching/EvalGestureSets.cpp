// How well a gesture set of the user's own works, on synthetic hand-drawn strokes (HandStrokes.h):
// each person draws the 16 unistroke shapes (circle, rectangle and triangle under their built-in
// names, the 13 others under names of their own), teaches k of their strokes per shape, and the
// network trained on that set names the person's other strokes. Three cases: the 16 names with
// k = 3 and k = 1, and the 16 with the 26 other built-ins also in the set (42 gestures), k = 3.
// Each is measured on the network's outputs alone, on the taught strokes' shapes alone, and on
// both combined as the programs name strokes (CGestureNetwork::Recognize).
//
//   eval_gesture_sets [--persons N] [--tests T] [--first SEED] [--iterations N]
//                     [--opinion WEIGHT,SPREAD[,CANDIDATES]]...
//
// Persons from seed 1 are the reported ones; choose parameters on others (--first 1001).
#include "bench/teaching/HandStrokes.h"

#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "stroke/StrokeFeatures.h"
#include "tests/support/NullCanvas.h"
#include "training/ExampleAngles.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tarlo::eval {
namespace {

constexpr int kMaxTaught = 3;

struct CSetPerson {
    std::vector<CPointArray> taught[kUnistrokeShapeCount];
    std::vector<CPointArray> tests[kUnistrokeShapeCount];
};

CSetPerson DrawSetPerson(unsigned seed, int tests)
{
    CHand hand(seed);
    CPersonStyle style = hand.DrawPerson();
    CSetPerson person;
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
        const CPath path = UnistrokeShapePath(shape);
        for (int i = 0; i < kMaxTaught; ++i)
            person.taught[shape].push_back(hand.Draw(path, style, 200 + shape));
        for (int i = 0; i < tests; ++i)
            person.tests[shape].push_back(hand.Draw(path, style, 200 + shape));
    }
    return person;
}

// The set of a case: the 16 shapes' names, or all 29 built-ins then the 13 new names.
CGestureSet SetOfCase(bool withBuiltIns)
{
    std::vector<std::string> names;
    if (withBuiltIns) {
        for (int c = 0; c < kClassCount; ++c)
            names.emplace_back(GestureNames[c]);
    }
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
        if (!withBuiltIns || BuiltInClassOfShape(shape) < 0)
            names.emplace_back(UnistrokeShapeName(shape));
    }
    CGestureSet set;
    if (!CGestureSet::FromNames(names, set))
        std::abort();
    return set;
}

std::uint32_t g_iterations = kTrainingIterations; // the menu's run unless --iterations says

CGestureNetwork Trained(const CGestureSet& set, const CSetPerson& person, int k, unsigned seed,
                        const CSecondOpinion::CParameters& opinion)
{
    std::vector<CExample> examples;
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
        const int output = set.IndexOf(UnistrokeShapeName(shape));
        for (int i = 0; i < k; ++i)
            examples.emplace_back(output, person.taught[shape][static_cast<std::size_t>(i)]);
    }
    std::vector<CExampleAngles> taught;
    for (const CExample& example : examples)
        taught.push_back(ExampleAnglesOf(example));
    CLinearCongruentialSource source;
    source.m_state = seed;
    IRandomSource* previous = SetRandomSource(&source);
    CGestureNetwork net(set);
    net.SetTaughtStrokes(std::move(taught));
    net.SetTaughtExamples(std::move(examples));
    net.SetSecondOpinion(opinion);
    test::CNullCanvas canvas; // no curve: a set of one's own measures none then, and trains the same
    net.Train(canvas, g_iterations, kLearningRate, kMomentum);
    SetRandomSource(previous);
    return net;
}

CFloatArray FeaturesOf(const CPointArray& stroke)
{
    CPointArray points = stroke;
    auto n = static_cast<std::int32_t>(points.size());
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    ExtractFeatures(points, n, kPointCount, segCos, segSin, input);
    return input;
}

// Right answers of one way of naming, over all persons, and the worst person's share.
struct CTally {
    long right = 0;
    long total = 0;
    double worst = 1.0;
    double Share() const { return total == 0 ? 0.0 : static_cast<double>(right) / static_cast<double>(total); }
};

struct CCaseResult {
    CTally network, shapes, combined;
    double seconds = 0;
};

void Count(CTally& tally, int right, int total)
{
    tally.right += right;
    tally.total += total;
    tally.worst = std::min(tally.worst, total == 0 ? 1.0 : static_cast<double>(right) / total);
}

CCaseResult RunCase(bool withBuiltIns, int k, unsigned firstSeed, int persons, int tests,
                    const CSecondOpinion::CParameters& opinion)
{
    const CGestureSet set = SetOfCase(withBuiltIns);
    CCaseResult result;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < persons; ++p) {
        const unsigned seed = firstSeed + static_cast<unsigned>(p);
        const CSetPerson person = DrawSetPerson(seed, tests);
        CGestureNetwork net = Trained(set, person, k, seed, opinion);
        CSecondOpinion::CParameters alone = opinion;
        alone.weight = 1.0;
        CGestureNetwork shapesOnly = net;
        shapesOnly.SetSecondOpinion(alone);
        int right[3] = {0, 0, 0}, total = 0;
        for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
            const int expected = set.IndexOf(UnistrokeShapeName(shape));
            for (const CPointArray& stroke : person.tests[shape]) {
                const CFloatArray features = FeaturesOf(stroke);
                CFloatArray input = features, outputs, scores;
                net.Forward(input, outputs);
                right[0] += WinningClass(outputs) == expected;
                shapesOnly.Recognize(stroke, features, scores);
                right[1] += WinningClass(scores) == expected;
                net.Recognize(stroke, features, scores);
                right[2] += WinningClass(scores) == expected;
                ++total;
            }
        }
        Count(result.network, right[0], total);
        Count(result.shapes, right[1], total);
        Count(result.combined, right[2], total);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void Print(const char* label, const CCaseResult& r)
{
    std::printf("%-34s network %6.2f %% (worst %5.1f)  shapes %6.2f %% (worst %5.1f)  both %6.2f %% (worst %5.1f)  "
                "[%ld strokes, %.1f s]\n",
                label, 100 * r.network.Share(), 100 * r.network.worst, 100 * r.shapes.Share(), 100 * r.shapes.worst,
                100 * r.combined.Share(), 100 * r.combined.worst, r.combined.total, r.seconds);
    std::fflush(stdout);
}

} // namespace
} // namespace tarlo::eval

int main(int argc, char** argv)
{
    using namespace tarlo;
    using namespace tarlo::eval;
    int persons = 20;
    int tests = 10;
    unsigned first = 1;
    std::vector<CSecondOpinion::CParameters> opinions;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--persons") == 0 && i + 1 < argc)
            persons = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--tests") == 0 && i + 1 < argc)
            tests = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc)
            g_iterations = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--opinion") == 0 && i + 1 < argc) {
            CSecondOpinion::CParameters opinion;
            if (std::sscanf(argv[++i], "%lf,%lf,%d", &opinion.weight, &opinion.spread, &opinion.candidates) < 2)
                return 2;
            opinions.push_back(opinion);
        } else {
            std::fprintf(stderr, "usage: eval_gesture_sets [--persons N] [--tests T] [--first SEED] "
                                 "[--opinion WEIGHT,SPREAD[,CANDIDATES]]...\n");
            return 2;
        }
    }
    if (opinions.empty())
        opinions.push_back(CSecondOpinion::CParameters{});
    std::printf("%d persons (seeds from %u), %d test strokes per shape, 16 shapes\n", persons, first, tests);
    for (const CSecondOpinion::CParameters& opinion : opinions) {
        std::printf("second opinion: weight %.2f, spread %.3f, %d candidates\n", opinion.weight, opinion.spread,
                    opinion.candidates);
        Print("16 gestures, k = 3", RunCase(false, 3, first, persons, tests, opinion));
        Print("16 gestures, k = 1", RunCase(false, 1, first, persons, tests, opinion));
        Print("42 gestures (29 built-ins), k = 3", RunCase(true, 3, first, persons, tests, opinion));
    }
    return 0;
}
