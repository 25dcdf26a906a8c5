// The matcher against the one the bus used before (QRegularExpression over a Latin-1 view of
// the bytes) on generated bindings of the real shape, and the literal-prefix index against
// trying every expression: the same matches, the same arguments, byte for byte.
#include "bus/IvyExpressions.h"

#include "GeneratedBindings.h"
#include "QtRegexpOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace tarlo::ivy {
namespace {

using Args = std::vector<std::string>;

// Renders the bytes of a message so a failure stays readable on a terminal: 0x20 to 0x7E pass
// through, the rest become a backslash, x and two hex digits, so a tab reads \x09 and the UTF-8 é
// reads \xc3\xa9. A backslash in the text is not escaped, so the result is for reading, not for
// turning back into bytes.
std::string Printable(const std::string& bytes)
{
    std::string out;
    // The bytes are taken as unsigned: as a negative char, 0xC3 would be widened with its sign and
    // print as ffffffc3, cut off by the small buffer.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// The messages lie in groups of four in the order of the bindings, so those made from binding b
// are at 4b to 4b + 3. The first test relies on this to find a binding's own messages.
struct Corpus {
    std::vector<test::CBindingGenerator::Binding> bindings;
    std::vector<std::string> messages;
};

// Bindings and, for each, messages that match it, that nearly do, and that belong to others.
Corpus MakeCorpus(unsigned seed, int count)
{
    test::CBindingGenerator generator(seed);
    Corpus corpus;
    // Bindings and messages draw from the same random sequence, so the order of the calls is part
    // of what the seed determines: adding a draw anywhere changes everything after it.
    for (int i = 0; i < count; ++i)
        corpus.bindings.push_back(generator.Next());
    for (const auto& binding : corpus.bindings) {
        for (int i = 0; i < 2; ++i) {
            corpus.messages.push_back(generator.Sample(binding));
            corpus.messages.push_back(generator.NearMiss(binding));
        }
    }
    return corpus;
}

TEST(IvyMatcher, AgreesWithTheOldMatcherOnGeneratedBindings)
{
    const Corpus corpus = MakeCorpus(20261222, 600);
    CMatchData data;
    // Picks come from a generator of their own, so the choice of messages does not depend on how
    // many draws the corpus took.
    test::CBindingGenerator picker(7);
    int matched = 0, missed = 0, disagreements = 0;
    for (std::size_t b = 0; b < corpus.bindings.size(); ++b) {
        const std::string& regexp = corpus.bindings[b].regexp;
        const CBinding binding(regexp);
        const test::COracleBinding oracle(regexp);
        ASSERT_TRUE(binding.IsValid()) << regexp << ": " << binding.ErrorReason();
        ASSERT_TRUE(oracle.IsValid()) << regexp;
        // Its own messages (4 from index 4b) and 8 of other bindings.
        std::vector<std::size_t> picks = {4 * b, 4 * b + 1, 4 * b + 2, 4 * b + 3};
        // A draw may repeat or land on one of the binding's own four; that pair is then simply
        // compared and counted again. With 600 bindings and 12 picks each, 7200 comparisons are
        // made.
        for (int i = 0; i < 8; ++i)
            picks.push_back(static_cast<std::size_t>(picker.Pick(0, static_cast<int>(corpus.messages.size()) - 1)));
        for (std::size_t pick : picks) {
            const std::string& message = corpus.messages[pick];
            // Both lists start with the same leftover entry, so if one matcher replaces it on a
            // match and the other keeps it, the arguments differ and the test reports it.
            Args ours{"stale"}, theirs{"stale"};
            const bool ourMatch = binding.Match(message, data, ours);
            const bool theirMatch = oracle.Match(test::OracleText(message), theirs);
            (ourMatch ? matched : missed) += 1;
            // Arguments count only when both matched; what a failed match leaves in the lists is
            // not compared.
            if (ourMatch == theirMatch && (!ourMatch || ours == theirs))
                continue;
            // The first ten disagreements are described and the others just counted, so a broad
            // failure does not flood the log but still fails the check after the loop.
            if (++disagreements <= 10) {
                ADD_FAILURE() << regexp << " on '" << Printable(message) << "': " << (ourMatch ? "matched" : "no match")
                              << " against the old " << (theirMatch ? "matched" : "no match");
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
    // The corpus must exercise both outcomes for the comparison to mean anything.
    EXPECT_GT(matched, 1000);
    EXPECT_GT(missed, 1000);
}

TEST(IvyMatcher, ThePrefixIndexSkipsNoExpressionThatMatches)
{
    const Corpus corpus = MakeCorpus(4242, 300);
    CExpressionTable table;
    std::vector<std::pair<std::string, std::unique_ptr<test::COracleBinding>>> oracles;
    std::uint64_t place = 0;
    for (const auto& binding : corpus.bindings) {
        table.Subscribe(binding.regexp, Subscriber{0, place++, nullptr, 0});
        // The place has already moved on here: the tenth binding takes place 9, the counter
        // becomes 10, and the same text is subscribed again at place 10.
        if (place % 10 == 0)
            table.Subscribe(binding.regexp, Subscriber{0, place++, nullptr, 1}); // bound twice
        oracles.emplace_back(binding.regexp, std::make_unique<test::COracleBinding>(binding.regexp));
    }
    // Shapes the generator does not make. "^Add|^Radar" would lose messages starting with Radar if
    // it were filed under Add, and "^Ai?rcraft" promises no more than the A. "(.*)" matches any
    // message, so the expected set is never empty.
    for (const char* extra : {"(.*)", "world", "(?i)^aircraft(.*)", "^Add|^Radar", "^(?:Flight)", "^Ai?rcraft"}) {
        table.Subscribe(extra, Subscriber{0, place++, nullptr, 0});
        oracles.emplace_back(extra, std::make_unique<test::COracleBinding>(extra));
    }
    ASSERT_LT(table.Size(), place) << "some texts are bound twice and compiled once";

    std::size_t tried = 0, delivered = 0;
    for (const std::string& message : corpus.messages) {
        // A set, because the order of matches is not under test and a text generated twice has two
        // oracles but one compiled expression.
        std::set<std::pair<std::string, Args>> expected;
        for (const auto& [regexp, oracle] : oracles) {
            Args arguments;
            if (oracle->Match(test::OracleText(message), arguments))
                expected.emplace(regexp, arguments);
        }
        // Both settings must give the oracle's answer, so a failure with the index alone points to
        // the prefixes, and one in both to the matching itself.
        for (bool indexed : {true, false}) {
            SCOPED_TRACE(Printable(message) + (indexed ? ", indexed" : ", every expression"));
            table.SetPrefixIndex(indexed);
            std::set<std::pair<std::string, Args>> got;
            for (const CExpressionTable::Match& match : table.MatchAll(message))
                EXPECT_TRUE(got.emplace(match.expression->Binding().Source(), match.arguments).second)
                    << "each expression is matched once";
            ASSERT_EQ(got, expected);
        }
        ++tried;
        delivered += expected.size();
    }
    EXPECT_GT(delivered, tried) << "most messages match something";
}

TEST(IvyMatcher, LiteralPrefixesOnlyWhereEveryMatchMustStartWithThem)
{
    struct Case {
        const char* regexp;
        const char* prefix; // null: none
        // When set, the prefix is expected in lower case, whatever the expression's own spelling.
        bool caseless;
    };
    const Case cases[] = {
        {"^AircraftLevel Flight=(\\d*) Fl=(\\d*)", "AircraftLevel Flight=", false},
        {"^AddSharedStrip\\s+Position=PAO", "AddSharedStrip", false},
        {"(?i)^Tarlo Gesture=(.*)", "tarlo gesture=", true},
        {"^Tarlo Ready$", "Tarlo Ready", false},
        {"^abc?d", "ab", false}, // c may be absent
        {"^abc*", "ab", false},
        {"^abc{0,2}", "ab", false},
        {"^abc+", "abc", false}, // at least one c
        {"^a.b", "a", false},
        {"^(a)b", nullptr, false},
        {"^ab|cd", nullptr, false}, // ^ anchors the first alternative only
        {"^a(b|c)d", "a", false},   // an alternation inside a group is fine
        {"^a[|]b", "a", false},
        {"^a\\|b|c", nullptr, false},
        {"^a[]|]|c", nullptr, false},
        {"^a[[:alpha:]|]|c", nullptr, false},
        {"^a(?#|)b|c", nullptr, false},
        {"^a\\Q|\\E|c", nullptr, false},
        {"^a(?x) b # |c", nullptr, false}, // extended mode: not followed
        {"(*UTF)^ab", nullptr, false},
        {"(?m)^ab", nullptr, false},
        {"(.*)", nullptr, false},
        {"world", nullptr, false},
        {"^", nullptr, false},
        {"^\\d", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regexp);
        const std::optional<LiteralPrefix> prefix = FindLiteralPrefix(c.regexp);
        // Must stop the test on a mismatch: the comparison below would otherwise read a null
        // expected prefix as a string.
        ASSERT_EQ(prefix.has_value(), c.prefix != nullptr);
        if (prefix) {
            EXPECT_EQ(prefix->text, c.prefix);
            EXPECT_EQ(prefix->caseless, c.caseless);
        }
    }
}

TEST(IvyMatcher, EachTextIsCompiledOnceAndGoesWithItsLastBinding)
{
    CExpressionTable table;
    const Subscriber first{1, 0, nullptr, 10}, second{2, 0, nullptr, 20}, other{2, 1, nullptr, 21};
    CExpression* a = table.Subscribe("^go (\\d+)", first);
    EXPECT_EQ(table.Subscribe("^go (\\d+)", second), a);
    CExpression* b = table.Subscribe("^stop$", other);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(a->Subscribers().size(), 2u);

    const auto matches = table.MatchAll("go 12");
    // Two bindings share this expression, yet the message yields one match.
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].expression, a);
    EXPECT_EQ(matches[0].arguments, Args{"12"});

    table.Unsubscribe(a, first);
    EXPECT_EQ(table.Size(), 2u) << "still held by its other binding";
    table.Unsubscribe(a, second);
    EXPECT_EQ(table.Size(), 1u);
    // Checks that the expression has left the lookup as well, not just the count.
    EXPECT_TRUE(table.MatchAll("go 12").empty());
    table.Unsubscribe(b, other);
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_TRUE(table.MatchAll("stop").empty());
}

// The table only compares peers; these addresses are never followed.
CPeer* FakePeer(int& storage) { return reinterpret_cast<CPeer*>(&storage); }

TEST(IvyMatcher, APeerOverItsBudgetIsSkippedForTheMessageAndReportedOnlyAfterARun)
{
    // Two separate variables, so that the two fake peers have different addresses.
    int a = 0, b = 0;
    CExpressionTable table;
    table.SetPeerBudget(std::chrono::microseconds(500));
    // Some 0.4 ms each on nine letters after "=", within the match limit.
    for (int i = 0; i < 20; ++i)
        table.Subscribe("=(.*.*)*\\d{9}(?#" + std::to_string(i) + ")", Subscriber{1, std::uint64_t(i), FakePeer(a), i});
    // Bound after the other peer's twenty, which need about 8 ms together against a budget of 0.5
    // ms.
    table.Subscribe("^go=(.*)", Subscriber{2, 0, FakePeer(b), 0});
    const std::string slow = "go=wwwwwwwww", quick = "go=w";
    const std::vector<CPeer*> none, peerA{FakePeer(a)};
    // The quick message in third place ends the run of slow ones: two slow messages before it and
    // two after report nothing, and the third in a row reports peer A, as does the next.
    const struct {
        const std::string& message;
        const std::vector<CPeer*>& reported;
    } steps[] = {{slow, none}, {slow, none}, {quick, none}, {slow, none}, {slow, none}, {slow, peerA}, {slow, peerA}};
    for (const auto& step : steps) {
        const auto matches = table.MatchAll(step.message);
        ASSERT_EQ(matches.size(), 1u) << "the other peer's binding is tried whatever the first spends";
        EXPECT_EQ(matches[0].arguments, Args{step.message.substr(3)});
        EXPECT_EQ(table.Overspenders(), step.reported);
        // Going over the budget is kept apart from overruns: no single attempt here reaches the
        // match limit.
        EXPECT_TRUE(table.Overruns().empty());
    }
}

} // namespace
} // namespace tarlo::ivy
