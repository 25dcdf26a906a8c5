// How well teaching works, on synthetic hand-drawn strokes (HandStrokes.h), per person: each
// person teaches k strokes per gesture (k = 1 and 3), or 3 strokes of each of 15 shapes unlike any
// template under 15 gesture names; the network trained with them names that person's other
// strokes. Also the untaught network on the same strokes, whether every clean template is still
// named as the untaught network names it, and what --min-score S keeps and drops.
//
//   eval_teaching [--persons N] [--tests T] [--sweep] [--per-class]
//
// --sweep compares mixes on persons of their own (seeds from 1001), so that the mix is chosen on
// other people than the ones the figures are reported on (seeds from 1).
#include "bench/teaching/HandStrokes.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "stroke/StrokeFeatures.h"
#include "training/ExampleAngles.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tarlo::eval {
namespace {

class CNullCanvas final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {0, 0, 234, 400}; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

struct CSample {
    int gestureClass; // the name it should get
    CFloatArray features;
};

CFloatArray FeaturesOf(const CPointArray& stroke)
{
    CPointArray points = stroke;
    auto n = static_cast<std::int32_t>(points.size());
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    ExtractFeatures(points, n, kPointCount, segCos, segSin, input);
    return input;
}

struct CScored {
    int winner;
    float best;
};

CScored Score(const CGestureNetwork& net, const CFloatArray& features)
{
    CFloatArray input = features;
    CFloatArray output;
    net.Perceptron().Forward(input, output);
    const int winner = WinningClass(output);
    return {winner, output[static_cast<std::size_t>(winner)]};
}

CGestureNetwork Trained(const std::vector<CExampleAngles>& taught, const CTeachingMix& mix, std::uint32_t state)
{
    CLinearCongruentialSource source;
    source.m_state = state;
    IRandomSource* previous = SetRandomSource(&source);
    CGestureNetwork net;
    net.SetTaughtStrokes(taught);
    net.SetTeachingMix(mix);
    CNullCanvas canvas;
    net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum);
    SetRandomSource(previous);
    return net;
}

// One person's strokes: k taught and `tests` others per gesture; 3 taught and `tests` others per
// odd shape, with the gesture each shape is taught as.
struct CPerson {
    std::vector<CExample> taught[kClassCount];
    std::vector<CSample> tests;
    std::vector<CExample> oddTaught;
    std::vector<CSample> oddTests;
};

CPerson DrawPerson(unsigned seed, int tests)
{
    CHand hand(seed);
    CPersonStyle style = hand.DrawPerson();
    CPerson person;
    for (int c = 0; c < kClassCount; ++c) {
        const CPath path = TemplatePath(c);
        for (int i = 0; i < 3; ++i)
            person.taught[c].push_back(CExample{c, hand.Draw(path, style, c)});
        for (int i = 0; i < tests; ++i)
            person.tests.push_back(CSample{c, FeaturesOf(hand.Draw(path, style, c))});
    }
    std::vector<int> names(kClassCount);
    std::iota(names.begin(), names.end(), 0);
    std::shuffle(names.begin(), names.end(), std::mt19937(seed * 7919u + 1u));
    for (int shape = 0; shape < kOddShapeCount; ++shape) {
        const CPath path = OddShapePath(shape);
        const int as = names[static_cast<std::size_t>(shape)];
        for (int i = 0; i < 3; ++i)
            person.oddTaught.push_back(CExample{as, hand.Draw(path, style, 100 + shape)});
        for (int i = 0; i < tests; ++i)
            person.oddTests.push_back(CSample{as, FeaturesOf(hand.Draw(path, style, 100 + shape))});
    }
    return person;
}

double Accuracy(const CGestureNetwork& net, const std::vector<CSample>& samples)
{
    int right = 0;
    for (const CSample& sample : samples)
        right += Score(net, sample.features).winner == sample.gestureClass;
    return samples.empty() ? 0.0 : static_cast<double>(right) / static_cast<double>(samples.size());
}

// Clean templates the taught network names otherwise than the untaught one, of the classes that
// were not taught (must be none) and of those that were (their user gave the name to a new shape).
struct CRenamed {
    int others = 0;
    int taught = 0;
};

void CountRenamed(const CGestureNetwork& taughtNet, const std::vector<CExampleAngles>& strokes,
                  const CGestureNetwork& untaught, CRenamed& renamed)
{
    bool isTaught[kClassCount] = {};
    for (const CExampleAngles& stroke : strokes)
        isTaught[stroke.gestureClass] = true;
    for (int c = 0; c < kClassCount; ++c) {
        CFloatArray features(kFeatureCount);
        AnglesToFeatures(GestureTemplates[c], features);
        if (Score(taughtNet, features).winner != Score(untaught, features).winner)
            ++(isTaught[c] ? renamed.taught : renamed.others);
    }
}

struct CFigures {
    std::vector<float> rightTaught, wrongTaught; // highest outputs of the k = 3 networks' names
    double baseline = 0, k3 = 0, k1 = 0, odd = 0, oddBaselineGestures = 0, oddOwnGestures = 0;
    double worstK3 = 1, worstK1 = 1, worstOdd = 1;
    CRenamed renamed;    // after teaching gestures like their templates (k = 3 and 1)
    CRenamed renamedOdd; // after teaching odd shapes
    int persons = 0;
};

std::vector<CExampleAngles> ToTaught(const std::vector<CExample>& examples)
{
    std::vector<CExampleAngles> taught;
    for (const CExample& example : examples)
        taught.push_back(ExampleAnglesOf(example));
    return taught;
}

CFigures Evaluate(const CTeachingMix& mix, unsigned firstSeed, int persons, int tests, const CGestureNetwork& untaught,
                  std::vector<CPerson>* keep = nullptr)
{
    CFigures f;
    for (int p = 0; p < persons; ++p) {
        const unsigned seed = firstSeed + static_cast<unsigned>(p);
        CPerson person = DrawPerson(seed, tests);
        std::vector<CExample> three, one;
        for (int c = 0; c < kClassCount; ++c) {
            three.insert(three.end(), person.taught[c].begin(), person.taught[c].end());
            one.push_back(person.taught[c][0]);
        }
        const std::vector<CExampleAngles> taught3 = ToTaught(three), taught1 = ToTaught(one);
        const std::vector<CExampleAngles> taughtOdd = ToTaught(person.oddTaught);
        const CGestureNetwork net3 = Trained(taught3, mix, seed);
        const CGestureNetwork net1 = Trained(taught1, mix, seed);
        const CGestureNetwork netOdd = Trained(taughtOdd, mix, seed);
        const double a3 = Accuracy(net3, person.tests), a1 = Accuracy(net1, person.tests);
        for (const CSample& sample : person.tests) {
            const CScored scored = Score(net3, sample.features);
            (scored.winner == sample.gestureClass ? f.rightTaught : f.wrongTaught).push_back(scored.best);
        }
        const double aOdd = Accuracy(netOdd, person.oddTests);
        f.baseline += Accuracy(untaught, person.tests);
        f.k3 += a3;
        f.k1 += a1;
        f.odd += aOdd;
        f.worstK3 = std::min(f.worstK3, a3);
        f.worstK1 = std::min(f.worstK1, a1);
        f.worstOdd = std::min(f.worstOdd, aOdd);
        // The person's strokes of the 14 gestures whose names no shape took, after teaching shapes.
        std::vector<CSample> others;
        for (const CSample& sample : person.tests) {
            if (std::none_of(taughtOdd.begin(), taughtOdd.end(),
                             [&](const CExampleAngles& t) { return t.gestureClass == sample.gestureClass; }))
                others.push_back(sample);
        }
        f.oddBaselineGestures += Accuracy(untaught, others);
        f.oddOwnGestures += Accuracy(netOdd, others);
        CountRenamed(net3, taught3, untaught, f.renamed);
        CountRenamed(net1, taught1, untaught, f.renamed);
        CountRenamed(netOdd, taughtOdd, untaught, f.renamedOdd);
        ++f.persons;
        if (keep != nullptr)
            keep->push_back(std::move(person));
    }
    const double n = f.persons;
    f.baseline /= n, f.k3 /= n, f.k1 /= n, f.odd /= n, f.oddBaselineGestures /= n, f.oddOwnGestures /= n;
    return f;
}

void PrintFigures(const char* label, const CFigures& f)
{
    std::printf("%-34s untaught %5.1f %%   k=3 %5.2f %% (worst %5.1f)   k=1 %5.2f %% (worst %5.1f)   "
                "odd shapes %5.2f %% (worst %5.1f)\n"
                "%-34s templates renamed: k=3/k=1 untaught %d taught %d, odd untaught %d taught %d;   "
                "other gestures after odd %5.1f %% (untaught %5.1f %%)\n",
                label, 100 * f.baseline, 100 * f.k3, 100 * f.worstK3, 100 * f.k1, 100 * f.worstK1, 100 * f.odd,
                100 * f.worstOdd, "", f.renamed.others, f.renamed.taught, f.renamedOdd.others, f.renamedOdd.taught,
                100 * f.oddOwnGestures, 100 * f.oddBaselineGestures);
    std::fflush(stdout);
}

void PrintKeptAndDropped(const std::vector<float>& right, const std::vector<float>& wrong)
{
    std::printf("  %zu right names, %zu wrong ones\n", right.size(), wrong.size());
    for (double s : {0.1, 0.3, 0.5, 0.7, 0.8, 0.9, 0.95}) {
        const auto kept = std::count_if(right.begin(), right.end(), [&](float v) { return v >= s; });
        const auto dropped = std::count_if(wrong.begin(), wrong.end(), [&](float v) { return v < s; });
        std::printf("  S = %.2f: keeps %5.1f %% of the right names, drops %5.1f %% of the wrong ones\n", s,
                    100.0 * kept / std::max<std::size_t>(1, right.size()),
                    100.0 * dropped / std::max<std::size_t>(1, wrong.size()));
    }
}

// What a minimum score keeps of the right names and drops of the wrong ones (misnamed gesture
// strokes and the odd shapes, which are no gesture at all, for the untaught network).
void PrintMinScore(const CGestureNetwork& net, const std::vector<CPerson>& persons)
{
    std::vector<float> right, wrong;
    for (const CPerson& person : persons) {
        for (const CSample& sample : person.tests) {
            const CScored s = Score(net, sample.features);
            (s.winner == sample.gestureClass ? right : wrong).push_back(s.best);
        }
        for (const CSample& sample : person.oddTests)
            wrong.push_back(Score(net, sample.features).best);
    }
    PrintKeptAndDropped(right, wrong);
}

void PrintPerClass(const CGestureNetwork& net, const std::vector<CPerson>& persons)
{
    int right[kClassCount] = {}, total[kClassCount] = {};
    for (const CPerson& person : persons) {
        for (const CSample& sample : person.tests) {
            right[sample.gestureClass] += Score(net, sample.features).winner == sample.gestureClass;
            ++total[sample.gestureClass];
        }
    }
    for (int c = 0; c < kClassCount; ++c)
        std::printf("  %-18s %5.1f %%\n", GestureNames[c], 100.0 * right[c] / std::max(1, total[c]));
}

} // namespace
} // namespace tarlo::eval

int main(int argc, char** argv)
{
    using namespace tarlo;
    using namespace tarlo::eval;
    int persons = 12;
    int tests = 10;
    bool sweep = false;
    bool perClass = false;
    std::vector<CTeachingMix> mixes; // --mix PERCENT,WARP[,PERCENTFAR,FAR]: mixes to compare on the choosing persons
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--persons") == 0 && i + 1 < argc)
            persons = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--tests") == 0 && i + 1 < argc)
            tests = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--sweep") == 0)
            sweep = true;
        else if (std::strcmp(argv[i], "--per-class") == 0)
            perClass = true;
        else if (std::strcmp(argv[i], "--mix") == 0 && i + 1 < argc) {
            CTeachingMix mix;
            if (std::sscanf(argv[++i], "%d,%lf,%d,%lf", &mix.percent, &mix.warp, &mix.percentFar, &mix.far) < 2)
                return 2;
            mixes.push_back(mix);
        } else {
            std::fprintf(stderr, "usage: eval_teaching [--persons N] [--tests T] [--sweep] [--per-class] "
                                 "[--mix PERCENT,WARP[,PERCENTFAR,FAR]]...\n");
            return 2;
        }
    }

    const CGestureNetwork untaught = Trained({}, CTeachingMix{}, 1); // the first run of a process
    if (!mixes.empty()) {
        for (const CTeachingMix& mix : mixes) {
            char label[96];
            std::snprintf(label, sizeof label, "percent %d, warp %.2f, far %d above %.0f", mix.percent, mix.warp,
                          mix.percentFar, mix.far);
            PrintFigures(label, Evaluate(mix, 1001, persons, tests, untaught));
        }
        return 0;
    }
    if (sweep) {
        std::printf("choosing the mix on %d persons of their own (seeds from 1001), %d test strokes per shape\n",
                    persons, tests);
        for (int percent : {25, 50, 60, 70, 80}) {
            for (double warp : {0.0, 1.0, 1.5, 2.0}) {
                const CTeachingMix mix{percent, warp, percent};
                char label[96];
                std::snprintf(label, sizeof label, "percent %d, warp %.1f", percent, warp);
                PrintFigures(label, Evaluate(mix, 1001, persons, tests, untaught));
            }
        }
        // A larger share for a class whose strokes lie far from its template (a new shape).
        for (int percentFar : {80, 85, 95}) {
            for (double far : {45.0, 60.0}) {
                const CTeachingMix mix{70, 2.0, percentFar, far};
                char label[96];
                std::snprintf(label, sizeof label, "percent 70, warp 2.0, far %d above %.0f", percentFar, far);
                PrintFigures(label, Evaluate(mix, 1001, persons, tests, untaught));
            }
        }
        return 0;
    }

    std::printf("%d persons (seeds from 1), %d test strokes per gesture and per odd shape\n", persons, tests);
    std::vector<CPerson> drawn;
    const auto start = std::chrono::steady_clock::now();
    const CFigures figures = Evaluate(CTeachingMix{}, 1, persons, tests, untaught, &drawn);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintFigures("the product's mix", figures);
    std::printf("(%.1f s)\n", seconds);
    std::printf("--min-score on the untaught first-run weights (odd shapes counted as wrong names):\n");
    PrintMinScore(untaught, drawn);
    std::printf("--min-score after teaching 3 strokes per gesture (the person's other strokes):\n");
    PrintKeptAndDropped(figures.rightTaught, figures.wrongTaught);
    if (perClass) {
        std::printf("untaught, per gesture:\n");
        PrintPerClass(untaught, drawn);
    }
    return 0;
}
