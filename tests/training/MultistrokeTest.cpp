// Gestures of several strokes: their stroke sets and the comparison, their lines in examples.txt,
// the network file that keeps them, and naming them.
#include "training/GestureNetwork.h"

#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"
#include "tests/support/NullCanvas.h"
#include "tests/support/TempWorkingDirectory.h"
#include "training/ExampleAngles.h"
#include "training/StrokeRecognition.h"
#include "training/StrokeSetMatcher.h"
#include "training/TrainingDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tarlo {
namespace {

// A gesture from its strokes, each a list of points.
CExample Gesture(int output, const std::vector<CPointArray>& strokes)
{
    CExample example;
    example.gestureClass = output;
    for (const CPointArray& stroke : strokes) {
        // A break is the index of a later stroke's first point, noted before that stroke's points
        // are appended. The first stroke gets none, so a one-stroke gesture has no breaks, while
        // kX with its 9 + 9 points gets {9}.
        if (!example.points.empty())
            example.breaks.push_back(static_cast<std::uint32_t>(example.points.size()));
        example.points.insert(example.points.end(), stroke.begin(), stroke.end());
    }
    return example;
}

// A straight stroke of 9 points.
CPointArray Line(int x0, int y0, int x1, int y1)
{
    CPointArray line;
    // Multiplying before dividing keeps the integer steps: from 0 to 100 the values run 0, 12, 25,
    // 37 and so on to exactly 100. With i / 8 first, each point but the last would fall on the
    // start.
    for (int i = 0; i <= 8; ++i)
        line.push_back(CPoint{x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8});
    return line;
}

// Takes its stroke by value, so reversing leaves the shared constants below as they are.
CPointArray Backwards(CPointArray stroke)
{
    std::reverse(stroke.begin(), stroke.end());
    return stroke;
}

CStrokeSetShape ShapeOf(const std::vector<CPointArray>& strokes)
{
    // The output 0 is a mere filler: only the strokes are passed on, so the shape does not depend
    // on it.
    const CExample example = Gesture(0, strokes);
    return StrokeSetShapeOf(example.Strokes());
}

// y grows downwards in these drawings, so the bar at y = 0 is the top of the T. The two Ts share
// the same stem and differ only in the height of their bar, which makes them a test of position
// alone.
const std::vector<CPointArray> kX = {Line(0, 0, 100, 100), Line(100, 0, 0, 100)};
const std::vector<CPointArray> kT = {Line(0, 0, 100, 0), Line(50, 0, 50, 100)};
const std::vector<CPointArray> kInvertedT = {Line(0, 100, 100, 100), Line(50, 0, 50, 100)};
const std::vector<CPointArray> kH = {Line(0, 0, 0, 100), Line(80, 0, 80, 100), Line(0, 50, 80, 50)};

TEST(StrokeSet, TheOrderOfStrokesDoesNotCountTheirDirectionOnlyWhenTheGestureSaysSo)
{
    const CStrokeSetShape x = ShapeOf(kX);
    EXPECT_DOUBLE_EQ(StrokeSetDistance(x, x, false), 0.0);
    EXPECT_NEAR(StrokeSetDistance(x, ShapeOf({kX[1], kX[0]}), false), 0.0, 1e-6) << "the other order";
    // Only the second stroke is reversed, and the order is kept, so direction is the one thing
    // that differs from x.
    const CStrokeSetShape turned = ShapeOf({kX[0], Backwards(kX[1])});
    EXPECT_NEAR(StrokeSetDistance(x, turned, true), 0.0, 1e-6) << "either direction";
    EXPECT_GT(StrokeSetDistance(x, turned, false), 0.4) << "as drawn: one stroke of two goes the other way";
    // Where a stroke is counts: a T is no upside-down T.
    EXPECT_GT(StrokeSetDistance(ShapeOf(kT), ShapeOf(kInvertedT), true), 0.3);
    // A stroke without a partner costs its fixed price, over the larger stroke count.
    const CStrokeSetCosts costs;
    // The bar is the last stroke of kH, so leaving it out makes 3 strokes against 2. One stroke
    // stays unpaired, and its price is shared over 3; the two pairs can only add to that, hence a
    // lower bound rather than an equality.
    const CStrokeSetShape h = ShapeOf(kH), hWithoutBar = ShapeOf({kH[0], kH[1]});
    EXPECT_GE(StrokeSetDistance(h, hWithoutBar, true), costs.unmatched / 3 - 1e-9);
    // The larger count divides the sum whichever side it is on, so swapping the arguments must not
    // change the distance.
    EXPECT_DOUBLE_EQ(StrokeSetDistance(h, hWithoutBar, true), StrokeSetDistance(hWithoutBar, h, true));
}

// The pairing is the best one: the same as trying every permutation, for up to 6 strokes.
TEST(StrokeSet, ThePairingIsTheCheapestOfAll)
{
    // A fixed seed makes a failing trial come back on the next run with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 200);
    const CStrokeSetCosts costs;
    for (int trial = 0; trial < 60; ++trial) {
        // n changes with each trial and m with every sixth, so the first 36 trials cover all pairs
        // of 1 to 6 strokes. Trial 8, for example, compares 3 strokes with 2.
        const std::size_t n = 1 + static_cast<std::size_t>(trial % 6), m = 1 + static_cast<std::size_t>(trial / 6 % 6);
        std::vector<CPointArray> a, b;
        // Leaves exactly n strokes in a and m in b. With n = 2 and m = 4, the first two rounds
        // fill both sides, b getting strokes of two points, and the last two rounds add strokes of
        // three points to b alone.
        for (std::size_t i = 0; i < std::max(n, m); ++i) {
            const CPointArray stroke = {{coordinate(random), coordinate(random)},
                                        {coordinate(random), coordinate(random)},
                                        {coordinate(random), coordinate(random)}};
            (i < n ? a : b).push_back(stroke);
            if (i < n && i < m)
                b.push_back({{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}});
        }
        const CStrokeSetShape sa = ShapeOf(a), sb = ShapeOf(b);
        const std::size_t side = std::max(n, m);
        std::vector<std::size_t> order(side);
        // next_permutation returns false after the last order in sorting sequence, so it visits
        // them all only when started from the ascending one. The do-while counts that first order
        // too; 6 strokes give 720.
        std::iota(order.begin(), order.end(), 0);
        double best = 1e300;
        do {
            double total = 0;
            for (std::size_t i = 0; i < side; ++i) {
                const std::size_t j = order[i];
                // A slot past the end of the smaller set has no partner and costs the fixed price.
                // As side is the larger count, a pair never lacks both strokes, and the price is
                // paid exactly |n - m| times. Each real pair takes its cheaper direction on its
                // own, as the call below allows either.
                total += i < n && j < m ? std::min(StrokePairCost(sa.strokes[i], sb.strokes[j], false, costs),
                                                   StrokePairCost(sa.strokes[i], sb.strokes[j], true, costs))
                                        : costs.unmatched;
            }
            best = std::min(best, total / static_cast<double>(side));
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_NEAR(StrokeSetDistance(sa, sb, true, costs), best, 1e-9) << n << " against " << m << " strokes";
    }
}

TEST(StrokeSet, AOneStrokeGestureWhoseReversalIsAnotherOneGoesOneWay)
{
    CStrokeSetMatcher matcher;
    // Left and right are each other's reversal, so allowing both directions would make them
    // indistinguishable. The order of the outputs matters below, where the nearest one is read as
    // an index.
    matcher.Add(0, ShapeOf({Line(100, 0, 0, 0)}));                     // left
    matcher.Add(1, ShapeOf({Line(0, 0, 100, 0)}));                     // right
    matcher.Add(2, ShapeOf(kX));                                       // X
    matcher.Add(3, ShapeOf({Line(0, 0, 0, 100)}));                     // down, nothing goes up
    matcher.Add(4, ShapeOf({Line(0, 0, 10, 0), Line(0, 10, 10, 10)})); // two bars
    matcher.Add(4, ShapeOf({Line(0, 0, 10, 0)}));                      // drawn once as one
    // Comes after the last Add, because whether a gesture may be reversed depends on the examples
    // of the other gestures too.
    matcher.SetEitherDirectionByExamples();
    EXPECT_FALSE(matcher.EitherDirection(0));
    EXPECT_FALSE(matcher.EitherDirection(1));
    EXPECT_TRUE(matcher.EitherDirection(2));
    EXPECT_TRUE(matcher.EitherDirection(3));
    EXPECT_TRUE(matcher.EitherDirection(4)) << "a multistroke gesture, whatever its one-stroke examples";

    std::vector<double> nearest;
    // Fills one distance per output. Output 4 also has a one-stroke example running left to right;
    // min_element gives the first of equal distances, so a tie between the two would still go to
    // output 1.
    matcher.Nearest(ShapeOf({Line(0, 0, 100, 0)}), 5, nearest);
    EXPECT_EQ(std::min_element(nearest.begin(), nearest.end()) - nearest.begin(), 1);
    matcher.Nearest(ShapeOf({Line(0, 100, 0, 0)}), 5, nearest);
    EXPECT_EQ(std::min_element(nearest.begin(), nearest.end()) - nearest.begin(), 3) << "up is down drawn back";
}

// A gesture's confidence width comes from how far its examples lie from each other.
TEST(StrokeSet, TheConfidenceWidthIsLearntFromHowFarAGesturesExamplesLie)
{
    const std::vector<std::vector<CPointArray>> xs = {
        kX, {Line(0, 0, 100, 80), Line(100, 0, 0, 100)}, {Line(0, 10, 100, 100), Line(90, 0, 0, 100)}};
    CStrokeSetMatcher matcher;
    // Three slightly different drawings of the same X under one output, so that each has siblings
    // to be measured against.
    for (const auto& x : xs)
        matcher.Add(0, ShapeOf(x));
    matcher.Add(1, ShapeOf(kT));
    // The directions are settled before the spreads are measured: the expected spread below is
    // built from distances that allow either direction, as a multistroke gesture does.
    matcher.SetEitherDirectionByExamples();
    matcher.MeasureSpreads();
    double sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < xs.size(); ++j) {
            // An example is at distance 0 from itself, so without this test every nearest
            // distance, and with it the spread, would be 0.
            if (j != i)
                nearest = std::min(nearest, StrokeSetDistance(ShapeOf(xs[i]), ShapeOf(xs[j]), true));
        }
        sum += nearest;
    }
    const double spread = sum / 3;
    ASSERT_GT(spread, 0.0);
    EXPECT_NEAR(matcher.Spread(0), spread, 1e-9) << "each example's nearest sibling of its own gesture";
    EXPECT_EQ(matcher.Spread(1), 0.0) << "a single example";
    const CStrokeSetConfidence rule = matcher.ConfidenceRule();
    // Confidence halves with each width of distance: 1 at distance 0, 0.5 at one width, 0.25 at
    // two. The width grows with the spread, and the floor is added to it.
    EXPECT_NEAR(matcher.Confidence(0, 0.2), std::exp2(-0.2 / (rule.perSpread * spread + rule.floor)), 1e-12);
    // With a single example there is no spread to learn from, so the rule's fixed width takes its
    // place.
    EXPECT_NEAR(matcher.Confidence(1, 0.2), std::exp2(-0.2 / rule.single), 1e-12);
    EXPECT_EQ(matcher.Confidence(1, 0.0), 1.0);
    EXPECT_EQ(matcher.Confidence(0, std::numeric_limits<double>::infinity()), 0.0) << "an output without examples";
}

TEST(MultistrokeExamples, ALineHoldsTheStrokesSeparatedByBars)
{
    std::vector<CExample> examples;
    std::string error;
    // Built in a lambda so that the set can be const and still have its creation checked. The
    // order of the names gives the outputs: X is 0, up is 1.
    const CGestureSet set = [] {
        CGestureSet s;
        EXPECT_TRUE(CGestureSet::FromNames({"X", "up"}, s));
        return s;
    }();
    ASSERT_TRUE(ParseExamples("X\t0,0 10,10 | 10,0 0,10\nX\t1,1|2,2\t|3,3 4,4\nup\t0,9 0,0\n", set, examples, &error))
        << error;
    ASSERT_EQ(examples.size(), 3u);
    EXPECT_EQ(examples[0].points, (CPointArray{{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
    // All points lie in one list; the break 2 says that the second stroke starts at point 2,
    // counted from 0.
    EXPECT_EQ(examples[0].breaks, (CStrokeBreaks{2}));
    EXPECT_EQ(examples[1].breaks, (CStrokeBreaks{1, 2})) << "strokes of one point, blanks around the bars";
    EXPECT_TRUE(examples[2].breaks.empty());
    // Written as read.
    EXPECT_EQ(ExampleLine("X", examples[0].Strokes()), "X\t0,0 10,10 | 10,0 0,10\n");
    // Writing settles the spacing: the bars read with a tab or with no blanks come out with one
    // space on either side.
    EXPECT_EQ(ExampleLine("X", examples[1].Strokes()), "X\t1,1 | 2,2 | 3,3 4,4\n");
    EXPECT_EQ(ExampleLine("up", examples[2].Strokes()), "up\t0,9 0,0\n");

    using EKind = CExamplesFailure::EKind;
    // One stroke and 16 bars make 17 strokes, one above the limit. The error points at the last
    // bar, where the stroke too many begins.
    std::string seventeen = "X\t0,0";
    for (int i = 1; i < 17; ++i)
        seventeen += " | " + std::to_string(i) + ",0";
    // 600 points and 401 points make 1001, though neither stroke alone passes 1000: the limit
    // holds for the whole gesture. The last point "1,400" has 5 characters, so its column, counted
    // from 1, is the length minus 4.
    std::string tooMany = "X\t";
    for (int i = 0; i < 600; ++i)
        tooMany += "0," + std::to_string(i) + " ";
    tooMany += "|";
    for (int i = 0; i < 401; ++i)
        tooMany += " 1," + std::to_string(i);
    const struct {
        std::string text;
        EKind kind;
        // Counted from 1, with the tab as one column. An empty stroke is reported where its first
        // point was due: at the next bar, or one past the end of the line, as column 12 for an
        // 11-character line.
        long column;
        std::string message;
    } rows[] = {
        {"X\t0,0 1,1 |", EKind::EmptyStroke, 12, "line 1, column 12: a stroke between '|' needs at least 1 point"},
        {"X\t| 0,0 1,1", EKind::EmptyStroke, 3, "line 1, column 3: a stroke between '|' needs at least 1 point"},
        {"X\t0,0 || 1,1", EKind::EmptyStroke, 8, "line 1, column 8: a stroke between '|' needs at least 1 point"},
        {"X\t0,0 | 1,x", EKind::BadPoint, 11,
         "line 1, column 11: expected points as x,y (whole numbers) separated by spaces"},
        {seventeen, EKind::TooManyStrokes, static_cast<long>(seventeen.rfind('|')) + 1,
         "line 1, column " + std::to_string(seventeen.rfind('|') + 1) + ": more than 16 strokes"},
        {tooMany, EKind::TooManyPoints, static_cast<long>(tooMany.size()) - 4,
         "line 1, column " + std::to_string(tooMany.size() - 4) + ": more than 1000 points"},
        {"X\t0,0 | ", EKind::EmptyStroke, 9, "line 1, column 9: a stroke between '|' needs at least 1 point"},
    };
    for (const auto& row : rows) {
        // Cuts the trace short, since the line with too many points runs to thousands of
        // characters.
        SCOPED_TRACE(row.text.substr(0, 60));
        CExamplesFailure failure;
        EXPECT_FALSE(ParseExamples(row.text, set, examples, &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.column, row.column);
        EXPECT_EQ(error, row.message);
    }
}

CGestureSet SetOf(std::vector<std::string> names)
{
    CGestureSet set;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_TRUE(CGestureSet::FromNames(std::move(names), set));
    return set;
}

// A network of X, T, H and two built-ins, taught a drawing of each new gesture.
CGestureNetwork Taught()
{
    // The order fixes the output numbers the tests below use: X 0, T 1, H 2, left 3, right 4.
    CGestureNetwork net(SetOf({"X", "T", "H", "left", "right"}));
    std::vector<CExample> examples = {Gesture(0, kX), Gesture(1, kT), Gesture(2, kH)};
    std::vector<CExampleAngles> strokes;
    for (const CExample& example : examples) {
        CExampleAngles stroke = ExampleAnglesOf(example);
        strokes.push_back(stroke);
    }
    // Must come before training: X, T and H have no template, and Train refuses a new gesture
    // without taught strokes. Left and right need none.
    net.SetTaughtStrokes(strokes);
    test::CNullCanvas canvas;
    EXPECT_TRUE(net.Train(canvas, 300, kLearningRate, kMomentum));
    // The angles above serve the training; these full drawings serve the comparison of shapes and
    // are what the network file keeps. They are moved, so this has to follow the loop that reads
    // them.
    net.SetTaughtExamples(std::move(examples));
    return net;
}

int Named(const CGestureNetwork& net, const std::vector<CPointArray>& strokes)
{
    // The 0 is no expected answer: the network is given the strokes alone.
    const CExample gesture = Gesture(0, strokes);
    CFloatArray scores;
    net.RecognizeGesture(gesture.Strokes(), scores);
    EXPECT_EQ(scores.size(), net.OutputCount());
    return WinningClass(scores);
}

TEST(MultistrokeNetwork, GesturesAreNamedByTheirStrokesInAnyOrderAndDirection)
{
    const CGestureNetwork net = Taught();
    ASSERT_TRUE(net.HasMultistrokeGestures());
    // The order is swapped and one stroke reversed at once, so the name must survive both changes
    // together.
    EXPECT_EQ(Named(net, {Backwards(kX[1]), kX[0]}), 0);
    EXPECT_EQ(Named(net, {kT[1], Backwards(kT[0])}), 1);
    EXPECT_EQ(Named(net, {kH[2], kH[0], Backwards(kH[1])}), 2);
    // The untaught built-ins keep their templates, each in its own direction.
    EXPECT_EQ(Named(net, {Line(100, 0, 0, 0)}), 3);
    // The same line as for left, drawn the other way: were either direction allowed here, the two
    // could not be told apart.
    EXPECT_EQ(Named(net, {Line(0, 0, 100, 0)}), 4);
}

// A scribble is no gesture of the set, in one stroke or several: refused by default, named when
// the user asks for every stroke; a one-stroke gesture keeps the one-stroke confidence.
TEST(MultistrokeNetwork, ASetWithMultistrokeGesturesRefusesStrangersByDefault)
{
    const CGestureNetwork net = Taught();
    ASSERT_EQ(net.DefaultMinScore(), static_cast<float>(kDefaultRefusal));
    CPointArray zigzag;
    // Nine points in one stroke, from (0,0) to (12,40) to (24,0) and on to (96,0).
    for (int i = 0; i <= 8; ++i)
        zigzag.push_back(CPoint{i * 12, i % 2 == 0 ? 0 : 40});
    const struct {
        std::vector<CPointArray> strokes;
        int output; // -1: to be refused
    } rows[] = {
        {{Backwards(kX[1]), kX[0]}, 0},
        {{kH[1], Backwards(kH[0]), kH[2]}, 2},
        {{Line(100, 0, 0, 0)}, 3},
        {{zigzag}, -1},
        {{zigzag, Line(0, 60, 100, 60)}, -1},
        {{Line(0, 0, 30, 0), Line(60, 90, 60, 60), Line(90, 0, 100, 20)}, -1},
    };
    CStrokeRecogniser recogniser;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.strokes.size());
        const CExample gesture = Gesture(0, row.strokes);
        // kNetworkMinScore leaves the threshold to the network, so the default refusal checked
        // above applies.
        const CRecognition byDefault = recogniser.RecogniseGesture(net, gesture.Strokes(), kNetworkMinScore);
        // A refused gesture still counts as a stroke: it is the score that leaves it unnamed, not
        // a failure to read it.
        ASSERT_TRUE(byDefault.stroke);
        EXPECT_EQ(byDefault.named, row.output >= 0) << byDefault.score;
        // A refused gesture has a winner too, its best guess, but which one it is does not matter
        // here.
        if (row.output >= 0) {
            EXPECT_EQ(byDefault.winner, row.output);
        }
        EXPECT_TRUE(recogniser.RecogniseGesture(net, gesture.Strokes(), 0.0f).named) << "--min-score 0";
        const auto guesses = recogniser.Guesses(net, gesture.Strokes(), 3);
        ASSERT_FALSE(guesses.empty());
        EXPECT_EQ(guesses[0].output, byDefault.winner);
        EXPECT_EQ(guesses[0].confidence, byDefault.score) << "the menu's confidence is the recognition's";
        for (std::size_t i = 1; i < guesses.size(); ++i) {
            EXPECT_LE(guesses[i].confidence, guesses[i - 1].confidence) << "in the order of the figure shown";
        }
        // Holds only when both sides have one stroke. A single stroke can still come nearest to X,
        // T or H, and then its confidence is not the one-stroke figure. The score passed is 0, so
        // the expected value owes nothing to the network's output.
        if (row.strokes.size() == 1 && !net.StrokeSets().Multistroke(static_cast<std::size_t>(byDefault.winner))) {
            EXPECT_EQ(byDefault.score, static_cast<float>(net.ConfidenceOf(static_cast<std::size_t>(byDefault.winner),
                                                                           row.strokes[0], 0.0f)))
                << "a one-stroke gesture's own confidence";
        }
    }
}

// A set without multistroke gestures names a stroke exactly as Recognize does.
TEST(MultistrokeNetwork, ASetOfOneStrokeGesturesNamesAsBefore)
{
    CGestureNetwork net(SetOf({"up", "down", "circle", "étoile"}));
    // Étoile is the one name without a template, so it needs a taught stroke before training; here
    // it is a plain slanted line, which keeps the whole set to one-stroke gestures.
    net.SetTaughtStrokes({ExampleAnglesOf(CExample(3, Line(0, 0, 50, 80)))});
    test::CNullCanvas canvas;
    ASSERT_TRUE(net.Train(canvas, 300, kLearningRate, kMomentum));
    net.SetTaughtExamples({CExample(3, Line(0, 0, 50, 80))});
    ASSERT_FALSE(net.HasMultistrokeGestures());
    for (const CPointArray& stroke : {Line(0, 0, 0, 90), Line(3, 90, 0, 0), Line(0, 0, 52, 77)}) {
        // Feature extraction works on a copy, so both namings below receive the stroke as drawn.
        CPointArray points = stroke;
        std::int32_t n = static_cast<std::int32_t>(points.size());
        CFloatArray segCos(kSegmentCount), segSin(kSegmentCount), features(kFeatureCount), expected, got;
        ASSERT_TRUE(ExtractFeatures(points, n, kPointCount, segCos, segSin, features));
        net.Recognize(stroke, features, expected);
        // No breaks means a single stroke. This call gets no features, so equal scores also show
        // that it arrives at the same ones as the extraction above.
        net.RecognizeGesture(CStrokesView{stroke, {}}, got);
        ASSERT_EQ(got.size(), expected.size());
        // Comparing bits is stricter than comparing values: it also tells 0 from -0, which ==
        // takes as equal.
        for (std::size_t c = 0; c < got.size(); ++c)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[c]), std::bit_cast<std::uint32_t>(expected[c]));
    }
}

std::string Read(const char* path)
{
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MultistrokeNetwork, TheFileKeepsTheStrokesInItsSecondVersion)
{
    test::CTempWorkingDirectory dir("tarlo-multistroke-file");
    const CGestureNetwork saved = Taught();
    std::string error;
    ASSERT_TRUE(saved.SaveNetwork("net.dat", &error)) << error;
    const std::string bytes = Read("net.dat");
    // Guards the index below, as an empty or very short file has no byte 8. That byte follows the
    // 8 letters of the magic and holds the version.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes[8], 2) << "version 2";
    CGestureNetwork loaded;
    ASSERT_TRUE(loaded.LoadNetwork("net.dat", &error)) << error;
    ASSERT_EQ(loaded.TaughtExamples().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.TaughtExamples()[i].points, saved.TaughtExamples()[i].points);
        EXPECT_EQ(loaded.TaughtExamples()[i].breaks, saved.TaughtExamples()[i].breaks);
    }
    EXPECT_EQ(Named(loaded, {kX[1], kX[0]}), 0);
    ASSERT_TRUE(loaded.SaveNetwork("again.dat", &error)) << error;
    // Saving what was loaded must give the same bytes, which covers whatever the file holds beyond
    // the fields compared above.
    EXPECT_EQ(Read("again.dat"), bytes);

    // Breaks that do not rise inside the points are refused, whatever the checksum says.
    CNetworkFileContents contents;
    ASSERT_TRUE(DecodeNetworkFile(bytes, contents));
    // The first gesture is the X, 18 points with its true break at 9. {9, 9} does not rise, {0}
    // would leave the first stroke empty and {18} the last one.
    for (const CStrokeBreaks& bad : {CStrokeBreaks{9, 9}, CStrokeBreaks{0}, CStrokeBreaks{18}}) {
        CNetworkFileContents wrong = contents;
        wrong.strokes[0].breaks = bad;
        CNetworkFileFailure failure;
        // Encoding anew gives a checksum that fits the altered contents, so the refusal comes from
        // the breaks and is reported as BadStroke, not as Damaged.
        EXPECT_FALSE(DecodeNetworkFile(EncodeNetworkFile(wrong), wrong, &failure));
        EXPECT_EQ(failure.kind, CNetworkFileFailure::EKind::BadStroke);
        // The index counts from 1, so strokes[0] is reported as stroke 1.
        EXPECT_EQ(failure.index, 1);
    }
    // Without a gesture of several strokes the file stays in its first version.
    contents.strokes = {CExample(0, Line(0, 0, 9, 9))};
    // The version follows from the strokes held, not from the set: the names X, T and H are still
    // there.
    EXPECT_EQ(EncodeNetworkFile(contents)[8], 1);
}

} // namespace
} // namespace tarlo
