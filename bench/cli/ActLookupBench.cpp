// tarlo-cli act: finding a gesture's rule among many. 80,659 rules ("g0" ... "g80658") and 20,000
// gestures, half of them with a rule: CActRuleSet's hash map against a walk of the rules in file
// order, the way they were found before, measured in the same run. Goal: the map's time does not
// grow with the number of rules (a few milliseconds in all).
//
// usage: act_lookup_bench
#include "cli/ActRules.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarlo::cli::CActRule;

constexpr int kRules = 80659;
constexpr int kGestures = 20000;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main()
{
    std::vector<CActRule> rules;
    for (int i = 0; i < kRules; ++i)
        rules.push_back(CActRule{std::string("g").append(std::to_string(i)), "true"});
    std::vector<std::string> gestures;
    for (int i = 0; i < kGestures; ++i) // every other one names no rule
        gestures.push_back(
            std::string(i % 2 == 0 ? "g" : "none").append(std::to_string(i % 2 == 0 ? kRules - 1 - i : i)));

    const Clock::time_point walkStart = Clock::now();
    long walked = 0;
    for (const std::string& gesture : gestures) {
        for (const CActRule& rule : rules) {
            if (rule.name == gesture) {
                ++walked;
                break;
            }
        }
    }
    const double walk = Millis(Clock::now() - walkStart);

    const tarlo::cli::CActRuleSet set(rules);
    const Clock::time_point mapStart = Clock::now();
    long found = 0;
    for (const std::string& gesture : gestures)
        found += set.Find(gesture) != nullptr ? 1 : 0;
    const double map = Millis(Clock::now() - mapStart);

    std::printf("act: %d gestures among %d rules (%ld with one): the hash map %.2f ms, a walk of the rules %.0f ms "
                "(%.0f times as long)\n",
                kGestures, kRules, found, map, walk, walk / map);
    return found == walked ? 0 : 1;
}
