// Construction, forward passes, random start and activation functions of CPerceptron.
#include "net/Perceptron.h"

#include "net/SigmoidLanes.h"
#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarlo {
namespace {

using test::SameBits;

// Runs body once with each variant of the batch passes this processor has, AVX2 last, and
// leaves the AVX2 one on where it exists.
template <class Body>
void ForEachLanesVariant(Body body)
{
    for (const bool avx2 : {false, true}) {
        SetAvx2Lanes(avx2);
        if (Avx2Lanes() != avx2)
            continue; // no AVX2 here
        SCOPED_TRACE(avx2 ? "AVX2 lanes" : "SSE2 lanes");
        body();
    }
    SetAvx2Lanes(true);
}

TEST(Perceptron, ConstructionSizesTheWeights)
{
    const struct {
        std::vector<unsigned> sizes;
        std::size_t weights;
        unsigned inputs;
        unsigned outputs;
        const char* why;
    } rows[] = {
        {{32, 32, 29}, 2013, 32, 29, "the system's network: 32 x 33 + 29 x 33"},
        {{4, 3}, 15, 4, 3, "no hidden layer: three blocks of a bias and four weights"},
        {{3, 1, 1, 1}, 1 * 4 + 1 * 2 + 1 * 2, 3, 1, "two hidden layers"},
        {{65536 + 2, 65536 + 3}, 9, 2, 3, "each size is cut to 16 bits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const CPerceptron net(row.sizes);
        EXPECT_EQ(net.Weights().size(), row.weights);
        EXPECT_EQ(net.InputCount(), row.inputs);
        EXPECT_EQ(net.OutputCount(), row.outputs);
        for (float w : net.Weights())
            EXPECT_EQ(w, 0.0f);
        EXPECT_EQ(net.Activation(), nullptr);
        EXPECT_TRUE(net.Deltas().empty());
        EXPECT_TRUE(net.WeightChanges().empty());
        EXPECT_EQ(net.TargetLow(), 0.0f);
        EXPECT_EQ(net.TargetHigh(), 1.0f);
    }
}

TEST(Perceptron, WorkedForwardPass)
{
    // 0.5 + 2 * 1 + 3 * (-1) = -0.5; the logistic of it is 0.37754068.
    CPerceptron net({2, 1});
    net.SetWeights({0.5f, 1.0f, -1.0f});
    CFloatArray input{2.0f, 3.0f};
    CFloatArray output;
    net.Forward(input, output);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], -0.5f);

    net.SetActivation(Sigmoid);
    input = {2.0f, 3.0f};
    net.Forward(input, output);
    EXPECT_FLOAT_EQ(output[0], 0.37754068f);
    EXPECT_EQ(output[0], static_cast<float>(1.0 / (1.0 + std::exp(0.5))));
}

TEST(Perceptron, ZeroWeightsGiveZeroOrOneHalf)
{
    CPerceptron net({32, 32, 29});
    const CFloatArray features = test::RandomFloats(32, -1.0f, 1.0f, 1);
    CFloatArray input = features;
    CFloatArray output;
    net.Forward(input, output);
    EXPECT_EQ(output, CFloatArray(29, 0.0f)); // no activation: every stroke would be "up"

    net.SetActivation(Sigmoid);
    CFloatArray all;
    net.ForwardAll(features, all);
    EXPECT_EQ(all, CFloatArray(61, 0.5f));
}

TEST(Perceptron, ForwardUsesTheInputAsBufferForwardAllLeavesIt)
{
    CPerceptron net({32, 32, 29});
    net.SetWeights(test::RandomFloats(net.Weights().size(), -0.5f, 0.5f, 2));
    net.SetActivation(Sigmoid);
    const CFloatArray features = test::RandomFloats(32, -1.0f, 1.0f, 3);

    CFloatArray all;
    CFloatArray kept = features;
    net.ForwardAll(kept, all);
    EXPECT_TRUE(SameBits(kept, features));
    ASSERT_EQ(all.size(), 61u);

    CFloatArray input = features;
    CFloatArray output;
    net.Forward(input, output);
    // The input now holds the hidden outputs, the output the last layer's: both as ForwardAll's.
    EXPECT_TRUE(SameBits(input, CFloatArray(all.begin(), all.begin() + 32)));
    EXPECT_TRUE(SameBits(output, CFloatArray(all.begin() + 32, all.end())));
}

// A weight array that does not match the layers is caught before a weight is misread. These
// checks are assertions: a build with NDEBUG (the release one) has none to test.
TEST(PerceptronDeathTest, AWeightCountTheLayersDoNotAskForIsCaught)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out (NDEBUG)";
#endif
    const struct {
        int extra;
        const char* why;
    } rows[] = {
        {-1, "one weight short: the output layer would read past the array"},
        {-10, "13 of the hidden layer's 15 weights: it would read past the array"},
        {1, "one weight left over: it would never be used"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CPerceptron net({4, 3, 2}); // 3 x 5 + 2 x 4 = 23 weights
        test::CPerceptronPeer::Weights(net).resize(static_cast<std::size_t>(23 + row.extra));
        const CFloatArray features(4, 0.5f);
        CFloatArray input = features;
        CFloatArray output;
        EXPECT_DEATH(net.Forward(input, output), "m_weights\\.size\\(\\)");
        EXPECT_DEATH(net.ForwardAll(features, output), "m_weights\\.size\\(\\)");
    }
}

// The blocked unit-gain path and the general one, bit for bit against one neuron at a time.
TEST(Perceptron, ForwardMatchesTheFormulaBitForBit)
{
    const struct {
        std::vector<unsigned> sizes;
        float gain;
        float biasInput;
        bool sigmoid;
        float scale;
        const char* why;
    } rows[] = {
        {{32, 32, 29}, 1.0f, 1.0f, true, 0.25f, "the system's network, trained scale"},
        {{32, 32, 29}, 1.0f, 1.0f, true, 8.0f, "large weights: sums far from 0, outputs saturate"},
        {{32, 32, 29}, 1.0f, 1.0f, false, 1.0f, "no activation"},
        {{5, 17, 3}, 1.0f, 1.0f, true, 1.0f, "neuron counts that are no multiple of the block"},
        {{3, 1, 1, 1}, 1.0f, 1.0f, true, 2.0f, "one neuron per layer"},
        {{32, 32, 29}, 3.0f, 0.75f, true, 1.0f, "the general formula with gain and bias input"},
        {{7, 9, 2}, 0.1f, -2.0f, false, 1.0f, "the general formula, gain that is no power of two"},
    };
    unsigned seed = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        ForEachLanesVariant([&] {
            CPerceptron net(row.sizes);
            test::CPerceptronPeer::SetInputGain(net, row.gain);
            test::CPerceptronPeer::SetBiasInput(net, row.biasInput);
            net.SetActivation(row.sigmoid ? Sigmoid : nullptr);
            for (int trial = 0; trial < 5; ++trial) {
                net.SetWeights(test::RandomFloats(net.Weights().size(), -row.scale, row.scale, ++seed));
                const CFloatArray features = test::RandomFloats(row.sizes[0], -1.0f, 1.0f, ++seed);

                CFloatArray input = features;
                CFloatArray output;
                net.Forward(input, output);
                CFloatArray refInput = features;
                CFloatArray refOutput;
                test::reference::Forward(net, refInput, refOutput);
                EXPECT_TRUE(SameBits(output, refOutput));
                EXPECT_TRUE(SameBits(input, refInput));

                CFloatArray all;
                net.ForwardAll(features, all);
                EXPECT_TRUE(SameBits(all, test::reference::ForwardAll(net, features)));
            }
        });
    }
}

TEST(Perceptron, ForwardSumsInDoubleInInputOrder)
{
    // 1 + 2^-30 - 1: float sums would lose the small term, and the rounding of the double sum
    // to float happens once, at the end: (1 + 2^-30 + 2^-30 ...) stays exact until then.
    CPerceptron net({3, 1});
    const float tiny = std::ldexp(1.0f, -30);
    net.SetWeights({1.0f, 1.0f, 1.0f, 1.0f});
    CFloatArray input{tiny, -1.0f, tiny};
    CFloatArray output;
    net.Forward(input, output);
    EXPECT_EQ(output[0], 2 * tiny); // 1 + tiny - 1 + tiny, all in double

    // Order matters once the double sum rounds: bias 2^53 first absorbs a 1.
    net.SetWeights({9007199254740992.0f, 1.0f, 1.0f, -1.0f});
    input = {1.0f, 1.0f, 9007199254740992.0f};
    net.Forward(input, output);
    EXPECT_EQ(output[0], 0.0f); // (2^53 + 1) rounds to 2^53, + 1 again, - 2^53 -> 0 (not 2)
}

TEST(Perceptron, RandomizeDrawsOncePerWeightWithinBounds)
{
    CPerceptron net({32, 32, 29});
    test::CCountingSource source;
    {
        test::CRandomSourceScope scope(source);
        net.Randomize(-0.25f, 0.25f);
    }
    EXPECT_EQ(source.m_draws, 2013u);
    float lo = 1.0f;
    float hi = -1.0f;
    for (float w : net.Weights()) {
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    EXPECT_GE(lo, -0.25f);
    EXPECT_LE(hi, 0.25f);
    EXPECT_LT(lo, -0.24f); // 2013 draws spread over the whole range
    EXPECT_GT(hi, 0.24f);
}

TEST(Perceptron, RandomizeMapsTheEndsOfTheSourceToTheBounds)
{
    CPerceptron net({1, 2}); // 4 weights
    test::CScriptedSource source({0, 32767, 16384, 1});
    {
        test::CRandomSourceScope scope(source);
        net.Randomize(-0.25f, 0.25f);
    }
    EXPECT_EQ(source.m_draws, 4u);
    EXPECT_EQ(net.Weights()[0], -0.25f);
    EXPECT_EQ(net.Weights()[1], 0.25f);
    // K = 1/32767 as float is 32769 * 2^-30, so 16384 lands just above the middle.
    EXPECT_EQ(net.Weights()[2], static_cast<float>(-0.25 + 16384.0 * 32769.0 / 1073741824.0 * 0.5));
    EXPECT_GT(net.Weights()[2], 0.0f);
    EXPECT_EQ(net.Weights()[3], static_cast<float>(-0.25 + 32769.0 / 1073741824.0 * 0.5));
}

TEST(Perceptron, ActivationFunctions)
{
    const struct {
        double value;
        double expected;
        const char* why;
    } sigmoid[] = {
        {0.0, 0.5, "the middle"},
        {-1000.0, 0.0, "e^1000 overflows to infinity: the result is 0, not an error"},
        {1000.0, 1.0, "e^-1000 underflows to 0"},
        {-FLT_MAX, 0.0, "the most negative float"},
        {FLT_MAX, 1.0, "the largest float"},
    };
    for (const auto& row : sigmoid) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(Sigmoid(static_cast<float>(row.value)), row.expected);
    }
    // Sigmoid returns a double, and a tolerance of 1e-15 would fail if the result passed through
    // float.
    EXPECT_NEAR(Sigmoid(1.0f), 0.7310585786300049, 1e-15);

    // The argument is the activation's output y, not the sum that led to it: the result is y * (1
    // - y), for 0.25 thus 0.25 * 0.75 = 0.1875. At the saturated outputs 0 and 1 it vanishes.
    EXPECT_EQ(SigmoidDerivative(0.5f), 0.25);
    EXPECT_EQ(SigmoidDerivative(0.0f), 0.0);
    EXPECT_EQ(SigmoidDerivative(1.0f), 0.0);
    EXPECT_EQ(SigmoidDerivative(0.25f), 0.1875);
}

// The batch forward against Forward on each of its lanes, bit for bit: shapes with blocks of
// lanes partly used, every kind of activation, and the general formula's gain.
TEST(Perceptron, ABatchForwardIsEachLanesForwardBitForBit)
{
    const auto step = [](float x) { return x > 0.0f ? 1.0 : 0.0; };
    const struct {
        std::vector<unsigned> sizes;
        std::size_t count;
        float scale;
        ActivationFunction activation;
        float gain;
        const char* why;
    } rows[] = {
        {{32, 32, 29}, 29, 0.25f, Sigmoid, 1.0f, "the system's network on the templates' 29 lanes"},
        {{32, 32, 29}, 32, 20.0f, Sigmoid, 1.0f, "every lane; huge weights saturate"},
        {{32, 32, 29}, 1, 0.5f, nullptr, 1.0f, "one lane, no activation"},
        {{5, 7, 3, 2}, 17, 1.0f, +step, 1.0f, "two hidden layers, a second block of lanes, another activation"},
        {{4, 3}, 16, 1.0f, Sigmoid, 1.0f, "no hidden layer, one whole block"},
        {{6, 4, 3}, 9, 0.5f, Sigmoid, 1.5f, "a gain other than 1: the general formula"},
    };
    unsigned seed = 300;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        ForEachLanesVariant([&] {
            CPerceptron net(row.sizes);
            net.SetWeights(test::RandomFloats(net.Weights().size(), -row.scale, row.scale, ++seed));
            net.SetActivation(row.activation);
            test::CPerceptronPeer::SetInputGain(net, row.gain);
            const std::size_t inputs = net.InputCount();
            std::vector<CFloatArray> examples;
            CBatchValues batch(inputs * kBatchLanes, 0.0);
            for (std::size_t t = 0; t < row.count; ++t) {
                examples.push_back(test::RandomFloats(inputs, -1.0f, 1.0f, ++seed));
                for (std::size_t k = 0; k < inputs; ++k)
                    batch[k * kBatchLanes + t] = examples[t][k];
            }
            CBatchValues outputs(net.OutputCount() * kBatchLanes, 0.0);
            net.ForwardBatch(batch, row.count, outputs);
            for (std::size_t t = 0; t < row.count; ++t) {
                SCOPED_TRACE(t);
                CFloatArray output, lane(net.OutputCount());
                test::reference::Forward(net, examples[t], output);
                for (std::size_t o = 0; o < lane.size(); ++o)
                    lane[o] = static_cast<float>(outputs[o * kBatchLanes + t]);
                EXPECT_TRUE(SameBits(lane, output));
            }
        });
    }
}

// The logistic of many lanes at once against Sigmoid rounded to float, bit for bit: floats
// across the whole line (every 9973rd bit pattern: signs, subnormals, infinities, NaNs), a
// dense sweep of [-20, 20] where nearly every net input lies (some of them within 2^-40 of
// halfway between two floats, which the lanes hand back to Sigmoid), the ends of the range the
// lanes decide themselves, and counts that leave a partial group.
TEST(SigmoidLanes, EachLaneIsSigmoidRoundedToFloatBitForBit)
{
    std::vector<float> inputs = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 86.0f,
                                 -86.0f,
                                 std::nextafter(-86.0f, 0.0f),
                                 std::nextafter(-86.0f, -100.0f),
                                 100.0f,
                                 -100.0f,
                                 200.0f,
                                 -200.0f,
                                 FLT_MIN,
                                 -FLT_MIN,
                                 FLT_MAX,
                                 -FLT_MAX,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 9973)
        inputs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (std::uint32_t bits = 0; bits <= std::bit_cast<std::uint32_t>(20.0f); bits += 1031) {
        inputs.push_back(std::bit_cast<float>(bits));
        inputs.push_back(-std::bit_cast<float>(bits));
    }
    ForEachLanesVariant([&] {
        for (const std::size_t count : {inputs.size(), std::size_t{7}, std::size_t{3}}) {
            std::vector<double> lanes(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(count));
            SigmoidLanes(lanes.data(), lanes.size());
            std::size_t wrong = 0;
            for (std::size_t t = 0; t < count; ++t) {
                const float expected = static_cast<float>(Sigmoid(inputs[t]));
                if (!SameBits(static_cast<float>(lanes[t]), expected) && wrong++ < 5)
                    ADD_FAILURE() << "Sigmoid(" << inputs[t] << ") = " << expected << ", lanes " << lanes[t];
            }
            EXPECT_EQ(wrong, 0u) << "of " << count;
        }
    });
}

// The float pass against Forward: its net inputs through the logistic function come within a few
// float steps of Forward's outputs, and name the same winner wherever Forward's is clear; a
// network it cannot take is refused, netInputs untouched.
TEST(Perceptron, TheFloatPassFollowsForward)
{
    const struct {
        std::vector<unsigned> sizes;
        float scale;
        const char* why;
    } rows[] = {
        {{32, 32, 29}, 0.25f, "the system's network at the scale of a training start"},
        {{32, 32, 29}, 3.0f, "large weights: outputs near 0 and 1"},
        {{32, 64, 256}, 0.5f, "a set of 256 gestures"},
        {{5, 17, 3}, 1.0f, "counts that are no multiple of 8"},
        {{4, 3}, 1.0f, "no hidden layer"},
        {{6, 5, 4, 3}, 1.0f, "two hidden layers"},
    };
    unsigned seed = 700;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        CPerceptron net(row.sizes);
        net.SetActivation(Sigmoid);
        for (int trial = 0; trial < 20; ++trial) {
            net.SetWeights(test::RandomFloats(net.Weights().size(), -row.scale, row.scale, ++seed));
            const CFloatArray features = test::RandomFloats(row.sizes[0], -1.0f, 1.0f, ++seed);
            CFloatArray input = features, outputs, netInputs;
            net.Forward(input, outputs);
            ASSERT_TRUE(net.ForwardFloatNetInputs(features, netInputs));
            ASSERT_EQ(netInputs.size(), outputs.size());
            ForEachLanesVariant([&] {
                CFloatArray again;
                ASSERT_TRUE(net.ForwardFloatNetInputs(features, again));
                EXPECT_TRUE(SameBits(again, netInputs)) << "every variant gives the same bits";
            });
            for (std::size_t o = 0; o < outputs.size(); ++o)
                EXPECT_NEAR(LogisticFloat(netInputs[o]), outputs[o], 1e-5f) << "output " << o;
            std::vector<float> sorted = outputs;
            std::sort(sorted.rbegin(), sorted.rend());
            if (sorted.size() > 1 && sorted[0] - sorted[1] > 1e-4f) {
                EXPECT_EQ(std::max_element(netInputs.begin(), netInputs.end()) - netInputs.begin(),
                          std::max_element(outputs.begin(), outputs.end()) - outputs.begin());
            }
        }
    }

    const auto refused = [](CPerceptron net, const char* why) {
        SCOPED_TRACE(why);
        CFloatArray netInputs = {7.0f};
        EXPECT_FALSE(net.ForwardFloatNetInputs(CFloatArray(net.InputCount(), 0.5f), netInputs));
        EXPECT_EQ(netInputs, CFloatArray{7.0f});
    };
    CPerceptron plain({4, 3, 2});
    refused(plain, "no activation");
    plain.SetActivation(Sigmoid);
    CPerceptron gain = plain;
    test::CPerceptronPeer::SetInputGain(gain, 2.0f);
    refused(gain, "a gain other than 1");
    CPerceptron bias = plain;
    test::CPerceptronPeer::SetBiasInput(bias, 0.5f);
    refused(bias, "a bias input other than 1");
    CPerceptron wide({4, 257, 2});
    wide.SetActivation(Sigmoid);
    refused(wide, "a hidden layer of more than 256 neurons");
}

} // namespace
} // namespace tarlo
