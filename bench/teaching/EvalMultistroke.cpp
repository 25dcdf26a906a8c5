// How well gestures of several strokes are named, on synthetic persons (MultiStrokeHands.h):
// each person draws the 16 symbols of a set, k of their drawings per symbol are taught, and their
// 10 other drawings per symbol are named by the nearest taught example. Four ways of comparing:
//   strokes        the product's: the stroke sets (StrokeSetMatcher.h), each gesture's strokes
//                  matched in either direction unless the gesture is one stroke whose reversal
//                  is another gesture;
//   strokes, any   every gesture's strokes in either direction;
//   strokes, as drawn  every stroke only in the direction it was drawn;
//   joined         the strokes joined in drawing order into one, compared as the second opinion
//                  compares one-stroke shapes (StrokeMatcher.h).
//
//   eval_multistroke [--persons N] [--tests T] [--first SEED] [--costs PLACE,SIZE,UNMATCHED]...
//   eval_multistroke --refusal [--confidence PERSPREAD,FLOOR,SINGLE]... [--threshold T]
//                  per person, 8 of the 16 symbols form the set (k taught each): the set's other
//                  drawings are to be named right with a confidence of at least T (the default
//                  refusal, 0.5), the other 8 symbols' drawings refused (below it); then all 16
//                  form the set, where a refused drawing counts as wrong
//   eval_multistroke --write DIR common|harder K [--first SEED]   one person's set as files
//
// Persons from seed 1 are the reported ones; the costs were chosen on others (--first 1001).
#include "bench/teaching/MultiStrokeHands.h"

#include "training/ExamplesFile.h"
#include "training/StrokeMatcher.h"
#include "training/StrokeRecognition.h"
#include "training/StrokeSetMatcher.h"

#include "training/GestureNetwork.h"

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

enum EWay { kStrokes, kAnyDirection, kAsDrawn, kJoined, kWayCount };
const char* const kWayNames[kWayCount] = {"strokes", "strokes, any", "strokes, as drawn", "joined"};

struct CPerson {
    std::vector<CDrawing> taught[kSymbolCount];
    std::vector<CDrawing> tests[kSymbolCount];
};

CPerson DrawPerson(unsigned seed, bool harder, int tests)
{
    CSymbolHand hand(seed);
    CPerson person;
    for (int i = 0; i < kMaxTaught + tests; ++i) {
        for (int symbol = 0; symbol < kSymbolCount; ++symbol)
            (i < kMaxTaught ? person.taught : person.tests)[symbol].push_back(hand.Draw(harder, symbol));
    }
    return person;
}

struct CScore {
    long right = 0, total = 0;
    double worst = 1.0;
    long confusions[kSymbolCount][kSymbolCount] = {};
};

// One person, k taught, one way: right names out of all.
void Evaluate(const CPerson& person, int k, EWay way, const CStrokeSetCosts& costs, CScore& score)
{
    long right = 0, total = 0;
    if (way == kJoined) {
        std::vector<std::pair<int, CMatchShape>> shapes;
        for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
            for (int i = 0; i < k; ++i)
                shapes.emplace_back(symbol, MatchShapeOf(person.taught[symbol][i].points));
        }
        for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
            for (const CDrawing& drawing : person.tests[symbol]) {
                const CMatchShape shape = MatchShapeOf(drawing.points);
                double best = 1e300;
                int named = -1;
                for (const auto& [s, taught] : shapes) {
                    const double d = MatchDistance(shape, taught);
                    if (d < best)
                        best = d, named = s;
                }
                right += named == symbol, ++total;
                ++score.confusions[symbol][named];
            }
        }
    } else {
        CStrokeSetMatcher matcher;
        matcher.SetCosts(costs);
        for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
            for (int i = 0; i < k; ++i)
                matcher.Add(static_cast<std::size_t>(symbol), StrokeSetShapeOf(person.taught[symbol][i].View()));
        }
        matcher.SetEitherDirectionByExamples();
        for (int symbol = 0; way != kStrokes && symbol < kSymbolCount; ++symbol)
            matcher.SetEitherDirection(static_cast<std::size_t>(symbol), way == kAnyDirection);
        std::vector<double> nearest;
        for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
            for (const CDrawing& drawing : person.tests[symbol]) {
                matcher.Nearest(StrokeSetShapeOf(drawing.View()), kSymbolCount, nearest);
                const int named = static_cast<int>(std::min_element(nearest.begin(), nearest.end()) - nearest.begin());
                right += named == symbol, ++total;
                ++score.confusions[symbol][named];
            }
        }
    }
    score.right += right, score.total += total;
    score.worst = std::min(score.worst, double(right) / double(total));
}

// The refusal protocol for one person: setSize of the symbols picked for the set by the person's
// seed, k taught each (all 16: nothing to refuse, and a refused drawing is wrong), named as the
// programs name them (CStrokeRecogniser::RecogniseGesture). named: the set's other drawings named
// right with a confidence of at least threshold; refused: the other symbols' drawings below it.
struct CRefusal {
    long named = 0, inSet = 0, refused = 0, strangers = 0;
    double worstNamed = 1.0, worstRefused = 1.0;
    int oneStrokeOnly = 0; // persons whose set has no multistroke gesture (named by the network)
};

void EvaluateRefusal(const CPerson& person, bool harder, unsigned seed, int setSize, int k,
                     const CStrokeSetConfidence& rule, double threshold, CRefusal& result)
{
    std::vector<int> symbols(kSymbolCount);
    for (int s = 0; s < kSymbolCount; ++s)
        symbols[static_cast<std::size_t>(s)] = s;
    std::mt19937 pick(seed + 104729u);
    std::shuffle(symbols.begin(), symbols.end(), pick);
    symbols.resize(static_cast<std::size_t>(setSize));
    std::vector<int> output(kSymbolCount, -1);
    std::vector<std::string> names;
    std::vector<CExample> examples;
    for (std::size_t o = 0; o < symbols.size(); ++o) {
        output[static_cast<std::size_t>(symbols[o])] = static_cast<int>(o);
        names.emplace_back(SymbolName(harder, symbols[o]));
        for (int i = 0; i < k; ++i) {
            const CDrawing& drawing = person.taught[symbols[o]][i];
            examples.emplace_back(static_cast<int>(o), drawing.points, drawing.breaks);
        }
    }
    // The product's rule, as a network of the set names gestures (its weights play no part there).
    CGestureSet set;
    if (!CGestureSet::FromNames(names, set))
        return;
    CGestureNetwork net(set);
    net.SetStrokeSetConfidence(rule);
    net.SetTaughtExamples(std::move(examples));
    result.oneStrokeOnly += !net.HasMultistrokeGestures();
    CStrokeRecogniser recogniser;
    long named = 0, inSet = 0, refused = 0, strangers = 0;
    for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
        for (const CDrawing& drawing : person.tests[symbol]) {
            const CRecognition r = recogniser.RecogniseGesture(net, drawing.View(), static_cast<float>(threshold));
            if (output[static_cast<std::size_t>(symbol)] >= 0) {
                named += r.named && r.winner == output[static_cast<std::size_t>(symbol)];
                ++inSet;
            } else {
                refused += !r.named;
                ++strangers;
            }
        }
    }
    result.named += named, result.inSet += inSet, result.refused += refused, result.strangers += strangers;
    result.worstNamed = std::min(result.worstNamed, double(named) / double(inSet));
    if (strangers > 0)
        result.worstRefused = std::min(result.worstRefused, double(refused) / double(strangers));
}

// One person's set as the programs take it: DIR/gestures.txt, DIR/examples.txt (k taught per
// symbol) and DIR/tests.txt (the other drawings, one gesture a line, strokes separated by " | ")
// with DIR/names.txt (the name each line should get), for tarlo-cli train --gestures, recognize.
bool WriteSet(const std::string& dir, const CPerson& person, bool harder, int k)
{
    std::string gestures, examples, tests, names;
    for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
        const std::string name = SymbolName(harder, symbol);
        gestures += name + "\n";
        for (int i = 0; i < k; ++i)
            examples += ExampleLine(name, person.taught[symbol][i].View());
        for (const CDrawing& drawing : person.tests[symbol]) {
            const std::string line = ExampleLine(name, drawing.View());
            tests += line.substr(line.find('\t') + 1);
            names += name + "\n";
        }
    }
    const auto write = [&](const char* file, const std::string& text) {
        std::FILE* out = std::fopen((dir + "/" + file).c_str(), "w");
        if (out == nullptr)
            return false;
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        return std::fclose(out) == 0 && written;
    };
    return write("gestures.txt", gestures) && write("examples.txt", examples) && write("tests.txt", tests) &&
           write("names.txt", names);
}

double Percent(const CScore& s) { return s.total > 0 ? 100.0 * double(s.right) / double(s.total) : 0.0; }

} // namespace
} // namespace tarlo::eval

int main(int argc, char** argv)
{
    using namespace tarlo;
    using namespace tarlo::eval;
    int persons = 20, tests = 10;
    unsigned first = 1;
    bool confusions = false;
    const char* writeDir = nullptr;
    int writeK = 1;
    bool writeHarder = false;
    std::vector<CStrokeSetCosts> costs;
    bool refusal = false;
    double threshold = kDefaultRefusal;
    std::vector<CStrokeSetConfidence> rules;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--persons") && more)
            persons = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--tests") && more)
            tests = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--first") && more)
            first = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--write") && i + 3 < argc) {
            writeDir = argv[++i];
            writeHarder = !std::strcmp(argv[++i], "harder");
            writeK = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--refusal"))
            refusal = true;
        else if (!std::strcmp(argv[i], "--threshold") && more)
            threshold = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--confidence") && more) {
            CStrokeSetConfidence c;
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &c.perSpread, &c.floor, &c.single) != 3) {
                std::fprintf(stderr, "--confidence PERSPREAD,FLOOR,SINGLE\n");
                return 2;
            }
            rules.push_back(c);
        } else if (!std::strcmp(argv[i], "--confusions"))
            confusions = true;
        else if (!std::strcmp(argv[i], "--costs") && more) {
            CStrokeSetCosts c;
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &c.place, &c.size, &c.unmatched) != 3) {
                std::fprintf(stderr, "--costs PLACE,SIZE,UNMATCHED\n");
                return 2;
            }
            costs.push_back(c);
        } else {
            std::fprintf(stderr, "usage: eval_multistroke [--persons N] [--tests T] [--first SEED] "
                                 "[--costs PLACE,SIZE,UNMATCHED]... [--confusions] "
                                 "[--refusal [--confidence PERSPREAD,FLOOR,SINGLE]... [--threshold T]] "
                                 "[--write DIR common|harder K]\n");
            return 2;
        }
    }
    if (writeDir != nullptr)
        return WriteSet(writeDir, DrawPerson(first, writeHarder, tests), writeHarder, writeK) ? 0 : 1;
    const bool sweep = !costs.empty();
    if (!sweep)
        costs.push_back(CStrokeSetCosts{});
    const auto started = std::chrono::steady_clock::now();
    std::vector<CPerson> people[2];
    for (int harder = 0; harder < 2; ++harder) {
        for (int p = 0; p < persons; ++p)
            people[harder].push_back(DrawPerson(first + static_cast<unsigned>(p), harder != 0, tests));
    }
    std::printf("%d persons from seed %u, %d tests per symbol\n", persons, first, tests);
    if (refusal) {
        if (rules.empty())
            rules.push_back(CStrokeSetConfidence{});
        for (const CStrokeSetConfidence& rule : rules) {
            std::printf("confidence per spread %.3g, floor %.3g, single %.3g; threshold %.3g\n", rule.perSpread,
                        rule.floor, rule.single, threshold);
            for (int harder = 0; harder < 2; ++harder) {
                for (const int setSize : {kSymbolCount / 2, kSymbolCount}) {
                    for (const int k : {3, 1}) {
                        CRefusal r;
                        for (int p = 0; p < persons; ++p)
                            EvaluateRefusal(people[harder][static_cast<std::size_t>(p)], harder != 0,
                                            first + static_cast<unsigned>(p), setSize, k, rule, threshold, r);
                        std::printf("| %s, %d of 16, k = %d | named right %.2f %% (worst %.1f) |",
                                    harder ? "harder symbols" : "common symbols", setSize, k,
                                    100.0 * double(r.named) / double(r.inSet), 100.0 * r.worstNamed);
                        if (r.oneStrokeOnly > 0)
                            std::printf(" %d sets of one-stroke gestures |", r.oneStrokeOnly);
                        if (r.strangers > 0)
                            std::printf(" others refused %.2f %% (worst %.1f) |",
                                        100.0 * double(r.refused) / double(r.strangers), 100.0 * r.worstRefused);
                        std::printf("\n");
                    }
                }
            }
        }
        return 0;
    }
    for (const CStrokeSetCosts& c : costs) {
        if (sweep)
            std::printf("costs place %.3g, size %.3g, unmatched %.3g\n", c.place, c.size, c.unmatched);
        std::printf("| case | %s |\n|---|",
                    sweep ? "strokes | worst" : "strokes | worst | strokes, any | strokes, as drawn | joined");
        std::printf(sweep ? "---|---|\n" : "---|---|---|---|---|\n");
        for (int harder = 0; harder < 2; ++harder) {
            for (int k : {1, 3}) {
                std::printf("| %s, k = %d |", harder ? "harder symbols" : "common symbols", k);
                for (int way = 0; way < (sweep ? 1 : kWayCount); ++way) {
                    CScore score;
                    for (const CPerson& person : people[harder])
                        Evaluate(person, k, static_cast<EWay>(way), c, score);
                    std::printf(" %.2f %% |", Percent(score));
                    if (way == kStrokes)
                        std::printf(" %.1f %% |", 100.0 * score.worst);
                    if (confusions && way == kStrokes) {
                        for (int a = 0; a < kSymbolCount; ++a) {
                            for (int b = 0; b < kSymbolCount; ++b) {
                                if (a != b && score.confusions[a][b] > 0)
                                    std::printf("\n    %s as %s: %ld", SymbolName(harder, a), SymbolName(harder, b),
                                                score.confusions[a][b]);
                            }
                        }
                        std::printf("\n");
                    }
                }
                std::printf("\n");
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("(%.1f s)\n", seconds);
    return 0;
}
