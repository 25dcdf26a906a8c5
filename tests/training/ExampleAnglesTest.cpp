// Training with taught strokes: none, or an empty or missing examples file, is the untaught run
// bit for bit; strokes of a shape unlike any template, taught under a gesture's name, are named
// so afterwards, while the other gestures' templates keep their names.
#include "training/ExampleAngles.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "stroke/StrokeFeatures.h"
#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tarlo {
namespace {

namespace fs = std::filesystem;

class CCurve final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {0, 0, 234, 400}; }
    void MoveTo(int x, int y) override { m_calls.push_back({x, y}); }
    void LineTo(int x, int y) override { m_calls.push_back({x, y}); }
    std::vector<std::pair<int, int>> m_calls;
};

struct CRun {
    CFloatArray weights;
    std::vector<std::pair<int, int>> curve;
    std::uint32_t sourceState = 0;
};

// The menu's run as the first of a process, with these taught strokes.
CRun FirstRun(const std::vector<CExampleAngles>& taught, CGestureNetwork* keep = nullptr)
{
    CLinearCongruentialSource source;
    test::CRandomSourceScope scope(source);
    CGestureNetwork net;
    net.SetTaughtStrokes(taught);
    CCurve curve;
    EXPECT_TRUE(net.Train(curve, 7000, 0.9, 0.5));
    if (keep != nullptr)
        *keep = net;
    return CRun{net.Perceptron().Weights(), curve.m_calls, source.m_state};
}

int Winner(const CGestureNetwork& net, CFloatArray features)
{
    CFloatArray output;
    net.Perceptron().Forward(features, output);
    return WinningClass(output);
}

TEST(TaughtTraining, NoExamplesIsTheUntaughtRunBitForBit)
{
    const CRun untaught = FirstRun({});
    EXPECT_TRUE(test::SameBits(untaught.weights[0], -0x1.8ec3d2p-4f)) << "the golden first weight";

    std::string dir = (fs::temp_directory_path() / "tarlo-taught-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string empty = dir + "/empty.txt", comments = dir + "/comments.txt";
    std::ofstream(empty).close();
    std::ofstream(comments) << "# nothing taught yet\n\n";
    for (const std::string& path : {empty, comments, dir + "/missing.txt"}) {
        SCOPED_TRACE(path);
        std::vector<CExampleAngles> taught{CExampleAngles{}};
        std::string error;
        ASSERT_TRUE(LoadExampleAngles(path.c_str(), taught, &error)) << error;
        EXPECT_TRUE(taught.empty());
        const CRun run = FirstRun(taught);
        EXPECT_TRUE(test::SameBits(run.weights, untaught.weights));
        EXPECT_EQ(run.curve, untaught.curve);
        EXPECT_EQ(run.sourceState, untaught.sourceState) << "not one draw more";
    }
    fs::remove_all(dir);
}

// A five-pointed star drawn as a hand would: its edges sampled unevenly (denser near where the
// pen turns), turned by `turn` degrees, `size` pixels across.
CPointArray Star(double turn, double size, double stretch)
{
    const double pi = 3.14159265358979;
    CPointArray points;
    const int order[] = {3, 0, 2, 4, 1, 3};
    for (int edge = 0; edge < 5; ++edge) {
        const double a0 = (order[edge] * 72.0 + turn) * pi / 180.0, a1 = (order[edge + 1] * 72.0 + turn) * pi / 180.0;
        const double x0 = std::sin(a0) * stretch, y0 = -std::cos(a0), x1 = std::sin(a1) * stretch, y1 = -std::cos(a1);
        for (int i = 0; i < 12; ++i) {
            const double t = 0.5 - 0.5 * std::cos(pi * i / 12.0); // slow at both corners
            const CPoint p{static_cast<std::int32_t>(std::lround(200 + size / 2 * (x0 + (x1 - x0) * t))),
                           static_cast<std::int32_t>(std::lround(200 + size / 2 * (y0 + (y1 - y0) * t)))};
            if (points.empty() || !(points.back() == p))
                points.push_back(p);
        }
    }
    return points;
}

CFloatArray FeaturesOf(CPointArray points)
{
    auto n = static_cast<std::int32_t>(points.size());
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input;
    EXPECT_TRUE(ExtractFeatures(points, n, kPointCount, segCos, segSin, input));
    return input;
}

TEST(TaughtTraining, AStarTaughtAsHelixIsNamedHelix)
{
    constexpr int kHelix = 20;
    std::vector<CExampleAngles> taught;
    for (const auto& [turn, size, stretch] : {std::tuple{0.0, 160.0, 1.0}, {-4.0, 120.0, 1.1}, {3.0, 200.0, 0.9}})
        taught.push_back(ExampleAnglesOf(CExample{kHelix, Star(turn, size, stretch)}));

    CGestureNetwork untaught, teached;
    FirstRun({}, &untaught);
    FirstRun(taught, &teached);

    // Other stars than the taught ones.
    int named = 0, namedUntaught = 0, total = 0;
    for (double turn : {-6.0, -2.0, 2.0, 6.0}) {
        for (double stretch : {0.85, 1.0, 1.15}) {
            const CFloatArray features = FeaturesOf(Star(turn, 150.0, stretch));
            named += Winner(teached, features) == kHelix;
            namedUntaught += Winner(untaught, features) == kHelix;
            ++total;
        }
    }
    EXPECT_EQ(named, total);
    EXPECT_EQ(namedUntaught, 0) << "a star is no helix to the untaught network";

    // The templates are named as the untaught network names them, the helix's own included.
    for (int c = 0; c < kClassCount; ++c) {
        CFloatArray features(kFeatureCount);
        AnglesToFeatures(GestureTemplates[c], features);
        EXPECT_EQ(Winner(teached, features), Winner(untaught, features)) << GestureNames[c];
    }
}

} // namespace
} // namespace tarlo
