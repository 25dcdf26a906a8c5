// The example generator: the noise rule and the order of its draws, with scripted draws.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tarlo {
namespace {

using test::CScriptedSource;
using test::SameBits;

// Chosen sources stand in for the random one, so the tests can fix both the values an example gets
// and the number of draws it takes. PerturbAngle is checked on its own first, then through
// GetExample, which draws a class and walks the 16 angles of that class's template. A script has
// to follow the same order: the class, then per angle a decision and, when that angle is
// perturbed, its offset. One draw too many or too few shifts everything after it.
TEST(PerturbAngle, DecisionOffsetAmplitudeAndFold)
{
    // i is 0 in these rows, so the amplitude is the full 45 degrees and the results can be
    // compared exactly.
    const struct {
        std::vector<int> draws; // decision, then offset when perturbed
        std::uint16_t i;
        std::uint16_t n;
        double theta;
        double expected;
        const char* why;
    } rows[] = {
        {{50}, 0, 100, 90.0, 90.0, "remainder 50: unchanged, one draw"},
        {{32750}, 0, 100, 90.0, 90.0, "32750 mod 100 is 50 too"},
        {{51, 0}, 0, 100, 90.0, 45.0, "remainder 51: perturbed, two draws; offset 0 at i = 0 is exactly -45"},
        {{99, 32767}, 0, 100, 90.0, 135.0, "offset 32767 at i = 0: exactly +45"},
        {{51, 0}, 0, 7000, 0.0, 315.0, "0 - 45 folds to 315"},
        {{51, 32767}, 0, 7000, 348.75, 33.75, "348.75 + 45 folds to 33.75"},
        {{51, 32767}, 0, 7000, 315.0, 360.0, "exactly 360 stays 360"},
        {{51, 0}, 0, 7000, 45.0, 0.0, "exactly 0 stays 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CScriptedSource source(row.draws);
        test::CRandomSourceScope scope(source);
        EXPECT_EQ(PerturbAngle(row.i, row.n, row.theta), row.expected);
        // An extra draw could leave this angle right and still shift the later draws of an
        // example, so the count is checked as well.
        EXPECT_EQ(source.m_draws, row.draws.size());
    }
}

TEST(PerturbAngle, AmplitudeDecaysOverTheRun)
{
    // The amplitudes follow 45 * exp(-2 * i / n). Iteration 6999 is one step short of the end,
    // where the value is still about 0.0017 above 45/e^2, hence the wider tolerance of that row.
    const struct {
        std::uint16_t i;
        std::uint16_t n;
        double amplitude;
        double tolerance;
        const char* why;
    } rows[] = {
        {0, 7000, 45.0, 1e-12, "45 degrees at the first iteration"},
        {3500, 7000, 45.0 / M_E, 1e-12, "45/e in the middle"},
        {6999, 7000, 45.0 / (M_E * M_E), 2e-3, "about 45/e^2 at the end"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CScriptedSource source({51, 0});
        test::CRandomSourceScope scope(source);
        // Offset draw 0 gives the full negative amplitude, so 180 minus the result is the
        // amplitude itself. Starting from 180 keeps the result away from the fold at 0.
        EXPECT_NEAR(180.0 - PerturbAngle(row.i, row.n, 180.0), row.amplitude, row.tolerance);
    }
}

// The draws an example makes: the class, then per angle a decision and maybe an offset.
std::vector<int> ExampleDraws(int classDraw, const std::array<int, 16>& decisions, int offset)
{
    std::vector<int> draws{classDraw};
    for (int decision : decisions) {
        draws.push_back(decision);
        // Repeats the rule of PerturbAngle, so the script holds an offset exactly where one is
        // drawn: 51 adds two draws, 50 adds one.
        if (decision % 100 > 50)
            draws.push_back(offset);
    }
    return draws;
}

TEST(ExampleGenerator, UnperturbedExampleIsTheTemplateWithAOneHotTarget)
{
    CGestureNetwork net;
    net.Perceptron().SetIterationCount(7000);
    // 29 * 7 + 24 is 227, and 227 mod 29 is 24. The empty braces give 16 zero decisions, so the
    // script is 17 draws long.
    CScriptedSource source(ExampleDraws(29 * 7 + 24, {}, 0)); // class 24, "circle"; no angle moved
    test::CRandomSourceScope scope(source);
    // The arrays start at -9 so that an element GetExample left unwritten would fail the
    // comparisons below.
    CFloatArray input(32, -9.0f);
    CFloatArray target(29, -9.0f);
    EXPECT_TRUE(net.GetExample(0, input, target));
    EXPECT_EQ(source.m_draws, 17u);

    CFloatArray features(32);
    AnglesToFeatures(GestureTemplates[24], features);
    EXPECT_TRUE(SameBits(input, features));
    CFloatArray oneHot(29, 0.0f);
    oneHot[24] = 1.0f;
    EXPECT_EQ(target, oneHot);
    EXPECT_EQ(input.size(), 32u);
    EXPECT_EQ(target.size(), 29u);
}

TEST(ExampleGenerator, PerturbedAnglesComeInTemplateOrder)
{
    CGestureNetwork net;
    net.Perceptron().SetIterationCount(7000);
    // Class 1, "down" (all angles 0): angle 0 moved by -45 (folds to 315), angle 5 by +45, and
    // angle 15 by -45; every other decision keeps its angle.
    std::array<int, 16> decisions{};
    decisions[0] = 51;
    decisions[5] = 77;
    decisions[15] = 99;
    std::vector<int> draws{1};
    // Each offset directly follows its own decision: 1 class + 16 decisions + 3 offsets make 20
    // draws. With the offsets grouped at the end, later angles would take them for decisions.
    for (std::size_t j = 0; j < 16; ++j) {
        draws.push_back(decisions[j]);
        if (decisions[j] > 50)
            draws.push_back(j == 5 ? 32767 : 0);
    }
    CScriptedSource source(draws);
    test::CRandomSourceScope scope(source);
    CFloatArray input(32);
    CFloatArray target(29);
    net.GetExample(0, input, target);
    EXPECT_EQ(source.m_draws, 20u);

    // At iteration 0 the amplitude is the full 45, so the moved angles are whole degrees that can
    // be written out here.
    float angles[16] = {};
    angles[0] = 315.0f;
    angles[5] = 45.0f;
    angles[15] = 315.0f;
    CFloatArray expected(32);
    AnglesToFeatures(angles, expected);
    EXPECT_TRUE(SameBits(input, expected));
    EXPECT_EQ(target[1], 1.0f);
}

TEST(ExampleGenerator, EveryPerturbedExampleDrawsThirtyThreeTimes)
{
    CGestureNetwork net;
    net.Perceptron().SetIterationCount(100);
    std::array<int, 16> all;
    all.fill(51);
    CScriptedSource source(ExampleDraws(28, all, 16384));
    test::CRandomSourceScope scope(source);
    CFloatArray input(32);
    CFloatArray target(29);
    net.GetExample(50, input, target);
    // 1 class + 16 decisions + 16 offsets. Iteration 50 of 100 shrinks the offsets but saves no
    // draw.
    EXPECT_EQ(source.m_draws, 33u);
    EXPECT_EQ(target[28], 1.0f);
}

TEST(ExampleGenerator, ClassesOverTheWholeSourceRange)
{
    // Every value of the source as the class draw, the decisions keeping every angle.
    class CClassSweep final : public IRandomSource {
    public:
        // An unperturbed example takes 17 draws, so draws 0, 17, 34 and so on choose the class and
        // step through 0, 1, 2. The draws between return 0, which keeps the angle.
        int Next() override { return m_draw++ % 17 == 0 ? m_classValue++ : 0; }
        int m_draw = 0;
        int m_classValue = 0;
    } source;
    test::CRandomSourceScope scope(source);
    CGestureNetwork net;
    net.Perceptron().SetIterationCount(1);
    CFloatArray input(32);
    CFloatArray target(29);
    std::array<int, 29> counts{};
    for (int r = 0; r <= kRandomMax; ++r) {
        net.GetExample(0, input, target);
        int ones = 0;
        for (std::size_t c = 0; c < 29; ++c)
            if (target[c] == 1.0f) {
                ++counts[c];
                ++ones;
            } else {
                // ASSERT ends the test at the first bad example instead of repeating the failure
                // for thousands of them.
                ASSERT_EQ(target[c], 0.0f);
            }
        ASSERT_EQ(ones, 1);
    }
    // 32768 draws = 29 * 1129 + 27, so taking the remainder gives classes 0 to 26 one example more
    // than the last two.
    for (std::size_t c = 0; c < 29; ++c)
        EXPECT_EQ(counts[c], c <= 26 ? 1130 : 1129) << "class " << c;
}

TEST(ExampleGenerator, SameSourceStateSameExample)
{
    CGestureNetwork net;
    net.Perceptron().SetIterationCount(7000);
    CLinearCongruentialSource first;
    first.m_state = 12345;
    // Copied before any draw, so both runs start from the same state; the final comparison shows
    // that they also left the source in the same state.
    CLinearCongruentialSource second = first;
    CFloatArray input1(32), target1(29), input2(32), target2(29);
    {
        test::CRandomSourceScope scope(first);
        net.GetExample(1234, input1, target1);
    }
    {
        test::CRandomSourceScope scope(second);
        net.GetExample(1234, input2, target2);
    }
    EXPECT_TRUE(SameBits(input1, input2));
    EXPECT_EQ(target1, target2);
    EXPECT_EQ(first.m_state, second.m_state);
}

} // namespace
} // namespace tarlo
