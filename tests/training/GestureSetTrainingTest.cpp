// Training a network for a gesture set and keeping it in a network file: the default set trains
// and saves bit for bit as without a set, a new gesture is learnt from its taught strokes alone
// (and refused without any), and the self-describing file keeps everything and refuses what is
// damaged, cut short or foreign while the current network stays.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "net/SigmoidLanes.h"
#include "tests/net/TestSupport.h"
#include "tests/support/NullCanvas.h"
#include "tests/support/TempWorkingDirectory.h"
#include "training/StrokeRecognition.h"
#include "training/TrainingDefaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarlo {
namespace {

std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const char* path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A run as the first one of a process: the source replayed from its start.
void TrainFirstRun(CGestureNetwork& net)
{
    CLinearCongruentialSource source;
    IRandomSource* previous = SetRandomSource(&source);
    test::CNullCanvas canvas;
    std::string error;
    EXPECT_TRUE(net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum, &error)) << error;
    SetRandomSource(previous);
}

CGestureSet SetOf(std::vector<std::string> names)
{
    CGestureSet set;
    EXPECT_TRUE(CGestureSet::FromNames(std::move(names), set));
    return set;
}

// A built-in gesture's template path drawn as a stroke, scale pixels to its unit.
CPointArray Drawn(int builtInClass, double scale)
{
    CPointArray points;
    for (const CPathPoint& p : TemplatePath(builtInClass))
        points.push_back(
            CPoint{static_cast<int>(std::lround(p.x * scale)), static_cast<int>(std::lround(p.y * scale))});
    return points;
}

// A five-pointed star's directions, a shape no template has.
constexpr float kStar[kSegmentCount] = {162, 162, 162, 18, 18, 18, 234, 234, 234, 90, 90, 306, 306, 306, 162, 162};

CExampleAngles Taught(int gesture, const float (&angles)[kSegmentCount], float shift)
{
    CExampleAngles stroke;
    stroke.gestureClass = gesture;
    for (int j = 0; j < kSegmentCount; ++j)
        stroke.angles[j] = std::fmod(angles[j] + shift + 360.0f, 360.0f);
    return stroke;
}

int Winner(const CGestureNetwork& net, const float (&angles)[kSegmentCount])
{
    CFloatArray input(kFeatureCount), output;
    AnglesToFeatures(angles, input);
    net.Perceptron().Forward(input, output);
    return WinningClass(output);
}

TEST(GestureSetTraining, TheDefaultSetTrainsAndSavesBitForBit)
{
    test::CTempWorkingDirectory dir("tarlo-set-training");
    std::string text;
    for (int c = 0; c < kClassCount; ++c)
        text.append(GestureNames[c]).append(1, '\n');
    CGestureSet listed;
    ASSERT_TRUE(ParseGestureSet(text, listed));
    for (const bool taught : {false, true}) {
        SCOPED_TRACE(taught ? "with taught strokes" : "untaught");
        CGestureNetwork plain;
        CGestureNetwork fromFile(listed);
        if (taught) {
            plain.SetTaughtStrokes({Taught(24, kStar, 0), Taught(3, kStar, 10)});
            fromFile.SetTaughtStrokes(plain.TaughtStrokes());
        }
        TrainFirstRun(plain);
        TrainFirstRun(fromFile);
        ASSERT_EQ(fromFile.Perceptron().Weights().size(), plain.Perceptron().Weights().size());
        for (std::size_t i = 0; i < plain.Perceptron().Weights().size(); ++i)
            ASSERT_TRUE(test::SameBits(fromFile.Perceptron().Weights()[i], plain.Perceptron().Weights()[i]))
                << "weight " << i;
        ASSERT_TRUE(plain.Perceptron().Save("plain.dat"));
        ASSERT_TRUE(fromFile.SaveNetwork("listed.dat"));
        EXPECT_EQ(Read("listed.dat").size(), 8052u);
        EXPECT_EQ(Read("listed.dat"), Read("plain.dat"));
    }
}

TEST(GestureSetTraining, ANewGestureIsLearntFromItsTaughtStrokes)
{
    CGestureNetwork net(SetOf({"circle", "étoile", "up", "right"}));
    EXPECT_EQ(net.OutputCount(), 4u);
    EXPECT_EQ(net.GestureName(1), "étoile");
    const std::vector<float> zeros(net.Perceptron().Weights().size(), 0.0f);
    test::CNullCanvas canvas;
    std::string error;
    EXPECT_FALSE(net.Train(canvas, kTrainingIterations, kLearningRate, kMomentum, &error));
    EXPECT_EQ(error, "cannot train: the new gesture 'étoile' has no example");
    EXPECT_EQ(net.Perceptron().Weights(), zeros) << "a refused run changes nothing";

    net.SetTaughtStrokes({Taught(1, kStar, -8), Taught(1, kStar, 0), Taught(1, kStar, 8)});
    TrainFirstRun(net);
    EXPECT_EQ(Winner(net, kStar), 1);
    EXPECT_EQ(Winner(net, GestureTemplates[24]), 0);
    EXPECT_EQ(Winner(net, GestureTemplates[0]), 2);
    EXPECT_EQ(Winner(net, GestureTemplates[4]), 3);
}

// The second opinion: none for the default set (the forward pass, bit for bit), and for a taught
// set of the user's own the nearest taught shape decides where the network cannot tell.
TEST(GestureSetTraining, TheTaughtStrokesGiveASecondOpinion)
{
    const CPointArray zigzag{{0, 0}, {40, 40}, {80, 0}, {120, 40}};
    const CPointArray hook{{0, 0}, {0, 100}, {50, 100}};
    CFloatArray features(kFeatureCount, 0.5f), scores, outputs;

    CGestureNetwork defaults;
    TrainFirstRun(defaults);
    defaults.SetTaughtExamples({CExample(3, zigzag)});
    EXPECT_FALSE(defaults.HasSecondOpinion()) << "the default set is named by its network alone";
    defaults.Recognize(zigzag, features, scores);
    CFloatArray input = features;
    defaults.Perceptron().Forward(input, outputs);
    EXPECT_TRUE(test::SameBits(scores, outputs));

    // All weights 0: every output 0.5, so the shapes alone name the stroke.
    CGestureNetwork blank(SetOf({"zig", "hook", "circle"}));
    blank.Perceptron().SetActivation(Sigmoid);
    EXPECT_TRUE(blank.HasSecondOpinion()) << "nothing taught yet, but the circle has its template's path";
    EXPECT_FALSE(CGestureNetwork(SetOf({"zig", "hook"})).HasSecondOpinion()) << "new gestures without a shape";
    blank.SetTaughtExamples({CExample(0, zigzag), CExample(1, hook)});
    ASSERT_TRUE(blank.HasSecondOpinion());
    const CPointArray bigHook{{10, 10}, {12, 310}, {160, 305}}; // the hook, larger and a little skewed
    blank.Recognize(bigHook, features, scores);
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(WinningClass(scores), 1);
    for (const float score : scores) {
        EXPECT_GE(score, 0.0f);
        EXPECT_LE(score, 1.0f);
    }
    blank.Recognize(Drawn(24, 20), features, scores); // the untaught circle answers with its template's shape
    EXPECT_EQ(WinningClass(scores), 2);
}

// A closed stroke is compared from every start point round its loop, an open one only from its
// first point: a circle begun a quarter further round is the same circle, a hook drawn backwards
// is not the same hook.
TEST(GestureSetTraining, ClosedStrokesAreComparedFromEveryStartPoint)
{
    CPointArray circle, later;
    for (int i = 0; i <= 40; ++i) {
        const double a = 2 * 3.14159265358979 * i / 40;
        circle.push_back(
            CPoint{static_cast<int>(std::lround(100 * std::cos(a))), static_cast<int>(std::lround(100 * std::sin(a)))});
        later.push_back(CPoint{static_cast<int>(std::lround(100 * std::cos(a + 1.6))),
                               static_cast<int>(std::lround(100 * std::sin(a + 1.6)))});
    }
    const CMatchShape a = MatchShapeOf(circle), b = MatchShapeOf(later);
    EXPECT_TRUE(a.closed);
    EXPECT_GT(MatchDistance(a, b), 0.3);
    EXPECT_LT(LoopDistance(a, b), 0.03);

    const CMatchShape hook = MatchShapeOf(CPointArray{{0, 0}, {0, 100}, {50, 100}});
    const CMatchShape back = MatchShapeOf(CPointArray{{50, 100}, {0, 100}, {0, 0}});
    EXPECT_FALSE(hook.closed);
    EXPECT_EQ(LoopDistance(hook, back), MatchDistance(hook, back));

    // The comparison's AVX2 variant (where the processor has it) gives the SSE2 one's bits.
    const CMatchShape shapes[] = {a, b, hook, back, MatchShapeOf(Drawn(10, 7)), MatchShapeOf(Drawn(21, 9))};
    const auto distances = [&] {
        std::vector<double> all;
        for (const CMatchShape& from : shapes) {
            for (const CMatchShape& to : shapes)
                all.push_back(LoopDistance(from, to, 0.7));
        }
        return all;
    };
    const std::vector<double> first = distances();
    SetAvx2Lanes(false);
    const std::vector<double> plain = distances();
    SetAvx2Lanes(true);
    EXPECT_EQ(first, plain);
}

// The confidence of a set of the user's own falls with the distance to the winner's own shapes:
// a stroke like a taught one passes the default refusal, a shape of no gesture of the set does
// not, however the network names it; the default set keeps its network's output.
TEST(GestureSetTraining, TheConfidenceRefusesAShapeOfNoGesture)
{
    const CPointArray hook{{0, 0}, {0, 100}, {50, 100}};
    const CPointArray zigzag{{0, 0}, {40, 40}, {80, 0}, {120, 40}};
    CFloatArray features(kFeatureCount, 0.5f), scores;
    CGestureNetwork blank(SetOf({"hook", "zig"}));
    blank.Perceptron().SetActivation(Sigmoid);
    blank.SetTaughtExamples(
        {CExample(0, hook), CExample(0, CPointArray{{0, 0}, {3, 104}, {52, 98}}), CExample(1, zigzag)});
    EXPECT_GT(blank.Spread(0), 0.0);
    EXPECT_EQ(blank.Spread(1), 0.0) << "a single shape has no spread";
    struct CCase {
        const char* what;
        CPointArray stroke;
        int winner;
        bool passes;
    };
    const CCase cases[] = {
        {"the hook, larger", {{10, 10}, {12, 310}, {160, 305}}, 0, true},
        {"the zigzag, a little uneven", {{0, 0}, {42, 38}, {80, 3}, {118, 40}}, 1, true},
        {"a spiral", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 20}, {80, 20}, {80, 80}, {20, 80}}, -1, false},
        {"a vertical line", {{0, 0}, {0, 100}}, -1, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGestureNetwork::CEvidence evidence;
        blank.Recognize(c.stroke, features, scores, &evidence);
        EXPECT_EQ(evidence.winner, WinningClass(scores));
        if (c.winner >= 0) {
            EXPECT_EQ(evidence.winner, c.winner);
        }
        const double confidence = blank.Confidence(evidence);
        EXPECT_GE(confidence, 0.0);
        EXPECT_LE(confidence, 1.0);
        EXPECT_EQ(confidence >= kDefaultRefusal, c.passes) << confidence;
    }

    CGestureNetwork defaults;
    TrainFirstRun(defaults);
    CGestureNetwork::CEvidence evidence;
    defaults.Recognize(hook, features, scores, &evidence);
    EXPECT_EQ(evidence.winner, WinningClass(scores));
    EXPECT_EQ(defaults.Confidence(evidence), scores[static_cast<std::size_t>(evidence.winner)]);
    EXPECT_EQ(defaults.DefaultMinScore(), 0.0f) << "the default set names every stroke";
}

// A set of built-ins nobody taught (a subset of the 29) is a set of one's own too: its confidence
// comes from the templates' paths, so a stroke like no template of the set stays unnamed by
// default, while a template drawn at any size is named, and --min-score 0 names everything.
TEST(GestureSetTraining, AnUntaughtSetOfBuiltInsRefusesAShapeOfNoGesture)
{
    CGestureNetwork net(SetOf({"circle", "triangle", "up", "right"}));
    TrainFirstRun(net);
    ASSERT_TRUE(net.HasSecondOpinion());
    EXPECT_EQ(net.DefaultMinScore(), static_cast<float>(kDefaultRefusal));
    struct CCase {
        const char* what;
        CPointArray stroke;
        std::string name; // by default; "?" unnamed
    };
    const CCase cases[] = {
        {"the circle's template", Drawn(24, 30), "circle"},
        {"the triangle's template, small", Drawn(21, 10), "triangle"},
        {"the up stroke's template", Drawn(0, 50), "up"},
        {"a W", {{0, 0}, {30, 100}, {60, 0}, {90, 100}, {120, 0}}, "?"},
        {"a spiral", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 20}, {80, 20}, {80, 80}, {20, 80}}, "?"},
    };
    CStrokeRecogniser recogniser;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CRecognition recognition = recogniser.Recognise(net, c.stroke, kNetworkMinScore);
        ASSERT_TRUE(recognition.stroke);
        EXPECT_EQ(recognition.Name(net), c.name) << recognition.score;
        EXPECT_TRUE(recogniser.Recognise(net, c.stroke, 0.0f).named);
    }
}

// The teaching menu's guesses with a second opinion: the outputs of highest confidence, in the
// order of the confidence they are shown with, which for the winner is the recognition's own.
TEST(GestureSetTraining, TheGuessesAreOrderedByTheirConfidence)
{
    CGestureNetwork net(SetOf({"circle", "triangle", "up", "right", "down", "left", "zigzag", "down arrow"}));
    TrainFirstRun(net);
    ASSERT_TRUE(net.HasSecondOpinion());
    CStrokeRecogniser recogniser;
    for (int c = 0; c < kClassCount; ++c) {
        SCOPED_TRACE(GestureNames[c]);
        const CPointArray stroke = Drawn(c, 40);
        const CRecognition recognition = recogniser.Recognise(net, stroke, 0.0f);
        const std::vector<CStrokeRecogniser::CGuess> guesses = recogniser.Guesses(net, stroke, 5);
        ASSERT_EQ(guesses.size(), 5u);
        std::vector<float> confidence(net.OutputCount());
        for (std::size_t o = 0; o < confidence.size(); ++o)
            confidence[o] = o == static_cast<std::size_t>(recognition.winner)
                                ? recognition.score
                                : static_cast<float>(net.ConfidenceOf(o, stroke, recogniser.Scores()[o]));
        std::vector<bool> listed(net.OutputCount(), false);
        for (std::size_t i = 0; i < guesses.size(); ++i) {
            const auto output = static_cast<std::size_t>(guesses[i].output);
            listed[output] = true;
            EXPECT_EQ(guesses[i].confidence, confidence[output]) << "the figure shown is the confidence";
            if (i > 0) {
                EXPECT_LE(guesses[i].confidence, guesses[i - 1].confidence) << "at " << i;
            }
        }
        for (std::size_t o = 0; o < listed.size(); ++o) {
            if (!listed[o]) {
                EXPECT_LE(confidence[o], guesses.back().confidence) << net.GestureName(o) << " left out";
            }
        }
    }
}

class NetworkFile : public ::testing::Test {
protected:
    // A trained network of a new set, with taught examples kept.
    static CGestureNetwork Trained()
    {
        CGestureNetwork net(SetOf({"circle", "étoile", "up"}));
        net.SetTaughtStrokes({Taught(1, kStar, -8), Taught(1, kStar, 8)});
        net.SetTaughtExamples(
            {CExample(1, {{0, 0}, {10, -30}, {20, 0}}), CExample(1, {{-5, 7}, {2147483647, -2147483647 - 1}})});
        TrainFirstRun(net);
        return net;
    }

    test::CTempWorkingDirectory m_dir{"tarlo-network-file"};
};

TEST_F(NetworkFile, ASelfDescribingFileKeepsTheSetTheWeightsAndTheStrokes)
{
    const CGestureNetwork saved = Trained();
    std::string error;
    ASSERT_TRUE(saved.SaveNetwork("net.dat", &error)) << error;
    const std::string bytes = Read("net.dat");
    EXPECT_EQ(bytes.substr(0, 8), "TARLONET");

    CGestureNetwork loaded; // the default network becomes the file's
    ENetworkFormat format = ENetworkFormat::Headerless;
    ASSERT_TRUE(loaded.LoadNetwork("net.dat", &error, nullptr, &format)) << error;
    EXPECT_EQ(format, ENetworkFormat::SelfDescribing);
    EXPECT_EQ(loaded.GestureSet(), saved.GestureSet());
    EXPECT_EQ(loaded.Perceptron().LayerSizes(), saved.Perceptron().LayerSizes());
    ASSERT_EQ(loaded.Perceptron().Weights().size(), saved.Perceptron().Weights().size());
    for (std::size_t i = 0; i < saved.Perceptron().Weights().size(); ++i)
        ASSERT_TRUE(test::SameBits(loaded.Perceptron().Weights()[i], saved.Perceptron().Weights()[i]))
            << "weight " << i;
    ASSERT_EQ(loaded.TaughtExamples().size(), 2u);
    EXPECT_EQ(loaded.TaughtExamples()[1].points, (CPointArray{{-5, 7}, {2147483647, -2147483647 - 1}}));
    EXPECT_EQ(Winner(loaded, kStar), 1);
    ASSERT_TRUE(loaded.SaveNetwork("again.dat", &error)) << error;
    EXPECT_EQ(Read("again.dat"), bytes) << "saved again, the same bytes";

    // A headerless file turns it back into the default set's network.
    CGestureNetwork untaught;
    ASSERT_TRUE(untaught.Perceptron().Save("test.dat"));
    ASSERT_TRUE(loaded.LoadNetwork("test.dat", &error, nullptr, &format)) << error;
    EXPECT_EQ(format, ENetworkFormat::Headerless);
    EXPECT_TRUE(loaded.GestureSet().IsDefault());
    EXPECT_EQ(loaded.Perceptron().LayerSizes(), (CCountArray{32, 32, 29}));
}

// Every damage is refused with its reason, and the network that was there stays as it was.
TEST_F(NetworkFile, ADamagedCutOrForeignFileIsRefusedAndTheNetworkKept)
{
    const CGestureNetwork trained = Trained();
    ASSERT_TRUE(trained.SaveNetwork("net.dat"));
    const std::string good = Read("net.dat");
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    std::string version = good;
    version[8] = 3;
    std::string badName = good;
    badName.replace(good.find("up"), 2, "u/");
    // The stroke count follows the names, "up" the last of them; the file holds 2 strokes.
    const auto declaring = [&](std::uint32_t count) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[good.find("up") + 2 + static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
        return bytes;
    };
    const std::string size = std::to_string(good.size());
    using EKind = CNetworkFileFailure::EKind;
    const struct {
        const char* why;
        std::string bytes;
        EKind kind;
        std::string message;
    } rows[] = {
        {"a byte changed", flipped, EKind::Damaged, "its checksum does not match its contents: the file is damaged"},
        {"cut short", good.substr(0, good.size() - 1), EKind::Truncated,
         std::to_string(good.size() - 1) + " bytes, expected " + size + ": the file is cut short"},
        {"cut in its names", good.substr(0, 30), EKind::Truncated, "30 bytes: the file is cut short"},
        {"a byte more", good + "x", EKind::TooLong,
         std::to_string(good.size() + 1) + " bytes, expected " + size + ": bytes follow its end"},
        {"a later version", version, EKind::Version, "version 3, this program reads versions 1 and 2"},
        {"a name no gesture may have", badName, EKind::BadNames,
         "output 3: 'u/': a gesture name holds only letters, digits, spaces, '-', '_' and '.'"},
        {"magic alone", "TARLONET", EKind::Truncated, "8 bytes: the file is cut short"},
        {"a stroke count of 2^32 - 1", declaring(0xFFFFFFFFu), EKind::TooManyStrokes,
         "it declares 4294967295 taught strokes, more than the 10000 a file may hold"},
        {"3 strokes declared, 2 held", declaring(3), EKind::StrokesCut,
         "it declares 3 taught strokes, and the file ends inside taught stroke 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        Write("bad.dat", row.bytes);
        CGestureNetwork net = trained;
        std::string error;
        CNetworkFileFailure failure;
        EXPECT_FALSE(net.LoadNetwork("bad.dat", &error, &failure));
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(error, "cannot load weights from bad.dat: " + row.message);
        EXPECT_EQ(net.GestureSet(), trained.GestureSet());
        EXPECT_EQ(net.Perceptron().Weights(), trained.Perceptron().Weights());
    }
    // Without the magic a file is the headerless form, refused as it always was.
    Write("short.dat", "PK\x03\x04 a zip file");
    CGestureNetwork net = trained;
    std::string error;
    EXPECT_FALSE(net.LoadNetwork("short.dat", &error));
    EXPECT_EQ(error, "cannot load weights from short.dat: 15 bytes, expected 8052");
    EXPECT_EQ(net.GestureSet(), trained.GestureSet());
}

// A file that cannot be opened names the call that failed with its errno, as every other file
// Tarlo reads does; a directory is no regular file.
TEST_F(NetworkFile, AFileThatCannotBeOpenedNamesTheFailingCall)
{
    CGestureNetwork net;
    CNetworkFileFailure failure;
    std::string error;
    EXPECT_FALSE(net.LoadNetwork("missing.dat", &error, &failure));
    EXPECT_EQ(failure.file.kind, CFileFailure::EKind::System);
    EXPECT_STREQ(failure.file.call, "open");
    EXPECT_EQ(failure.file.systemError, ENOENT);
    EXPECT_EQ(error, "cannot load weights from missing.dat: No such file or directory");
    ASSERT_EQ(::mkdir("folder.dat", 0700), 0);
    EXPECT_FALSE(net.LoadNetwork("folder.dat", &error, &failure));
    EXPECT_EQ(failure.file.kind, CFileFailure::EKind::NotRegularFile);
    EXPECT_TRUE(failure.file.directory);
    EXPECT_EQ(error, "cannot load weights from folder.dat: a directory, not a regular file");
}

} // namespace
} // namespace tarlo
