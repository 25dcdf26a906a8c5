// When gestures of several strokes end, replayed: each synthetic person (MultiStrokeHands.h)
// teaches 3 drawings of each of 16 symbols, then draws 10 others of each in a shuffled stream,
// stroke by stroke at their own times (pauses between the strokes of a symbol as the person
// makes them; between two symbols a longer one, a median of 1.5 s), each symbol where the last
// one was or beside it. The rule of training/GestureEnd.h cuts the stream into gestures, which
// are named as the programs name them. Reported: the share of symbols cut early (split into
// several gestures), the share joined to the next one, the share named right (whole and with the
// right name), and the delay from a symbol's last release to its announcement (median, 90th
// percentile), for the multistroke symbols and the one-stroke ones.
//
//   eval_gesture_end [--persons N] [--first SEED] [--harder]
//                    [--rule TIMEOUT,FARSHARE,COMPLETE,CONTINUE]...
//
// Persons from seed 1 are the reported ones; the rule's defaults were chosen on others (--first 1001).
#include "bench/teaching/MultiStrokeHands.h"

#include "training/GestureEnd.h"
#include "training/StrokeRecognition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tarlo::eval {
namespace {

constexpr int kTaught = 3;

// One stroke of the stream: its points where they are drawn, its times, and whose it is.
struct CStreamStroke {
    CPointArray points;
    double press = 0, release = 0;
    int symbolDrawing = 0; // the index of its drawing in the stream
};

struct CTally {
    long gestures = 0, cut = 0, joined = 0, right = 0;
    std::vector<double> delays;
    void Add(const CTally& t)
    {
        gestures += t.gestures, cut += t.cut, joined += t.joined, right += t.right;
        delays.insert(delays.end(), t.delays.begin(), t.delays.end());
    }
};

double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// One person's stream, cut by rule; tallies for multistroke symbols [1] and one-stroke ones [0].
void Replay(unsigned seed, bool harder, bool noWait, const CGestureEndRule& rule, CTally tallies[2])
{
    CSymbolHand hand(seed);
    std::vector<std::string> names;
    for (int s = 0; s < kSymbolCount; ++s)
        names.emplace_back(SymbolName(harder, s));
    CGestureSet set;
    CGestureSet::FromNames(names, set);
    CGestureNetwork network(set); // a set with multistroke gestures is named by its stroke sets
    std::vector<CExample> examples;
    std::vector<std::pair<int, CDrawing>> tests;
    for (int i = 0; i < kTaught + 10; ++i) {
        for (int s = 0; s < kSymbolCount; ++s) {
            CDrawing drawing = hand.Draw(harder, s);
            if (i < kTaught)
                examples.emplace_back(s, drawing.points, drawing.breaks);
            else
                tests.emplace_back(s, std::move(drawing));
        }
    }
    network.SetTaughtExamples(std::move(examples));
    std::mt19937 random(seed * 31u + 5u);
    std::shuffle(tests.begin(), tests.end(), random);

    // The stream, symbol by symbol: each after a pause of the person's (a median of a second),
    // and, unless noWait, not before the last one's name has shown (a quarter of a second after
    // it); here or beside the last one.
    std::vector<int> pieces(tests.size(), 0); // gestures holding a part of each symbol
    std::vector<bool> joined(tests.size(), false), right(tests.size(), false), multistroke(tests.size());
    std::vector<double> delay(tests.size(), -1), lastRelease(tests.size());
    std::vector<std::size_t> strokesOf(tests.size());
    CExample gesture;
    std::vector<int> owners; // the symbol of each stroke of the gesture in progress
    double deadline = 0, announced = 0;
    CStrokeRecogniser recogniser;
    const auto finish = [&](double at) {
        if (owners.empty())
            return;
        announced = at;
        const CRecognition named = recogniser.RecogniseGesture(network, gesture.Strokes(), 0.0f);
        std::vector<int> distinct = owners;
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (const int d : distinct) {
            ++pieces[static_cast<std::size_t>(d)];
            if (distinct.size() > 1)
                joined[static_cast<std::size_t>(d)] = true;
        }
        const auto d = static_cast<std::size_t>(owners.front());
        if (distinct.size() == 1 && owners.size() == strokesOf[d]) {
            right[d] = named.winner == tests[d].first;
            delay[d] = at - lastRelease[d];
        }
        gesture = CExample{};
        owners.clear();
    };
    double now = 0, offsetX = 0, offsetY = 0;
    for (std::size_t d = 0; d < tests.size(); ++d) {
        const CDrawing& drawing = tests[d].second;
        const CStrokesView view = drawing.View();
        strokesOf[d] = view.Count();
        multistroke[d] = view.Count() > 1;
        if (d > 0) {
            now += 1000.0 * std::exp(std::normal_distribution<double>(0, 0.5)(random));
            if (!noWait)
                now = std::max(now, (owners.empty() ? announced : deadline) + 250.0);
            std::int32_t left = drawing.points[0].x, rightmost = left, top = drawing.points[0].y, bottom = top;
            for (const CPoint& p : drawing.points)
                left = std::min(left, p.x), rightmost = std::max(rightmost, p.x), top = std::min(top, p.y),
                bottom = std::max(bottom, p.y);
            if (std::uniform_real_distribution<double>(0, 1)(random) < 0.5)
                (std::uniform_real_distribution<double>(0, 1)(random) < 0.5 ? offsetX : offsetY) +=
                    1.4 * std::max(rightmost - left, bottom - top);
        }
        for (std::size_t s = 0; s < view.Count(); ++s) {
            CPointArray points;
            for (const CPoint& p : view.Stroke(s))
                points.push_back(
                    CPoint{p.x + static_cast<std::int32_t>(offsetX), p.y + static_cast<std::int32_t>(offsetY)});
            const double press = now + drawing.press[s], release = now + drawing.release[s];
            if (!owners.empty() && press >= deadline)
                finish(deadline);
            if (!owners.empty() && IsFarPress(network, gesture.Strokes(), points.front(), rule))
                finish(press);
            if (!gesture.points.empty())
                gesture.breaks.push_back(static_cast<std::uint32_t>(gesture.points.size()));
            gesture.points.insert(gesture.points.end(), points.begin(), points.end());
            owners.push_back(static_cast<int>(d));
            lastRelease[d] = release;
            if (EndsAtRelease(network, gesture.Strokes(), rule))
                finish(release);
            else
                deadline = release + static_cast<double>(rule.timeoutMs);
        }
        now += drawing.release.back();
    }
    finish(deadline);

    for (std::size_t d = 0; d < tests.size(); ++d) {
        CTally& t = tallies[multistroke[d] ? 1 : 0];
        ++t.gestures;
        t.cut += pieces[d] > 1;
        t.joined += joined[d];
        t.right += right[d] && !joined[d] && pieces[d] == 1;
        if (delay[d] >= 0)
            t.delays.push_back(delay[d]);
    }
}

} // namespace
} // namespace tarlo::eval

int main(int argc, char** argv)
{
    using namespace tarlo;
    using namespace tarlo::eval;
    int persons = 20;
    unsigned first = 1;
    bool harder = false, noWait = false;
    std::vector<CGestureEndRule> rules;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--persons") && more)
            persons = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--first") && more)
            first = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--harder"))
            harder = true;
        else if (!std::strcmp(argv[i], "--no-wait"))
            noWait = true;
        else if (!std::strcmp(argv[i], "--rule") && more) {
            CGestureEndRule rule;
            long long timeout = 0;
            if (std::sscanf(argv[++i], "%lld,%lf,%lf,%lf", &timeout, &rule.farShare, &rule.completeBound,
                            &rule.continueBound) != 4) {
                std::fprintf(stderr, "--rule TIMEOUT,FARSHARE,COMPLETE,CONTINUE\n");
                return 2;
            }
            rule.timeoutMs = timeout;
            rules.push_back(rule);
        } else {
            std::fprintf(stderr, "usage: eval_gesture_end [--persons N] [--first SEED] [--harder] [--no-wait] "
                                 "[--rule TIMEOUT,FARSHARE,COMPLETE,CONTINUE]...\n");
            return 2;
        }
    }
    if (rules.empty())
        rules.push_back(CGestureEndRule{});
    std::printf("%d persons from seed %u, %s symbols\n", persons, first, harder ? "harder" : "common");
    std::printf("| rule (timeout, far, complete, continue) | symbols | cut early | joined | named right | "
                "delay median | delay p90 |\n|---|---|---|---|---|---|---|\n");
    for (const CGestureEndRule& rule : rules) {
        CTally tallies[2];
        for (int p = 0; p < persons; ++p)
            Replay(first + static_cast<unsigned>(p), harder, noWait, rule, tallies);
        for (int kind = 1; kind >= 0; --kind) {
            const CTally& t = tallies[kind];
            const double n = static_cast<double>(std::max(1L, t.gestures));
            std::printf("| %lld, %.2g, %.2g, %.2g | %s | %.2f %% | %.2f %% | %.2f %% | %.0f ms | %.0f ms |\n",
                        static_cast<long long>(rule.timeoutMs), rule.farShare, rule.completeBound, rule.continueBound,
                        kind ? "multistroke" : "one-stroke", 100.0 * t.cut / n, 100.0 * t.joined / n,
                        100.0 * t.right / n, Quantile(t.delays, 0.5), Quantile(t.delays, 0.9));
        }
    }
    return 0;
}
