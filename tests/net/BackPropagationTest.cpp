// The back-propagation step: worked examples to the last bit, and the error terms against a
// central-difference gradient of the squared error.
#include "net/Perceptron.h"

#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarlo {
namespace {

using test::SameBits;

// A network ready for TrainStep as a training run leaves it: logistic activation, scratch sized.
CPerceptron TrainableNetwork(const std::vector<unsigned>& sizes, const CFloatArray& weights)
{
    CPerceptron net(sizes);
    EXPECT_EQ(net.Weights().size(), weights.size());
    net.SetWeights(weights);
    net.UseSigmoid();
    net.PrepareTraining();
    return net;
}

TEST(BackPropagation, PreparingSizesTheScratchAndKeepsTheLastChanges)
{
    CPerceptron net({3, 4, 2});
    net.PrepareTraining();
    EXPECT_EQ(net.Deltas(), CFloatArray(6, 0.0f));
    EXPECT_EQ(net.WeightChanges(), CFloatArray(26, 0.0f));

    // A second run on the same network starts with the last changes of the first as momentum.
    const CFloatArray changes = test::RandomFloats(26, -0.1f, 0.1f, 4);
    test::CPerceptronPeer::WeightChanges(net) = changes;
    net.PrepareTraining();
    EXPECT_TRUE(SameBits(net.WeightChanges(), changes));
    EXPECT_EQ(net.Deltas().size(), 6u);
}

// A step on scratch that was never sized is caught instead of writing past it. These checks are
// assertions: a build with NDEBUG (the release one) has none to test.
TEST(BackPropagationDeathTest, AStepWithoutPreparedScratchIsCaught)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out (NDEBUG)";
#endif
    const struct {
        bool deltas;
        bool changes;
        const char* why;
    } rows[] = {
        {false, false, "never prepared"},
        {true, false, "error terms sized, weight changes not"},
        {false, true, "weight changes sized, error terms not"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CPerceptron net({3, 4, 2});
        net.UseSigmoid();
        if (row.deltas)
            test::CPerceptronPeer::Deltas(net).resize(6);
        if (row.changes)
            test::CPerceptronPeer::WeightChanges(net).resize(26);
        const CFloatArray input{0.3f, -0.7f, 0.9f};
        const CFloatArray target{1.0f, 0.0f};
        EXPECT_DEATH(net.TrainStep(input, target, 0.9, 0.5), "PrepareTraining was not called");
    }
}

TEST(BackPropagation, WorkedStepsOfOneNeuron)
{
    CPerceptron net = TrainableNetwork({1, 1}, {0.0f, 0.0f});
    const CFloatArray input{1.0f};
    const CFloatArray target{1.0f};

    CFloatArray out;
    net.TrainStep(input, target, 0.9, 0.5);
    // Output 0.5, error term 0.25 * 0.5 = 0.125, change 0.9 * 0.5 * 0.125 = 0.05625 as a float.
    EXPECT_EQ(net.Deltas(), CFloatArray{0.125f});
    EXPECT_EQ(net.WeightChanges(), (CFloatArray{0.0562499985f, 0.0562499985f}));
    EXPECT_EQ(net.Weights(), (CFloatArray{0.0562499985f, 0.0562499985f}));

    net.ForwardAll(input, out);
    EXPECT_FLOAT_EQ(out[0], 0.52809536f);
    net.TrainStep(input, target, 0.9, 0.5);
    EXPECT_FLOAT_EQ(net.Deltas()[0], 0.11760366f);
    EXPECT_FLOAT_EQ(net.WeightChanges()[0], 0.078234144f);
    EXPECT_EQ(net.WeightChanges()[0], net.WeightChanges()[1]);
    EXPECT_FLOAT_EQ(net.Weights()[0], 0.13448414f);
    EXPECT_EQ(net.Weights()[0], net.Weights()[1]);
}

TEST(BackPropagation, WorkedStepThroughAHiddenNeuron)
{
    // Hidden bias 0 and weight 0, output bias 0.5 and weight 2.
    CPerceptron net = TrainableNetwork({1, 1, 1}, {0.0f, 0.0f, 0.5f, 2.0f});
    const CFloatArray input{1.0f};
    const CFloatArray target{1.0f};
    CFloatArray out;
    net.ForwardAll(input, out);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.8175745f);

    net.TrainStep(input, target, 0.9, 0.5);
    EXPECT_FLOAT_EQ(net.Deltas()[1], 0.027208112f);
    // 2 * 0.027208112 * 0.25: the output's bias weight takes no part.
    EXPECT_FLOAT_EQ(net.Deltas()[0], 0.013604056f);
    const float expected[] = {0.0061218254f, 0.0061218254f, 0.012243651f, 0.0061218254f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(net.WeightChanges()[i], expected[i]) << "weight " << i;
    const float before[] = {0.0f, 0.0f, 0.5f, 2.0f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(net.Weights()[i], static_cast<float>(double(expected[i]) + before[i])) << "weight " << i;
}

TEST(BackPropagation, OutputsOnTargetKeepOnlyTheMomentum)
{
    CPerceptron net = TrainableNetwork({3, 4, 2}, test::RandomFloats(26, -1.0f, 1.0f, 5));
    const CFloatArray input{0.3f, -0.7f, 0.9f};
    CFloatArray out;
    net.ForwardAll(input, out);
    const CFloatArray target(out.end() - 2, out.end()); // exactly what the network answers
    test::CPerceptronPeer::WeightChanges(net) = test::RandomFloats(26, -0.1f, 0.1f, 6);
    const CFloatArray previousChanges = net.WeightChanges();
    const CFloatArray previousWeights = net.Weights();

    net.TrainStep(input, target, 0.9, 0.5);
    EXPECT_EQ(net.Deltas(), CFloatArray(6, 0.0f));
    for (std::size_t i = 0; i < 26; ++i) {
        const float change = static_cast<float>(0.45 * previousChanges[i]);
        EXPECT_EQ(net.WeightChanges()[i], change) << "weight " << i;
        EXPECT_EQ(net.Weights()[i], static_cast<float>(double(change) + previousWeights[i])) << "weight " << i;
    }
}

TEST(BackPropagation, SaturatedOutputsHaveNoErrorTerm)
{
    CPerceptron net = TrainableNetwork({1, 2}, CFloatArray(4, 0.0f));
    test::CPerceptronPeer::ComputeDeltas(net, {0.0f, 1.0f}, {1.0f, 0.0f}); // as far from the targets as can be
    EXPECT_EQ(net.Deltas(), (CFloatArray{0.0f, 0.0f}));
}

TEST(BackPropagation, StepLeavesItsArgumentsAlone)
{
    CPerceptron net = TrainableNetwork({32, 32, 29}, test::RandomFloats(2013, -0.25f, 0.25f, 7));
    const CFloatArray input = test::RandomFloats(32, -1.0f, 1.0f, 8);
    CFloatArray target(29, 0.0f);
    target[3] = 1.0f;
    const CFloatArray inputCopy = input;
    const CFloatArray targetCopy = target;
    net.TrainStep(input, target, 0.9, 0.5);
    EXPECT_TRUE(SameBits(input, inputCopy));
    EXPECT_TRUE(SameBits(target, targetCopy));
}

// The squared error 1/2 sum (t - y)^2 of a pass in double precision, weights given in double.
double SquaredError(const CPerceptron& net, const std::vector<double>& weights, const CFloatArray& input,
                    const CFloatArray& target)
{
    std::vector<double> below(input.begin(), input.end());
    std::size_t cursor = 0;
    for (std::size_t l = 1; l < net.LayerSizes().size(); ++l) {
        std::vector<double> out(net.LayerSizes()[l]);
        for (double& y : out) {
            double s = weights[cursor++];
            for (double value : below)
                s += value * weights[cursor++];
            y = 1.0 / (1.0 + std::exp(-s));
        }
        below = out;
    }
    double error = 0.0;
    for (std::size_t o = 0; o < below.size(); ++o)
        error += 0.5 * (target[o] - below[o]) * (target[o] - below[o]);
    return error;
}

// With momentum 0 and learning rate 1 each change is the input times the neuron's error term,
// that is minus the gradient of the squared error: compare with central differences.
TEST(BackPropagation, ChangesFollowTheGradient)
{
    const struct {
        std::vector<unsigned> sizes;
        const char* why;
    } rows[] = {
        {{4, 3}, "no hidden layer: the layer inputs are the input itself"},
        {{4, 5, 3}, "one hidden layer"},
        {{3, 4, 3, 2}, "two hidden layers: error terms pass through a hidden layer"},
    };
    unsigned seed = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CPerceptron probe(row.sizes);
        CPerceptron net = TrainableNetwork(row.sizes, test::RandomFloats(probe.Weights().size(), -1.0f, 1.0f, ++seed));
        const CFloatArray input = test::RandomFloats(row.sizes.front(), -1.0f, 1.0f, ++seed);
        CFloatArray target(row.sizes.back(), 0.0f);
        target[0] = 1.0f;
        const std::vector<double> weights(net.Weights().begin(), net.Weights().end());

        net.TrainStep(input, target, 1.0, 0.0);
        double largest = 0.0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const double h = 1e-5;
            std::vector<double> plus = weights;
            std::vector<double> minus = weights;
            plus[i] += h;
            minus[i] -= h;
            const double gradient =
                (SquaredError(net, plus, input, target) - SquaredError(net, minus, input, target)) / (2 * h);
            // The change is float arithmetic on float outputs: about 1e-7 relative, plus the
            // difference quotient's own error.
            EXPECT_NEAR(net.WeightChanges()[i], -gradient, 1e-6 + 1e-4 * std::fabs(gradient)) << "weight " << i;
            largest = std::max(largest, std::fabs(gradient));
        }
        EXPECT_GT(largest, 1e-2); // the comparison is not between two zeros
    }
}

} // namespace
} // namespace tarlo
