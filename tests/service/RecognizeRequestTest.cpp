/*
 * Checks how a recognition request that arrives as bus text is matched, parsed and answered. The
 * expression built from the agent's prefix picks out the text after "Recognize"; the parser turns
 * that text into an ID, points and stroke breaks, or a reason for refusal; the answerer runs the
 * network on the points and formats one line of reply. The parser and expression tests are tables
 * of literal text, while the answerer tests share one network, trained and loaded once before
 * them. Because an answerer is kept between requests, the last test compares its replies with
 * those of a new one.
 */
#include "service/RecognizeRequest.h"

#include "bus/IvyBinding.h"
#include "gesture/GestureConstants.h"
#include "gesture/GestureSet.h"
#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"
#include "tests/support/PosixRegex.h"
#include "tests/support/TemplateStrokes.h"
#include "tests/support/TrainedWeights.h"
#include "training/GestureNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo {
namespace {

using namespace std::string_literals;

// n points "i,-i", each after a space.
std::string Points(int n)
{
    // Points(3) gives " 0,0 1,-1 2,-2". The leading space lets the result follow an ID or a bar
    // directly.
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += ' ';
        text += std::to_string(i);
        text += ',';
        text += std::to_string(-i);
    }
    return text;
}

// The count is that of all strokes together. A refused request must come back with no points, even
// when good ones were read before the fault.
struct RequestCase {
    std::string rest;   // what follows "Tarlo Recognize"
    std::string id;     // the ID the answer carries
    std::size_t points; // 0 for a refused request
    const char* error;  // null for a good one
    const char* why;
};

TEST(RecognizeRequest, GoodAndBadRequestsAndTheirReasons)
{
    // 64 characters is the longest ID accepted; the table adds one more "z" to this one to have it
    // refused.
    const std::string longest(64, 'z');
    // The ID is judged first: a bad or absent one is answered as "-", while a fault in the points
    // keeps the sender's ID. In " 0,0 1,1 2,2" the first word is taken as the ID and fails on its
    // comma. The literals holding \x03 and \0 are split before "3,4", as the escape would
    // otherwise take in the digit 3; the s suffix keeps the text after the NUL, where a plain
    // literal would end.
    const RequestCase cases[] = {
        {" s1 0,0 0,100", "s1", 2, nullptr, "the smallest stroke"},
        {"\tA.b:c-d_9 \t0,0\t 0,100  ", "A.b:c-d_9", 2, nullptr,
         "tabs and runs of blanks separate; every ID character"},
        {" " + longest + " 0,0 1,1", longest, 2, nullptr, "an ID of 64 characters"},
        {" m 2147483647,-2147483648 -0,0", "m", 2, nullptr, "the ends of the 32-bit range"},
        {" big" + Points(1000), "big", 1000, nullptr, "as many points as the stroke store holds"},
        {"", "-", 0, "no ID", "nothing after Recognize"},
        {"   \t", "-", 0, "no ID", "blanks only"},
        {" " + longest + "z 0,0 1,1", "-", 0, "bad ID", "65 characters"},
        {" a/b 0,0 1,1", "-", 0, "bad ID", "a character outside the ID set"},
        {" - 0,0 1,1", "-", 0, "bad ID", "the refusals' own ID"},
        {" caf\xc3\xa9 0,0 1,1", "-", 0, "bad ID", "a letter outside ASCII"},
        {" 0,0 1,1 2,2", "-", 0, "bad ID", "points but no ID: the comma is no ID character"},
        {" a", "a", 0, "fewer than 2 points", "no point"},
        {" a 5,5", "a", 0, "fewer than 2 points", "one point"},
        {" a" + Points(1001), "a", 0, "more than 1000 points", "one beyond the store"},
        {" a" + Points(1000) + " junk", "a", 0, "more than 1000 points", "refused at the bound, before reading on"},
        {" a 0,0 2147483648,0", "a", 0, "coordinate out of the 32-bit range", "2^31"},
        {" a 0,0 0,-2147483649", "a", 0, "coordinate out of the 32-bit range", "below -2^31"},
        {" a 0,0 1," + std::string(100000, '9'), "a", 0, "coordinate out of the 32-bit range", "a very long number"},
        {" a 0,0 1,x", "a", 0, "malformed point", "a letter"},
        {" a 0,0 1", "a", 0, "malformed point", "no comma"},
        {" a 0,0 1,2,3", "a", 0, "malformed point", "two commas"},
        {" a 0,0 ,2", "a", 0, "malformed point", "no x"},
        {" a 0,0 1,", "a", 0, "malformed point", "no y"},
        {" a 0,0 +1,2", "a", 0, "malformed point", "a plus sign"},
        {" a 0,0 -,2", "a", 0, "malformed point", "a lone minus"},
        {" a 0,0 1,2\r", "a", 0, "malformed point", "a CR: bus messages carry no line end"},
        {" a 0,0 1,2\x03"
         "3,4",
         "a", 0, "malformed point", "an ETX, where a message argument ends"},
        {" a 0,0 1,2\0"s
         "3,4",
         "a", 0, "malformed point", "a NUL byte"},
        {" x 0,0 9,9 | 9,0 0,9", "x", 4, nullptr, "two strokes"},
        {" x 0,0|9,9\t|\t5,5", "x", 3, nullptr, "strokes of one point, any blanks around the bars"},
        {" x" + Points(600) + " |" + Points(400), "x", 1000, nullptr, "1000 points in all"},
        {" x" + Points(600) + " |" + Points(401), "x", 0, "more than 1000 points", "the bound holds for the gesture"},
        {" x 0,0" +
             [] {
                 std::string more;
                 // Fifteen strokes after the "0,0" already there make 16, the most a gesture may
                 // have.
                 for (int i = 1; i < 16; ++i)
                     more += " | " + std::to_string(i) + ",0";
                 return more;
             }(),
         "x", 16, nullptr, "16 strokes"},
        {" x 0,0" +
             [] {
                 std::string more;
                 // Sixteen more strokes make 17, one too many, though the points are far below
                 // their own bound.
                 for (int i = 1; i < 17; ++i)
                     more += " | " + std::to_string(i) + ",0";
                 return more;
             }(),
         "x", 0, "more than 16 strokes", "17 strokes"},
        {" x 0,0 1,1 |", "x", 0, "empty stroke", "a bar at the end"},
        {" x | 0,0 1,1", "x", 0, "empty stroke", "a bar first"},
        {" x 0,0 || 1,1", "x", 0, "empty stroke", "two bars"},
        {" x 0,0 | 1,x", "x", 0, "malformed point", "a bad point in the second stroke"},
        {" x 0,0 | 1,1\r", "x", 0, "malformed point", "a CR in the second stroke"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.why);
        const CRecognizeRequest request = ParseRecognizeRequest(c.rest);
        EXPECT_EQ(request.id, c.id);
        EXPECT_EQ(request.points.size(), c.points);
        // The reason is streamed only when the check fails, and then it is not null.
        if (c.error == nullptr)
            EXPECT_EQ(request.error, nullptr) << request.error;
        else
            EXPECT_STREQ(request.error, c.error);
    }
}

TEST(RecognizeRequest, PointsKeepTheirOrderAndValues)
{
    // The first point comes again at the end, so a parser that dropped repeated points would fail
    // here.
    const CRecognizeRequest request = ParseRecognizeRequest(" id 3,-4 -2147483648,7 3,-4");
    ASSERT_EQ(request.error, nullptr);
    EXPECT_EQ(request.points, (CPointArray{{3, -4}, {INT32_MIN, 7}, {3, -4}}));
    EXPECT_TRUE(request.breaks.empty());
    const CRecognizeRequest gesture = ParseRecognizeRequest(" id 3,-4 5,6 | 7,8 | 9,9 1,1");
    ASSERT_EQ(gesture.error, nullptr);
    EXPECT_EQ(gesture.points, (CPointArray{{3, -4}, {5, 6}, {7, 8}, {9, 9}, {1, 1}}));
    // A break is the index of the first point of each stroke after the first. Strokes of 2, 1 and
    // 2 points start at 0, 2 and 3, which leaves {2, 3}; a single stroke has no breaks.
    EXPECT_EQ(gesture.breaks, (CStrokeBreaks{2, 3}));
}

TEST(RecognizeRequest, TheExpressionMatchesRequestsOnlyAsAPeerMatchesIt)
{
    struct Case {
        std::string prefix, message;
        const char* rest; // the group's text; null: no match
    };
    // An empty rest is a match whose group is empty, unlike null. What follows "Recognize" must be
    // nothing or a blank, which keeps "Recognized" and "Recognizer" out. The prefixes with regex
    // characters must match as plain text: unescaped, "a.b(c" would not even compile, for its open
    // parenthesis.
    const Case cases[] = {
        {"Tarlo", "Tarlo Recognize a 1,2 3,4", " a 1,2 3,4"},
        {"Tarlo", "Tarlo Recognize", ""},
        {"Tarlo", "Tarlo Recognize ", " "},
        {"Tarlo", "Tarlo Recognized a score=0.500 name=up", nullptr}, // another agent's answer
        {"Tarlo", "Tarlo Recognizer a 1,2", nullptr},
        {"Tarlo", "xTarlo Recognize a 1,2", nullptr},
        {"Tarlo", "Pen Recognize a 1,2", nullptr},
        {"a.b(c", "a.b(c Recognize q 1,2", " q 1,2"},
        {"a.b(c", "axb(c Recognize q 1,2", nullptr}, // the dot is no wildcard
        {"[x]+$", "[x]+$ Recognize q", " q"},
    };
    // One match data object serves the bindings of all rows, so a match must not depend on what an
    // earlier one left in it.
    ivy::CMatchData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + " / " + c.message);
        const std::string expression = RecognizeExpression(c.prefix);
        // PCRE2 as the C library and our client match; POSIX extended expressions, which the C
        // library may be built with.
        const ivy::CBinding binding(expression);
        ASSERT_TRUE(binding.IsValid()) << binding.ErrorReason();
        std::vector<std::string> groups;
        const bool matched = binding.Match(c.message, data, groups);
        // From here on matched also means that c.rest is not null, which the comparisons with the
        // group's text rely on.
        ASSERT_EQ(matched, c.rest != nullptr);
        if (matched) {
            ASSERT_EQ(groups.size(), 1u); // the group always takes part
            EXPECT_EQ(groups[0], c.rest);
        }
        std::vector<std::string> posixGroups;
        // The second engine must agree on the match as well as on the group, so the expression may
        // use only syntax that both read alike.
        ASSERT_EQ(test::PosixSearch(c.message, expression, &posixGroups), matched);
        if (matched) {
            ASSERT_EQ(posixGroups.size(), 1u);
            EXPECT_EQ(posixGroups[0], c.rest);
        }
    }
}

TEST(RecognizeRequest, ScoresHaveThreeDecimals)
{
    // Scores are rounded, not cut: 0.99951 prints as 1.000, so a printed 1.000 does not prove a
    // score of 1.
    EXPECT_EQ(FormatScore(0.934449f), "0.934");
    EXPECT_EQ(FormatScore(0.99951f), "1.000");
    EXPECT_EQ(FormatScore(0.0f), "0.000");
    EXPECT_EQ(FormatScore(1.0f), "1.000");
}

// The network is static, since the suite's set-up runs once and without a fixture object. The
// answerer is a plain member, so each test starts with a new one.
class RequestAnswererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // The weights go through a file in the working directory: they must be saved before the
        // load below can find them.
        ASSERT_TRUE(test::SaveMenuTrainedWeights("answerer.dat", nullptr, &error)) << error;
        ASSERT_TRUE(s_network.LoadNetwork("answerer.dat", &error)) << error;
    }
    static CGestureNetwork s_network;
    CRequestAnswerer m_answerer;
};
CGestureNetwork RequestAnswererTest::s_network;

TEST_F(RequestAnswererTest, AnswersAreThoseOfTheFeaturesAndForwardPassOfTheStroke)
{
    // The pipeline by hand from its parts, on strokes of every class at once.
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input(kFeatureCount), output;
    for (int c = 0; c < kClassCount; ++c) {
        SCOPED_TRACE(GestureNames[c]);
        CPointArray points = test::TemplateStroke(c, {120, 200});
        // The text is made before the points are handed to the feature extraction, so the request
        // carries the stroke as drawn.
        const std::string rest = " t" + std::to_string(c) + " " + test::StrokeLine(points);
        std::int32_t nPoints = static_cast<std::int32_t>(points.size());
        ASSERT_TRUE(ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input));
        s_network.Perceptron().Forward(input, output);
        const int winner = WinningClass(output);
        // The winner need not be class c: the test compares two routes to the same answer, not how
        // well the network recognizes. The minimum score of 0 keeps the name from turning into
        // "?".
        EXPECT_EQ(m_answerer.Answer("Tarlo", rest, s_network, 0.0f), "Tarlo Recognized t" + std::to_string(c) +
                                                                         " score=" + FormatScore(output[winner]) +
                                                                         " name=" + GestureNames[winner]);
    }
}

TEST_F(RequestAnswererTest, BelowTheMinimumScoreTheNameIsAQuestionMark)
{
    // Class 24 is the circle, as the expected name below shows.
    const std::string rest = " q " + test::StrokeLine(test::TemplateStroke(24, {0, 0}));
    const std::string named = m_answerer.Answer("Pen", rest, s_network, 0.0f);
    // Eleven characters: "score=" is 6 and a score such as "0.934" is 5. The score is taken from
    // the reply because its value depends on the training.
    const std::string score = named.substr(named.find("score="), 11);
    EXPECT_EQ(named, "Pen Recognized q " + score + " name=circle");
    // Only the name is withheld; the same score is still reported.
    EXPECT_EQ(m_answerer.Answer("Pen", rest, s_network, 1.0f), "Pen Recognized q " + score + " name=?");
}

TEST_F(RequestAnswererTest, NamesAreTheLoadedNetworksOwn)
{
    // A set of the user's own whose outputs are all 0, so the first gesture wins; blank (never
    // trained nor loaded), it names nothing.
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"big tick", "étoile"}, set));
    CGestureNetwork network(set);
    // Even a minimum of 0 does not bring out a name while the network is blank.
    EXPECT_EQ(m_answerer.Answer("Tarlo", " n 0,0 0,100", network, 0.0f), "Tarlo Recognized n score=0.000 name=?");
    // Changes the same network in place. Its equal outputs now let the first gesture win, and a
    // score of 0 meets a minimum of 0: only a score below the minimum loses its name.
    test::MakeUniform(network.Perceptron());
    EXPECT_EQ(m_answerer.Answer("Tarlo", " n 0,0 0,100", network, 0.0f),
              "Tarlo Recognized n score=0.000 name=big tick");
}

TEST_F(RequestAnswererTest, AGestureOfSeveralStrokesIsNamedByItsStrokes)
{
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"X", "T"}, set));
    CGestureNetwork network(set); // untrained: the stroke sets alone name a set with multistroke gestures
    // Points 0 to 2 of the X are one diagonal and 3 to 4 the other; the T has its bar at points 0
    // to 1 and its stem at 2 to 3.
    network.SetTaughtExamples({CExample(0, {{0, 0}, {50, 50}, {100, 100}, {100, 0}, {0, 100}}, CStrokeBreaks{3}),
                               CExample(1, {{0, 0}, {100, 0}, {50, 0}, {50, 100}}, CStrokeBreaks{2})});
    // The second diagonal comes first, and the other is drawn backwards and without its middle
    // point. The score is still 1.000, so neither the order nor the direction of the strokes
    // counts.
    EXPECT_EQ(m_answerer.Answer("Tarlo", " x 100,0 0,100 | 100,100 0,0", network, 0.0f),
              "Tarlo Recognized x score=1.000 name=X");
    // Likewise for the T: the stem first and from the bottom up, then the bar.
    EXPECT_EQ(m_answerer.Answer("Tarlo", " t 50,100 50,0 | 0,0 100,0", network, 0.0f),
              "Tarlo Recognized t score=1.000 name=T");
    // A minimum of 1.5 lies above the full score of 1, which a minimum of 1.0 would let through.
    EXPECT_EQ(m_answerer.Answer("Tarlo", " t 50,100 50,0 | 0,0 100,0", network, 1.5f),
              "Tarlo Recognized t score=1.000 name=?");
}

TEST_F(RequestAnswererTest, ABadRequestIsAnsweredWithItsReason)
{
    // A refusal carries error= in place of score= and name=, with "-" where no ID could be read.
    EXPECT_EQ(m_answerer.Answer("Tarlo", "", s_network, 0.0f), "Tarlo Recognized - error=no ID");
    EXPECT_EQ(m_answerer.Answer("Tarlo", " k 1,1", s_network, 0.0f), "Tarlo Recognized k error=fewer than 2 points");
    // A million points get the same short answer as 1001.
    EXPECT_EQ(m_answerer.Answer("Tarlo", " k" + Points(1000000), s_network, 0.0f),
              "Tarlo Recognized k error=more than 1000 points");
}

TEST_F(RequestAnswererTest, ARequestIsAnsweredAloneWhateverCameBefore)
{
    // The answerer keeps its buffers from one request to the next: a long ID, a long stroke or a
    // refusal before must leave nothing behind in the next answer.
    const std::string before[] = {
        " " + std::string(64, 'a') + Points(1000),
        " r 1,1",
        " " + std::string(64, 'b') + " 0,0 x",
        " s " + test::StrokeLine(test::TemplateStroke(3, {500, 500})),
    };
    // A normal stroke, the shortest one, a request with no ID, and two equal points, which make a
    // stroke of no length. With the empty request, an ID kept from the request before would show
    // up in place of "-".
    const std::string requests[] = {
        " q " + test::StrokeLine(test::TemplateStroke(24, {0, 0})),
        " t 0,0 0,100",
        "",
        " u 5,5 5,5",
    };
    for (const std::string& request : requests) {
        // A new answerer gives the reference reply. The shared one goes through all 16 pairs
        // without a reset, so leftovers of earlier pairs would show as well.
        CRequestAnswerer fresh;
        const std::string alone = fresh.Answer("Tarlo", request, s_network, 0.0f);
        for (const std::string& previous : before) {
            // Cut to 80 characters, because one of the earlier requests holds 1000 points.
            SCOPED_TRACE(previous.substr(0, 80) + " then " + request);
            m_answerer.Answer("Tarlo", previous, s_network, 0.0f);
            EXPECT_EQ(m_answerer.Answer("Tarlo", request, s_network, 0.0f), alone);
        }
    }
}

} // namespace
} // namespace tarlo
