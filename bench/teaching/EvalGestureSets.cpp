// How well a gesture set of the user's own works, on synthetic hand-drawn strokes (HandStrokes.h):
// each person draws the 16 unistroke shapes (circle, rectangle and triangle under their built-in
// names, the 13 others under names of their own), teaches k of their strokes per shape, and the
// network trained on that set names the person's other strokes. Three cases: the 16 names with
// k = 3 and k = 1, and the 16 with the 26 other built-ins also in the set (42 gestures), k = 3.
// Each is measured on the network's outputs alone, on the taught strokes' shapes alone, and on
// both combined as the programs name strokes (CGestureNetwork::Recognize).
//
//   eval_gesture_sets [--persons N] [--tests T] [--first SEED] [--iterations N]
//                     [--opinion WEIGHT,SPREAD[,CANDIDATES[,ASK_ALL_UP_TO]]]... [--refusal [--moved P]]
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
#include <random>
#include <string>
#include <vector>

namespace tarlo::eval {
namespace {

constexpr int kMaxTaught = 3;

struct CSetPerson {
    std::vector<CPointArray> taught[kUnistrokeShapeCount];
    std::vector<CPointArray> tests[kUnistrokeShapeCount];
};

// A share of a closed shape's strokes (`moved`, drawn from a source of their own so that
// moved = 0 draws the strokes as before) start at another of its vertices.
CSetPerson DrawSetPerson(unsigned seed, int tests, double moved = 0.0)
{
    CHand hand(seed);
    CPersonStyle style = hand.DrawPerson();
    std::mt19937 starts(seed + 7919u);
    CSetPerson person;
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
        const CPath path = UnistrokeShapePath(shape);
        const auto draw = [&] {
            if (moved > 0.0 && IsClosedShape(shape) && std::uniform_real_distribution<double>(0, 1)(starts) < moved) {
                const auto vertex = std::uniform_int_distribution<std::size_t>(1, path.size() - 2)(starts);
                return hand.Draw(StartedAt(path, vertex), style, 200 + shape);
            }
            return hand.Draw(path, style, 200 + shape);
        };
        for (int i = 0; i < kMaxTaught; ++i)
            person.taught[shape].push_back(draw());
        for (int i = 0; i < tests; ++i)
            person.tests[shape].push_back(draw());
    }
    return person;
}

// The set of a case: the 16 shapes' names, or all 29 built-ins then the 13 new names.
CGestureSet SetOfShapes(const std::vector<int>& shapes, bool withBuiltIns)
{
    std::vector<std::string> names;
    if (withBuiltIns) {
        for (int c = 0; c < kClassCount; ++c)
            names.emplace_back(GestureNames[c]);
    }
    for (int shape : shapes) {
        if (!withBuiltIns || BuiltInClassOfShape(shape) < 0)
            names.emplace_back(UnistrokeShapeName(shape));
    }
    CGestureSet set;
    if (!CGestureSet::FromNames(names, set))
        std::abort();
    return set;
}

std::vector<int> AllShapes()
{
    std::vector<int> shapes(kUnistrokeShapeCount);
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape)
        shapes[static_cast<std::size_t>(shape)] = shape;
    return shapes;
}

CGestureSet SetOfCase(bool withBuiltIns) { return SetOfShapes(AllShapes(), withBuiltIns); }

std::uint32_t g_iterations = kTrainingIterations; // the menu's run unless --iterations says

CGestureNetwork Trained(const CGestureSet& set, const CSetPerson& person, int k, unsigned seed,
                        const CGestureNetwork::CSecondOpinion& opinion)
{
    std::vector<CExample> examples;
    for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
        const int output = set.IndexOf(UnistrokeShapeName(shape));
        if (output < 0)
            continue; // a shape outside the set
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
    net.SetSecondOpinion(opinion);
    net.SetTaughtExamples(std::move(examples));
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
                    const CGestureNetwork::CSecondOpinion& opinion)
{
    const CGestureSet set = SetOfCase(withBuiltIns);
    CCaseResult result;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < persons; ++p) {
        const unsigned seed = firstSeed + static_cast<unsigned>(p);
        const CSetPerson person = DrawSetPerson(seed, tests);
        CGestureNetwork net = Trained(set, person, k, seed, opinion);
        CGestureNetwork::CSecondOpinion alone = opinion;
        alone.weight = 1.0;
        CGestureNetwork shapesOnly = net;
        shapesOnly.SetSecondOpinion(alone);
        int right[3] = {0, 0, 0}, total = 0;
        for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
            const int expected = set.IndexOf(UnistrokeShapeName(shape));
            for (const CPointArray& stroke : person.tests[shape]) {
                const CFloatArray features = FeaturesOf(stroke);
                CFloatArray input = features, outputs, scores;
                net.Perceptron().Forward(input, outputs);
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

// The refusal protocols. Per person, setSize of the 16 shapes form the set (drawn per person),
// k of their strokes taught each; the set's other strokes are to be named right with a
// confidence of at least `threshold`, the strokes of the shapes outside it refused (a confidence
// below it). With all 16 in the set there is nothing to refuse, and a refused stroke is wrong.
struct CRefusalResult {
    CTally named, refused;
    double seconds = 0;
};

CGestureNetwork::CSecondOpinion g_confidence; // --confidence: its last three fields
double g_threshold = -1;                      // --threshold, else the network's own (kDefaultRefusal)

CRefusalResult RunRefusal(int setSize, int k, unsigned firstSeed, int persons, int tests, double moved,
                          const CGestureNetwork::CSecondOpinion& opinion, std::FILE* dump)
{
    CRefusalResult result;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < persons; ++p) {
        const unsigned seed = firstSeed + static_cast<unsigned>(p);
        const CSetPerson person = DrawSetPerson(seed, tests, moved);
        std::vector<int> shapes = AllShapes();
        std::mt19937 pick(seed + 104729u);
        std::shuffle(shapes.begin(), shapes.end(), pick);
        shapes.resize(static_cast<std::size_t>(setSize));
        std::sort(shapes.begin(), shapes.end());
        const CGestureSet set = SetOfShapes(shapes, false);
        CGestureNetwork::CSecondOpinion rule = opinion;
        rule.perSpread = g_confidence.perSpread;
        rule.floor = g_confidence.floor;
        rule.single = g_confidence.single;
        rule.turn = g_confidence.turn;
        const CGestureNetwork net = Trained(set, person, k, seed, rule);
        const double threshold = g_threshold >= 0 ? g_threshold : kDefaultRefusal;
        int named = 0, inSet = 0, refused = 0, strangers = 0;
        for (int shape = 0; shape < kUnistrokeShapeCount; ++shape) {
            const int expected = set.IndexOf(UnistrokeShapeName(shape));
            for (const CPointArray& stroke : person.tests[shape]) {
                const CFloatArray features = FeaturesOf(stroke);
                CFloatArray scores;
                CGestureNetwork::CEvidence evidence;
                net.Recognize(stroke, features, scores, &evidence);
                const double confidence = net.Confidence(evidence);
                if (expected >= 0) {
                    named += evidence.winner == expected && confidence >= threshold;
                    ++inSet;
                } else {
                    refused += confidence < threshold;
                    ++strangers;
                }
                if (dump != nullptr)
                    std::fprintf(dump, "%d,%d,%u,%d,%d,%d,%d,%d,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f\n", setSize, k, seed,
                                 expected, evidence.winner, evidence.runnerUp, static_cast<int>(IsClosedShape(shape)),
                                 shape, evidence.output, evidence.score, evidence.runnerUpScore, evidence.distance,
                                 evidence.runnerUpDistance, evidence.spread, confidence);
            }
        }
        Count(result.named, named, inSet);
        if (strangers > 0)
            Count(result.refused, refused, strangers);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void PrintRefusal(const char* label, const CRefusalResult& r)
{
    std::printf("%-34s named right %6.2f %% (worst %5.1f)", label, 100 * r.named.Share(), 100 * r.named.worst);
    if (r.refused.total > 0)
        std::printf("  strangers refused %6.2f %% (worst %5.1f)", 100 * r.refused.Share(), 100 * r.refused.worst);
    std::printf("  [%ld + %ld strokes, %.1f s]\n", r.named.total, r.refused.total, r.seconds);
    std::fflush(stdout);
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
    std::vector<CGestureNetwork::CSecondOpinion> opinions;
    bool refusal = false;
    double moved = 0.1;
    std::FILE* dump = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--persons") == 0 && i + 1 < argc)
            persons = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--tests") == 0 && i + 1 < argc)
            tests = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc)
            g_iterations = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--confidence") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &g_confidence.perSpread, &g_confidence.floor,
                            &g_confidence.single) != 3)
                return 2;
        } else if (std::strcmp(argv[i], "--turn") == 0 && i + 1 < argc) {
            g_confidence.turn = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--refusal") == 0)
            refusal = true;
        else if (std::strcmp(argv[i], "--moved") == 0 && i + 1 < argc)
            moved = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--threshold") == 0 && i + 1 < argc)
            g_threshold = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dump = std::fopen(argv[++i], "w");
        else if (std::strcmp(argv[i], "--opinion") == 0 && i + 1 < argc) {
            CGestureNetwork::CSecondOpinion opinion;
            if (std::sscanf(argv[++i], "%lf,%lf,%d,%d", &opinion.weight, &opinion.spread, &opinion.candidates,
                            &opinion.askAllUpTo) < 2)
                return 2;
            opinions.push_back(opinion);
        } else {
            std::fprintf(stderr, "usage: eval_gesture_sets [--persons N] [--tests T] [--first SEED] "
                                 "[--opinion WEIGHT,SPREAD[,CANDIDATES[,ASK_ALL_UP_TO]]]...\n");
            return 2;
        }
    }
    if (opinions.empty())
        opinions.push_back(CGestureNetwork::CSecondOpinion{});
    std::printf("%d persons (seeds from %u), %d test strokes per shape, 16 shapes\n", persons, first, tests);
    if (refusal) {
        std::printf("refusal: %.0f %% of closed shapes' strokes start at another vertex\n", 100 * moved);
        for (const CGestureNetwork::CSecondOpinion& opinion : opinions) {
            PrintRefusal("8 of 16 shapes, k = 3", RunRefusal(8, 3, first, persons, tests, moved, opinion, dump));
            PrintRefusal("8 of 16 shapes, k = 1", RunRefusal(8, 1, first, persons, tests, moved, opinion, dump));
            PrintRefusal("16 shapes, k = 3", RunRefusal(16, 3, first, persons, tests, moved, opinion, dump));
            PrintRefusal("16 shapes, k = 1", RunRefusal(16, 1, first, persons, tests, moved, opinion, dump));
        }
        if (dump != nullptr)
            std::fclose(dump);
        return 0;
    }
    for (const CGestureNetwork::CSecondOpinion& opinion : opinions) {
        std::printf("second opinion: weight %.2f, spread %.3f, %d candidates (all up to %d)\n", opinion.weight,
                    opinion.spread, opinion.candidates, opinion.askAllUpTo);
        Print("16 gestures, k = 3", RunCase(false, 3, first, persons, tests, opinion));
        Print("16 gestures, k = 1", RunCase(false, 1, first, persons, tests, opinion));
        Print("42 gestures (29 built-ins), k = 3", RunCase(true, 3, first, persons, tests, opinion));
    }
    return 0;
}
