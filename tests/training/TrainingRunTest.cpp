// The training run and its error measure: the worked error values, the fast template passes
// against separate straightforward ones, the curve's columns, the refused lengths, the replay of
// a first run, and a trained network that keeps naming strokes the same after save and load.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tarlo {
namespace {

using test::SameBits;

// One canvas call with its coordinates. The defaulted equality lets whole call lists be compared
// with EXPECT_EQ, so order, kind and position must all agree.
struct CCall {
    char kind; // 'M' MoveTo, 'L' LineTo
    int x;
    int y;
    bool operator==(const CCall&) const = default;
};

// Stands in for the window during a run: it hands out a fixed clip box and stores what it is told.
// Drawing calls and progress reports go to separate lists, so a curve can be compared without the
// progress reports in between.
class CRecordingCanvas final : public ICurveCanvas {
public:
    explicit CRecordingCanvas(CRect box) : m_box(box) {}
    CRect GetClipBox() const override
    {
        // GetClipBox is const, so the counter is mutable. The tests use it to require that a run
        // reads the box exactly once.
        ++m_boxReads;
        return m_box;
    }
    void MoveTo(int x, int y) override { m_calls.push_back({'M', x, y}); }
    void LineTo(int x, int y) override { m_calls.push_back({'L', x, y}); }
    void Progress(std::uint32_t done, std::uint32_t total) override { m_progress.emplace_back(done, total); }

    CRect m_box;
    mutable int m_boxReads = 0;
    std::vector<CCall> m_calls;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_progress;
};

// The reference kernel's run, as canvas calls: the oracle for Train.
std::vector<CCall> ReferenceTrain(CGestureNetwork& net, std::uint32_t n, CRect box)
{
    std::vector<CCall> calls;
    // The baseline is the height of the box, not its bottom edge, because columns are drawn
    // relative to the box. A box from 5 to 305 gives 300.
    const int baseline = box.bottom - box.top;
    // The callback reports a column as x and a height above the baseline. It becomes the same
    // MoveTo and LineTo pair a canvas would record: height 40 over baseline 300 is a line from y
    // 300 to y 260. The 0.9 and 0.5 must equal the values the tests pass to Train, or the two runs
    // part.
    test::reference::TrainingRun(net, n, box.right - box.left, 0.9, 0.5, [&](int x, int height) {
        calls.push_back({'M', x, baseline});
        calls.push_back({'L', x, baseline - height});
    });
    return calls;
}

// x > 0: a step, so that outputs can be exactly 0 or 1.
double Step(float x) { return x > 0.0f ? 1.0 : 0.0; }

// Hidden unit c fires on template c alone, output c copies it: outputs exactly one-hot.
CGestureNetwork OneHotNetwork()
{
    float features[29][32];
    for (std::size_t c = 0; c < 29; ++c)
        AnglesToFeatures(GestureTemplates[c], features[c]);
    // Scalar product of two templates' features, summed in double. This is what a hidden unit
    // holding template a as its weights computes, before its bias, when shown template b.
    const auto dot = [&](std::size_t a, std::size_t b) {
        double s = 0.0;
        for (std::size_t k = 0; k < 32; ++k)
            s += double(features[a][k]) * features[b][k];
        return s;
    };
    // Both start beyond any value the products take, so the first product on each side replaces
    // them.
    double ownLowest = 1e9;
    double otherHighest = -1e9;
    // Visits all 29 x 29 pairs. A template with itself can only lower ownLowest, and two different
    // templates can only raise otherHighest.
    for (std::size_t a = 0; a < 29; ++a)
        for (std::size_t b = 0; b < 29; ++b)
            (a == b ? ownLowest = std::min(ownLowest, dot(a, b)) : otherHighest = std::max(otherHighest, dot(a, b)));
    // One threshold serves every hidden unit, so the weakest match of a template with itself must
    // lie clearly above the strongest match between two different ones. The margin of 0.01 leaves
    // room for rounding in the float weights.
    EXPECT_LT(otherHighest + 0.01, ownLowest);

    CGestureNetwork net;
    net.Perceptron().SetActivation(Step);
    CFloatArray& weights = test::CPerceptronPeer::Weights(net.Perceptron());
    // Each unit owns 33 consecutive weights, the bias first and then one per input, so hidden unit
    // j starts at j * 33.
    for (std::size_t j = 0; j < 32; ++j) {
        float* w = &weights[j * 33];
        // The bias is minus the midpoint between the two extremes. If they were 10 and 6 it would
        // be -8: a unit's own template gives at least 2 and steps to 1, another gives at most -2
        // and steps to 0. Units 29 to 31 have no template and get a negative bias.
        w[0] = j < 29 ? static_cast<float>(-(ownLowest + otherHighest) / 2) : -1.0f;
        for (std::size_t k = 0; k < 32 && j < 29; ++k)
            w[1 + k] = features[j][k];
    }
    // The output weights follow the 32 * 33 = 1056 hidden ones. With bias -0.5 and weight 1 from
    // hidden unit o, the sum is 0.5 when that unit fires and -0.5 when it does not, which Step
    // turns into exactly 1 or 0.
    for (std::size_t o = 0; o < 29; ++o) {
        float* w = &weights[1056 + o * 33];
        w[0] = -0.5f;
        w[1 + o] = 1.0f;
    }
    return net;
}

// The error is the root of the mean squared difference over 29 templates times 29 outputs, 841
// values. With every output 0.5, each difference is 0.5 whether the target is 0 or 1, so the mean
// square is 0.25 and the root 0.5. With every output 0, only the 29 ones in the targets are
// missed, which gives sqrt(29 / 841). The comparisons are exact, and both ways of computing the
// error must agree.
TEST(TemplateError, WorkedValues)
{
    CGestureNetwork zeros;
    CGestureNetwork halves;
    halves.Perceptron().SetActivation(Sigmoid);
    const struct {
        CGestureNetwork net;
        float expected;
        const char* why;
    } rows[] = {
        {halves, 0.5f, "every output 0.5: exactly 0.5"},
        {OneHotNetwork(), 0.0f, "outputs exactly the one-hot targets"},
        {zeros, static_cast<float>(std::sqrt(29.0 / 841.0)), "every output 0: sqrt(1/29)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.net.TemplateError(), row.expected);
        EXPECT_EQ(row.net.TemplateErrorOneByOne(), row.expected);
    }
    // Checks the expected value itself against a number worked out apart from the formula in the
    // table.
    EXPECT_NEAR(rows[2].expected, 0.1857, 1e-4);
}

// The side-by-side passes against 29 separate straightforward ones, bit for bit.
TEST(TemplateError, FastPassesMatchSeparatePasses)
{
    const struct {
        float scale;
        ActivationFunction activation;
        float gain;
        const char* why;
    } rows[] = {
        {0.25f, Sigmoid, 1.0f, "weights as Randomize leaves them"},
        {2.0f, Sigmoid, 1.0f, "large weights: hidden units saturate"},
        {20.0f, Sigmoid, 1.0f, "huge weights: outputs at 0 and 1"},
        {0.5f, nullptr, 1.0f, "no activation"},
        {0.5f, Step, 1.0f, "an activation other than Sigmoid"},
        {0.5f, Sigmoid, 1.5f, "a gain other than 1: the general formula"},
    };
    // Raised before each use, so the 24 trials run on seeds 101 to 124. No two trials share a
    // seed, and a failing one can be repeated.
    unsigned seed = 100;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        for (int trial = 0; trial < 4; ++trial) {
            CGestureNetwork net;
            // 2013 is the full weight count: 32 hidden units and 29 outputs with 33 weights each,
            // 1056 + 957.
            net.Perceptron().SetWeights(test::RandomFloats(2013, -row.scale, row.scale, ++seed));
            net.Perceptron().SetActivation(row.activation);
            test::CPerceptronPeer::SetInputGain(net.Perceptron(), row.gain);
            const float reference = test::reference::TemplateError(net.Perceptron());
            EXPECT_TRUE(SameBits(net.TemplateError(), reference)) << net.TemplateError() << " " << reference;
            EXPECT_TRUE(SameBits(net.TemplateErrorOneByOne(), reference));
        }
    }
}

// Checks the column geometry and returns the columns' heights.
std::vector<int> ColumnHeights(const CRecordingCanvas& canvas)
{
    // Calls must come in pairs, a MoveTo on the baseline and a LineTo straight up or of no length.
    // Column c must stand at x = c, however many iterations lie between two columns. The checks
    // are EXPECT ones because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::vector<int> heights;
    const int baseline = canvas.m_box.bottom - canvas.m_box.top;
    EXPECT_EQ(canvas.m_calls.size() % 2, 0u);
    // The bound c + 1 keeps an odd, already reported, call count from reading past the end.
    for (std::size_t c = 0; c + 1 < canvas.m_calls.size(); c += 2) {
        const CCall& move = canvas.m_calls[c];
        const CCall& line = canvas.m_calls[c + 1];
        EXPECT_EQ(move, (CCall{'M', static_cast<int>(c / 2), baseline})) << "column " << c / 2;
        EXPECT_EQ(line.kind, 'L');
        EXPECT_EQ(line.x, move.x);
        EXPECT_LE(line.y, baseline);
        heights.push_back(baseline - line.y);
    }
    return heights;
}

// A column is drawn at every k-th iteration, with k = n / width + 1 in whole numbers. As k is
// greater than n / width, the columns never outnumber the pixels: 10 iterations on width 10 give k
// = 2 and columns at iterations 0, 2, 4, 6 and 8. A width of zero or less must skip the drawing
// but not the training.
TEST(TrainingRun, ColumnsAndIterationsForEveryWidth)
{
    const struct {
        std::uint32_t n;
        CRect box;
        std::size_t columns;
        const char* why;
    } rows[] = {
        {0, {0, 0, 234, 400}, 0, "N = 0: set-up only, no iteration, nothing drawn"},
        {10, {3, 5, 23, 105}, 10, "wider than N: k = 1, a column per iteration; x from 0, baseline 100"},
        {10, {0, 0, 10, 50}, 5, "width = N: k = 2"},
        {11, {0, 0, 5, 50}, 4, "k = 11 / 5 + 1 = 3: columns at 0, 3, 6, 9"},
        {10, {7, 0, 7, 50}, 0, "width 0: trains fully, draws nothing"},
        {10, {9, 0, 2, 50}, 0, "negative width: trains fully, draws nothing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        test::CCountingSource source;
        test::CRandomSourceScope scope(source);
        CGestureNetwork net;
        CRecordingCanvas canvas(row.box);
        std::string error;
        ASSERT_TRUE(net.Train(canvas, row.n, 0.9, 0.5, &error)) << error;

        EXPECT_EQ(canvas.m_boxReads, 1);
        EXPECT_EQ(ColumnHeights(canvas).size(), row.columns);
        // One report per iteration, counted from 1, so the last one reads n of n. The ASSERT also
        // keeps the loop below inside the list.
        ASSERT_EQ(canvas.m_progress.size(), row.n);
        for (std::uint32_t i = 0; i < row.n; ++i)
            EXPECT_EQ(canvas.m_progress[i], std::make_pair(i + 1, row.n));
        // One delta per unit, 32 hidden and 29 output, and one stored change per weight. Both are
        // sized even when n is 0, since that belongs to the set-up.
        EXPECT_EQ(net.Perceptron().Deltas().size(), 61u);
        EXPECT_EQ(net.Perceptron().WeightChanges().size(), 2013u);
        EXPECT_EQ(net.Perceptron().Activation(), &Sigmoid);
        EXPECT_EQ(net.Perceptron().ActivationDerivative(), &SigmoidDerivative);
        EXPECT_EQ(net.Perceptron().IterationCount(), row.n);
        // The set-up draws once per weight. Iterations draw at least 17 numbers each, so only a
        // lower bound is checked: 10 iterations need 2013 + 170 = 2183 or more.
        if (row.n == 0)
            EXPECT_EQ(source.m_draws, 2013u); // the weights are randomised all the same
        else
            EXPECT_GE(source.m_draws, 2013u + 17u * row.n);
    }
}

// The refusal must come before any set-up: no number drawn, no weight or counter changed, no
// activation installed and nothing sent to the canvas.
TEST(TrainingRun, LengthBeyondTheSixteenBitCounterIsRefused)
{
    test::CCountingSource source;
    test::CRandomSourceScope scope(source);
    CGestureNetwork net;
    // This weight and the iteration count below are marks: a run that began before refusing would
    // overwrite them.
    test::CPerceptronPeer::Weights(net.Perceptron())[5] = 0.75f;
    net.Perceptron().SetIterationCount(17);
    CRecordingCanvas canvas({0, 0, 234, 400});
    std::string error;
    EXPECT_FALSE(net.Train(canvas, 65536, 0.9, 0.5, &error));
    EXPECT_EQ(error, "cannot train for 65536 iterations: at most 65535");
    // The largest 32-bit length is refused too, here without an error string, which callers may
    // leave out.
    EXPECT_FALSE(net.Train(canvas, 0xFFFFFFFFu, 0.9, 0.5));

    EXPECT_EQ(source.m_draws, 0u);
    EXPECT_EQ(net.Perceptron().Weights()[5], 0.75f);
    EXPECT_EQ(net.Perceptron().IterationCount(), 17u);
    EXPECT_EQ(net.Perceptron().Activation(), nullptr);
    EXPECT_TRUE(net.Perceptron().WeightChanges().empty());
    EXPECT_TRUE(canvas.m_calls.empty());
    EXPECT_TRUE(canvas.m_progress.empty());
}

// Two runs in a row (the second carries the first's last changes as momentum), against the
// run written out with straightforward passes: weights, scratch and columns bit for bit.
TEST(TrainingRun, MatchesTheStraightforwardRun)
{
    const CRect box{10, 5, 244, 305}; // width 234, baseline 300
    // Two sources that start alike, one for each network. They live outside the loop, so the
    // second run goes on from where the first left its source.
    CLinearCongruentialSource fastSource;
    CLinearCongruentialSource referenceSource;
    CGestureNetwork fast;
    CGestureNetwork reference;
    CFloatArray previousRun;
    // On width 234 the first length gives k = 2 and the second k = 1, so both a thinned curve and
    // one with a column per iteration are compared.
    for (std::uint32_t n : {300u, 41u}) {
        SCOPED_TRACE(n);
        CRecordingCanvas canvas(box);
        {
            test::CRandomSourceScope scope(fastSource);
            ASSERT_TRUE(fast.Train(canvas, n, 0.9, 0.5));
        }
        std::vector<CCall> expected;
        {
            test::CRandomSourceScope scope(referenceSource);
            expected = ReferenceTrain(reference, n, box);
        }
        EXPECT_TRUE(SameBits(fast.Perceptron().Weights(), reference.Perceptron().Weights()));
        EXPECT_TRUE(SameBits(fast.Perceptron().WeightChanges(), reference.Perceptron().WeightChanges()));
        EXPECT_TRUE(SameBits(fast.Perceptron().Deltas(), reference.Perceptron().Deltas()));
        EXPECT_EQ(canvas.m_calls, expected);
        // Equal states show that both runs took their numbers from the source in step. A surplus
        // draw at the end would not show in the weights of this run but would shift the next.
        EXPECT_EQ(fastSource.m_state, referenceSource.m_state);
        const std::vector<int> heights = ColumnHeights(canvas);
        // Guards against a flat curve, on which the comparison of the columns would prove little.
        EXPECT_GT(*std::max_element(heights.begin(), heights.end()), 0);
        EXPECT_FALSE(SameBits(fast.Perceptron().Weights(), previousRun)); // the source has moved on
        previousRun = fast.Perceptron().Weights();
    }
}

// The first run of a process: the same weights on every replay of a fresh source, and the same
// as the straightforward run gives. The golden values pin them across builds and machines.
TEST(TrainingRun, FirstRunOfAProcessIsReproducible)
{
    const CRect box{0, 0, 234, 400};
    CGestureNetwork first;
    CGestureNetwork second;
    CGestureNetwork reference;
    CRecordingCanvas canvas1(box);
    CRecordingCanvas canvas2(box);
    std::vector<CCall> expectedCalls;
    {
        // Each block makes a fresh source, so all three runs begin from the same state, as the
        // first run of a process does.
        CLinearCongruentialSource source;
        test::CRandomSourceScope scope(source);
        ASSERT_TRUE(first.Train(canvas1, 7000, 0.9, 0.5));
    }
    {
        CLinearCongruentialSource source;
        test::CRandomSourceScope scope(source);
        ASSERT_TRUE(second.Train(canvas2, 7000, 0.9, 0.5));
    }
    {
        CLinearCongruentialSource source;
        test::CRandomSourceScope scope(source);
        expectedCalls = ReferenceTrain(reference, 7000, box);
    }
    EXPECT_TRUE(SameBits(first.Perceptron().Weights(), second.Perceptron().Weights()));
    EXPECT_EQ(canvas1.m_calls, canvas2.m_calls);
    EXPECT_TRUE(SameBits(first.Perceptron().Weights(), reference.Perceptron().Weights()));
    EXPECT_EQ(canvas1.m_calls, expectedCalls);
    // 7000 / 234 is 29 in whole numbers, so k is 30. Columns fall at iterations 0, 30 and so on to
    // 6990, which is 234 columns and fills the width exactly.
    EXPECT_EQ(ColumnHeights(canvas1).size(), 234u); // k = 7000 / 234 + 1 = 30

    // -0.0973547176, 0.369718611, 0.0873868614, 0.313161999; template error 0.0138737103.
    const float golden[] = {-0x1.8ec3d2p-4f, 0x1.7a9784p-2f, 0x1.65efc4p-4f, 0x1.40ad8ap-2f};
    // Only the first hidden unit's bias and first three input weights are pinned. The comparison
    // with the reference run covers the others.
    for (std::size_t i = 0; i < std::size(golden); ++i)
        EXPECT_TRUE(test::SameBits(first.Perceptron().Weights()[i], golden[i]))
            << "weight " << i << ": " << first.Perceptron().Weights()[i];
    EXPECT_TRUE(test::SameBits(first.TemplateError(), 0x1.c69d1ep-7f)) << first.TemplateError();
}

// A provider answering false ends the run early but is no failure: Train still returns true, and
// the steps already made keep their progress reports and columns.
TEST(TrainingRun, AProviderThatAnswersFalseEndsTheRun)
{
    class CThreeExamples final : public CGestureNetwork {
    public:
        bool GetExample(std::uint16_t i, CFloatArray& input, CFloatArray& target) override
        {
            // Answers for examples 0, 1 and 2. From 3 on, the base class is not even asked.
            return i < 3 && CGestureNetwork::GetExample(i, input, target);
        }
    } net;
    CLinearCongruentialSource source;
    test::CRandomSourceScope scope(source);
    CRecordingCanvas canvas({0, 0, 100, 100});
    EXPECT_TRUE(net.Train(canvas, 50, 0.9, 0.5));
    EXPECT_EQ(canvas.m_progress.size(), 3u); // three steps, none for the fourth iteration
    EXPECT_EQ(ColumnHeights(canvas).size(), 3u);
}

// Saving and loading at the next start must not change what the network names a stroke: a
// fresh network loaded from the file computes with the logistic function as the trained one.
TEST(TrainingRun, ALoadedNetworkNamesStrokesAsTheTrainedOne)
{
    CGestureNetwork trained;
    {
        CLinearCongruentialSource source;
        test::CRandomSourceScope scope(source);
        CRecordingCanvas canvas({0, 0, 234, 400});
        ASSERT_TRUE(trained.Train(canvas, 300, 0.9, 0.5));
    }
    // mkdtemp writes the directory's real name over the X characters, so the path has to be a
    // string that can be modified.
    std::string dir = (std::filesystem::temp_directory_path() / "tarlo-train-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string file = dir + "/test.dat";
    std::string error;
    ASSERT_TRUE(trained.Perceptron().Save(file.c_str(), &error)) << error;
    CGestureNetwork loaded;
    ASSERT_TRUE(loaded.Perceptron().Load(file.c_str(), &error)) << error;
    std::filesystem::remove_all(dir);

    // The templates and noisy examples stand in for strokes.
    std::vector<CFloatArray> strokes;
    // Strokes come in two groups: the 29 clean templates, then 200 examples made by GetExample.
    for (std::size_t c = 0; c < 29; ++c) {
        CFloatArray features(32);
        AnglesToFeatures(GestureTemplates[c], features);
        strokes.push_back(features);
    }
    CLinearCongruentialSource source;
    test::CRandomSourceScope scope(source);
    CFloatArray target(29);
    // GetExample is called here outside a run, and Train has not set the count on this network, so
    // it is set by hand. The example numbers go from 0 to 5970 and stay below it.
    loaded.Perceptron().SetIterationCount(7000);
    for (int e = 0; e < 200; ++e) {
        CFloatArray features(32);
        loaded.GetExample(static_cast<std::uint16_t>(e * 30), features, target);
        strokes.push_back(features);
    }

    // Forward gets a copy of the features, so each network is shown the same stroke.
    const auto winner = [](const CGestureNetwork& net, const CFloatArray& features) {
        CFloatArray input = features;
        CFloatArray output;
        net.Perceptron().Forward(input, output);
        return WinningClass(output);
    };
    // A copy, so that removing the activation leaves the loaded network under test as it is.
    CGestureNetwork withoutActivation = loaded;
    withoutActivation.Perceptron().SetActivation(nullptr); // how a loaded network computed before the mend
    int differentWithout = 0;
    for (const CFloatArray& stroke : strokes) {
        EXPECT_EQ(winner(loaded, stroke), winner(trained, stroke));
        differentWithout += winner(withoutActivation, stroke) != winner(trained, stroke);
    }
    EXPECT_GT(differentWithout, 0); // the comparison would have caught the missing activation
}

} // namespace
} // namespace tarlo
