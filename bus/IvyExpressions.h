// The expressions the peers of one agent bound: each distinct text compiled once and shared by
// every binding that names it, and matched once per message. The literal text after a leading
// "^" is indexed, so a message is tried only on the expressions that can match it. Qt-free; it
// knows peers only as the subscribers it hands back.
#pragma once

#include "bus/IvyBinding.h"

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

class CExpression {
public:
    explicit CExpression(std::string_view source);

    const CBinding& Binding() const { return m_binding; }
    const std::set<Subscriber>& Subscribers() const { return m_subscribers; }

private:
    friend class CExpressionTable;

    CBinding m_binding;
    std::optional<LiteralPrefix> m_prefix;
    std::set<Subscriber> m_subscribers;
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

    // Tries `text` once on every expression that can match it. The matches stay valid until the
    // next call; their arguments outlive an Unsubscribe, their expression pointer may not.
    std::span<const Match> MatchAll(std::string_view text);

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
};

} // namespace tarlo::ivy
