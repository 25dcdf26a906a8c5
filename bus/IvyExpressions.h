// The expressions the peers of one agent bound: each distinct text compiled once and shared by
// every binding that names it, and matched once per message. The literal text after a leading
// "^" is indexed, so a message is tried only on the expressions that can match it. Qt-free; it
// knows peers only as the subscribers it hands back.
//
// Matching is bounded twice. One match may take PCRE2's limits (kMatchLimit): an expression
// that reaches them is set aside for good, for whoever binds it, and reported once (Overruns).
// And what the expressions one peer holds may cost together for one message is a time budget:
// once spent, that peer's expressions are not tried again on the message, and a peer that
// spends it on kBudgetStrikes messages in a row is reported (Overspenders).
#pragma once

#include "bus/IvyBinding.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarlo::ivy {

class CPeer;

// What the expressions one peer holds may take to match one message, and the most one match
// is charged: a thread put aside by the scheduler in the middle of a match does not by itself
// spend a peer's budget.
inline constexpr std::chrono::nanoseconds kPeerMatchBudget = std::chrono::milliseconds(10);
inline constexpr std::chrono::nanoseconds kMatchChargeCap = std::chrono::milliseconds(2);
inline constexpr int kBudgetStrikes = 3; // messages in a row over budget: the peer is reported

// One binding of one peer. Sorted by (peerOrder, place): the order its Msg lines go out in.
struct Subscriber {
    std::uint64_t peerOrder = 0; // the peer's rank among the agent's peers, oldest first
    std::uint64_t place = 0;     // the binding's rank among the peer's bindings, in arrival order
    CPeer* peer = nullptr;
    long long id = 0; // the peer's id for the binding

    friend bool operator<(const Subscriber& a, const Subscriber& b)
    {
        return a.peerOrder != b.peerOrder ? a.peerOrder < b.peerOrder : a.place < b.place;
    }
};

// The bytes every match of an expression must start with: it begins with "^" (after an
// optional leading "(?i)", which makes the comparison fold ASCII letters), has no top-level
// alternative, and the literal characters after "^" are these. nullopt when there are none.
struct LiteralPrefix {
    std::string text; // lower-cased when caseless
    bool caseless = false;
};
std::optional<LiteralPrefix> FindLiteralPrefix(std::string_view source);

// The matching spent by one peer's expressions, for the message being matched.
struct PeerCost {
    CPeer* peer = nullptr;
    std::size_t bindings = 0;  // subscribers of this peer in the table
    std::uint64_t message = 0; // the message `spent` is for
    std::chrono::nanoseconds spent{};
    bool over = false; // its budget for that message is spent
    int strikes = 0;   // messages in a row over budget
};

class CExpression {
public:
    explicit CExpression(std::string_view source);

    const CBinding& Binding() const { return m_binding; }
    const std::set<Subscriber>& Subscribers() const { return m_subscribers; }
    // PCRE2's error code for the limit a match of it reached, after which it never matches
    // again; 0 while it has reached none.
    int LimitError() const { return m_limitError; }

private:
    friend class CExpressionTable;

    CBinding m_binding;
    std::optional<LiteralPrefix> m_prefix;
    std::set<Subscriber> m_subscribers;
    std::vector<std::pair<PeerCost*, std::size_t>> m_holders; // each peer holding it, and how often
    int m_limitError = 0;
    bool m_inIndex = false;
    std::size_t m_slot = 0;    // its place in the bucket of the index that holds it
    std::size_t m_allSlot = 0; // its place in the table's list of every expression
};

class CExpressionTable {
public:
    struct Match {
        const CExpression* expression = nullptr;
        std::vector<std::string> arguments; // as CBinding::Match gives them
    };

    CExpressionTable();
    ~CExpressionTable();
    CExpressionTable(const CExpressionTable&) = delete;
    CExpressionTable& operator=(const CExpressionTable&) = delete;

    // Adds a binding of `source`, compiling the text when nobody holds it yet.
    CExpression* Subscribe(std::string_view source, const Subscriber& subscriber);
    // Removes a binding; the expression goes with its last one.
    void Unsubscribe(CExpression* expression, const Subscriber& subscriber);
    // Moves a binding to another (peerOrder, place) without releasing its expression.
    void Resubscribe(CExpression* expression, const Subscriber& from, const Subscriber& to);

    std::size_t Size() const { return m_bySource.size(); } // distinct expressions held

    // On (the default), a message is tried only on the expressions whose literal prefix it
    // starts with and on those without one; off, on every expression. For measurements.
    void SetPrefixIndex(bool on) { m_indexed = on; }

    // The budget of kPeerMatchBudget, changed for measurements and tests.
    void SetPeerBudget(std::chrono::nanoseconds budget) { m_budget = budget; }

    // Tries `text` once on every expression that can match it. The matches stay valid until the
    // next call; their arguments outlive an Unsubscribe, their expression pointer may not.
    std::span<const Match> MatchAll(std::string_view text);

    // The bindings whose expression reached a limit during the last MatchAll (each reported
    // once, in that call only), and the peers that spent their budget on it for at least the
    // kBudgetStrikes-th time in a row. Copies: they outlive whatever is unsubscribed next.
    struct Overrun {
        Subscriber subscriber;
        std::string source;
        int error = 0; // PCRE2's code
    };
    const std::vector<Overrun>& Overruns() const { return m_overruns; }
    const std::vector<CPeer*>& Overspenders() const { return m_overspenders; }

    // Matches with the table's shared scratch (for one expression outside MatchAll).
    bool MatchOne(const CExpression& expression, std::string_view text, std::vector<std::string>& arguments);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Buckets = std::unordered_map<std::string, std::vector<CExpression*>, Hash, std::equal_to<>>;
    struct Index {
        Buckets buckets;                            // by literal prefix
        std::map<std::size_t, std::size_t> lengths; // prefix length -> expressions with it
    };

    std::vector<CExpression*>& BucketOf(const CExpression& expression);
    void AddToIndex(CExpression* expression);
    void RemoveFromIndex(CExpression* expression);
    // Tries the expressions of every bucket whose prefix starts `key` on `text`.
    void TryOn(Index& index, std::string_view key, std::string_view text);
    void Try(CExpression* expression, std::string_view text);
    // Whether any peer that holds it still has budget for this message.
    bool Wanted(const CExpression& expression);
    void Charge(const CExpression& expression, std::chrono::nanoseconds spent);
    void Settle(); // the expressions that reached a limit leave the index; what to report

    std::unordered_map<std::string, std::unique_ptr<CExpression>, Hash, std::equal_to<>> m_bySource;
    std::vector<CExpression*> m_all;       // every expression, for a walk without the index
    std::vector<CExpression*> m_unindexed; // no literal prefix: tried on every message
    Index m_exact;
    Index m_caseless; // keys lower-cased
    bool m_indexed = true;

    CMatchData m_data;
    std::vector<Match> m_matches; // the first m_matchCount are the current ones
    std::size_t m_matchCount = 0;
    std::string m_folded; // the start of the message, lower-cased

    std::unordered_map<const CPeer*, PeerCost> m_costs; // for each peer with a binding here
    std::chrono::nanoseconds m_budget = kPeerMatchBudget;
    std::uint64_t m_message = 0;                      // count of MatchAll calls
    std::chrono::steady_clock::time_point m_lastTick; // when the last expression was done with
    std::vector<CExpression*> m_overrun;              // during the current MatchAll
    std::vector<PeerCost*> m_overspent;               // peers over budget during the current MatchAll
    std::vector<Overrun> m_overruns;
    std::vector<CPeer*> m_overspenders;
};

} // namespace tarlo::ivy
