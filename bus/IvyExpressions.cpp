/*
 * Keeps one compiled expression per distinct text, files it under the literal bytes its matches
 * must begin with, and tries a message on the candidates that filing leaves. Subscribe and
 * Unsubscribe keep the owning map, the flat list, the index and the per-peer cost records in step.
 * MatchAll picks the candidates, Try runs each one and charges its time to the peers holding it,
 * and Settle then takes out those that reached a limit. That removal waits for the end because the
 * buckets are being walked until then. The match scratch, result slots and clock reading are
 * shared members, so a table handles one match at a time.
 */
#include "bus/IvyExpressions.h"

#include <algorithm>
#include <cassert>

namespace tarlo::ivy {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True unless the expression certainly has no "|" outside every group. Anything it does not
// follow (verbs, extended mode, whose "#" comments hide brackets) counts as having one, which
// only costs the index an expression it could have skipped.
bool MayHaveTopLevelAlternative(std::string_view source)
{
    // Group nesting at `i`: in "^a(b|c)" the bar is met at depth 1 and passed over, in "^a|b" at
    // depth 0, which answers true.
    int depth = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\\') {
            if (i + 1 < source.size() && source[i + 1] == 'Q') {
                const std::size_t end = source.find("\\E", i + 2);
                if (end == std::string_view::npos)
                    return false; // the rest is literal
                i = end + 2;
            } else {
                // Steps over the escaped character too, so that "\|" or "\(" is not taken for
                // syntax.
                i += 2;
            }
        } else if (c == '[') {
            // A class: "]" right after "[" or "[^" is a member; "[:name:]" may sit inside.
            ++i;
            if (i < source.size() && source[i] == '^')
                ++i;
            if (i < source.size() && source[i] == ']')
                ++i;
            while (i < source.size() && source[i] != ']') {
                if (source[i] == '\\') {
                    i += 2;
                } else if (source[i] == '[' && i + 1 < source.size() && source[i + 1] == ':') {
                    const std::size_t end = source.find(":]", i + 2);
                    i = end == std::string_view::npos ? i + 1 : end + 2;
                } else {
                    ++i;
                }
            }
            ++i;
        } else if (c == '(') {
            if (source.substr(i, 3) == "(?#") {
                const std::size_t end = source.find(')', i);
                if (end == std::string_view::npos)
                    return true;
                i = end + 1;
                continue;
            }
            if (source.substr(i, 2) == "(*")
                return true;
            if (source.substr(i, 2) == "(?") {
                // An option setting such as (?x) or (?i-x:...) that switches extended mode on.
                for (std::size_t j = i + 2; j < source.size() && source[j] != ')' && source[j] != ':'; ++j) {
                    // Also stops at an x in a lookahead or a group name, such as (?=ax) or
                    // (?<max>...). That errs on the side of leaving the expression unindexed.
                    if (source[j] == 'x')
                        return true;
                }
            }
            ++depth;
            ++i;
        } else if (c == ')') {
            if (--depth < 0)
                return true;
            ++i;
        } else if (c == '|') {
            if (depth == 0)
                return true;
            ++i;
        } else {
            ++i;
        }
    }
    return false;
}

// Tells which characters end the literal run. Listing one too many only shortens a prefix; leaving
// out a real operator would put a wrong prefix in the index and lose matches.
bool IsSpecial(char c)
{
    switch (c) {
    case '\\':
    case '^':
    case '$':
    case '.':
    case '[':
    case ']':
    case '|':
    case '(':
    case ')':
    case '?':
    case '*':
    case '+':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

// "^Motion x=(.*)" gives "Motion x=", "(?i)^Stop" gives "stop" with caseless set, "^ab?c" gives
// "a", and "^a*" gives nothing. Only an exact "(?i)" at the very start is understood; with other
// leading options the "^" is not found where expected and there is no prefix.
std::optional<LiteralPrefix> FindLiteralPrefix(std::string_view source)
{
    LiteralPrefix prefix;
    std::size_t pos = 0;
    if (source.substr(0, 4) == "(?i)") {
        prefix.caseless = true;
        pos = 4;
    }
    if (pos >= source.size() || source[pos] != '^' || MayHaveTopLevelAlternative(source))
        return std::nullopt;
    ++pos;
    while (pos < source.size() && !IsSpecial(source[pos]))
        prefix.text.push_back(source[pos++]);
    // A quantifier that allows zero repeats makes its character optional; "+" keeps one.
    if (pos < source.size() && !prefix.text.empty() && (source[pos] == '?' || source[pos] == '*' || source[pos] == '{'))
        prefix.text.pop_back();
    if (prefix.text.empty())
        return std::nullopt;
    if (prefix.caseless)
        std::transform(prefix.text.begin(), prefix.text.end(), prefix.text.begin(), FoldAscii);
    return prefix;
}

CExpression::CExpression(std::string_view source) : m_binding(source)
{
    if (m_binding.IsValid())
        m_prefix = FindLiteralPrefix(source);
}

CExpressionTable::CExpressionTable() = default;

CExpressionTable::~CExpressionTable() = default;

CExpression* CExpressionTable::Subscribe(std::string_view source, const Subscriber& subscriber)
{
    auto found = m_bySource.find(source);
    // Only a text nobody holds is compiled and indexed. One that reached a limit stays in the map
    // while it has subscribers, so binding it again returns the same object, with LimitError()
    // still set and still outside the index.
    if (found == m_bySource.end()) {
        found = m_bySource.emplace(std::string(source), std::make_unique<CExpression>(source)).first;
        CExpression* added = found->second.get();
        added->m_allSlot = m_all.size();
        m_all.push_back(added);
        if (added->Binding().IsValid())
            AddToIndex(added);
    }
    CExpression* expression = found->second.get();
    const bool inserted = expression->m_subscribers.insert(subscriber).second;
    assert(inserted && "one binding per (peer, place)");
    (void)inserted;
    // References to elements of an unordered_map survive rehashing, so m_holders can keep the
    // address of this record until it is erased.
    PeerCost& cost = m_costs[subscriber.peer];
    cost.peer = subscriber.peer;
    ++cost.bindings;
    // A peer that binds the same text twice has one entry with count 2, so a match is charged to
    // it once, not twice.
    auto& holders = expression->m_holders;
    const auto holder = std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.first == &cost; });
    if (holder == holders.end())
        holders.emplace_back(&cost, 1);
    else
        ++holder->second;
    return expression;
}

// The binding must be one that Subscribe added and that is still held: the lookups below count on
// finding it. With the last subscriber gone, `expression` is deleted and the pointer is dead.
void CExpressionTable::Unsubscribe(CExpression* expression, const Subscriber& subscriber)
{
    expression->m_subscribers.erase(subscriber);
    const auto cost = m_costs.find(subscriber.peer);
    auto& holders = expression->m_holders;
    const auto holder =
        std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.first == &cost->second; });
    if (--holder->second == 0)
        holders.erase(holder);
    // At zero bindings no m_holders entry points to the record any more, so it can go. Its strikes
    // go with it.
    if (--cost->second.bindings == 0)
        m_costs.erase(cost);
    if (!expression->m_subscribers.empty())
        return;
    if (expression->m_inIndex)
        RemoveFromIndex(expression);
    // The last entry moves into the freed slot, so m_all is in no particular order. If the
    // expression is itself the last, the assignments change nothing.
    CExpression* last = m_all.back();
    m_all[expression->m_allSlot] = last;
    last->m_allSlot = expression->m_allSlot;
    m_all.pop_back();
    m_bySource.erase(expression->Binding().Source()); // deletes it
}

// The peer stays the same, so its costs and holder counts need no change. The set may be empty
// between the two steps, which releases nothing, as only Unsubscribe does that. CPeer uses this to
// give a replaced binding its old place.
void CExpressionTable::Resubscribe(CExpression* expression, const Subscriber& from, const Subscriber& to)
{
    assert(from.peer == to.peer && "a binding moves within its peer");
    expression->m_subscribers.erase(from);
    expression->m_subscribers.insert(to);
}

std::vector<CExpression*>& CExpressionTable::BucketOf(const CExpression& expression)
{
    if (!expression.m_prefix)
        return m_unindexed;
    Index& index = expression.m_prefix->caseless ? m_caseless : m_exact;
    // Creates the bucket when the prefix is new.
    return index.buckets[expression.m_prefix->text];
}

void CExpressionTable::AddToIndex(CExpression* expression)
{
    std::vector<CExpression*>& bucket = BucketOf(*expression);
    expression->m_slot = bucket.size();
    expression->m_inIndex = true;
    bucket.push_back(expression);
    if (expression->m_prefix) {
        Index& index = expression->m_prefix->caseless ? m_caseless : m_exact;
        // With the prefixes "ab", "ab" and "xyz" held, lengths is {2: 2, 3: 1}. TryOn looks up
        // only the lengths present here.
        ++index.lengths[expression->m_prefix->text.size()];
    }
}

void CExpressionTable::RemoveFromIndex(CExpression* expression)
{
    // Swap with the last of its bucket: O(1), whatever the bucket's size.
    std::vector<CExpression*>& bucket = BucketOf(*expression);
    CExpression* last = bucket.back();
    bucket[expression->m_slot] = last;
    last->m_slot = expression->m_slot;
    bucket.pop_back();
    expression->m_inIndex = false;
    if (!expression->m_prefix)
        return;
    Index& index = expression->m_prefix->caseless ? m_caseless : m_exact;
    // From the erase on, `bucket` refers to nothing and must not be used.
    if (bucket.empty())
        index.buckets.erase(expression->m_prefix->text);
    const auto length = index.lengths.find(expression->m_prefix->text.size());
    if (--length->second == 0)
        index.lengths.erase(length);
}

bool CExpressionTable::Wanted(const CExpression& expression)
{
    bool wanted = false;
    for (const auto& [cost, count] : expression.m_holders) {
        // Message numbers start at 1, so a new record, at 0, enters here on its first try. A
        // message that tries none of the peer's expressions leaves its strikes alone: it neither
        // breaks a run nor lengthens it.
        if (cost->message != m_message) {
            // The first of its expressions tried on this message: a fresh budget, and the run
            // of messages over budget goes on only if the one before was one too.
            if (!cost->over)
                cost->strikes = 0;
            cost->message = m_message;
            cost->spent = {};
            cost->over = false;
        }
        // No early exit once one holder has budget: every holder's record must be brought to this
        // message, because Charge adds to it without looking at the number.
        wanted = wanted || !cost->over;
    }
    return wanted;
}

// Each holder pays the full time, not a share. With a 10 ms budget and the 2 ms cap, five capped
// matches reach exactly 10 ms and are still within it; the sixth puts the peer over. An expression
// shared with a peer that has budget left goes on running, but `over` lets a message count as one
// strike only.
void CExpressionTable::Charge(const CExpression& expression, std::chrono::nanoseconds spent)
{
    spent = std::min(spent, kMatchChargeCap);
    for (const auto& [cost, count] : expression.m_holders) {
        cost->spent += spent;
        if (!cost->over && cost->spent > m_budget) {
            cost->over = true;
            ++cost->strikes;
            m_overspent.push_back(cost);
        }
    }
}

void CExpressionTable::Try(CExpression* expression, std::string_view text)
{
    // The index drops expressions that reached a limit, but m_all keeps them, so a walk without
    // the index needs this test.
    if (expression->m_limitError != 0 || !Wanted(*expression))
        return;
    // Slots are kept between messages. m_matchCount moves on only after a match, so a failed try
    // leaves its slot to the next one.
    if (m_matchCount == m_matches.size())
        m_matches.emplace_back();
    Match& slot = m_matches[m_matchCount];
    int failure = 0;
    const bool matched = expression->m_binding.Match(text, m_data, slot.arguments, &failure);
    // One reading of the clock per expression: each is charged the time since the one before,
    // the walk of the index between them included.
    const auto now = std::chrono::steady_clock::now();
    Charge(*expression, now - m_lastTick);
    m_lastTick = now;
    if (matched) {
        slot.expression = expression;
        ++m_matchCount;
    } else if (failure != 0) {
        expression->m_limitError = failure;
        m_overrun.push_back(expression);
    }
}

void CExpressionTable::Settle()
{
    m_overruns.clear();
    for (CExpression* expression : m_overrun) {
        if (expression->m_inIndex)
            RemoveFromIndex(expression);
        // One report for each binding: an expression held by three bindings gives three entries.
        for (const Subscriber& subscriber : expression->m_subscribers)
            m_overruns.push_back(Overrun{subscriber, expression->Binding().Source(), expression->m_limitError});
    }
    m_overrun.clear();
    m_overspenders.clear();
    for (const PeerCost* cost : m_overspent) {
        // Strikes are not reset by a report, so a peer still over budget on the next message is
        // listed again.
        if (cost->strikes >= kBudgetStrikes)
            m_overspenders.push_back(cost->peer);
    }
    m_overspent.clear();
}

void CExpressionTable::TryOn(Index& index, std::string_view key, std::string_view text)
{
    // Lengths come in ascending order, hence the break. For the key "Motion x=3" and lengths 2, 6
    // and 20, it looks up "Mo" and "Motion" and stops at 20, which is more than the key's 10
    // bytes. An expression sits in one bucket, so it is tried once.
    for (const auto& [length, count] : index.lengths) {
        if (length > key.size())
            break;
        const auto bucket = index.buckets.find(key.substr(0, length));
        if (bucket == index.buckets.end())
            continue;
        for (CExpression* expression : bucket->second)
            Try(expression, text);
    }
}

// Matches come in the order of the walk, not in that of the subscribers.
std::span<const CExpressionTable::Match> CExpressionTable::MatchAll(std::string_view text)
{
    m_matchCount = 0;
    ++m_message;
    m_lastTick = std::chrono::steady_clock::now();
    if (!m_indexed) {
        for (CExpression* expression : m_all)
            Try(expression, text);
    } else {
        for (CExpression* expression : m_unindexed)
            Try(expression, text);
        TryOn(m_exact, text, text);
        if (!m_caseless.lengths.empty()) {
            // The folded start of the message picks the buckets; the match itself runs on the text.
            const std::size_t longest = m_caseless.lengths.rbegin()->first;
            m_folded.assign(text.substr(0, std::min(longest, text.size())));
            std::transform(m_folded.begin(), m_folded.end(), m_folded.begin(), FoldAscii);
            TryOn(m_caseless, m_folded, text);
        }
    }
    Settle();
    return {m_matches.data(), m_matchCount};
}

// Works outside the budget: it charges no peer and sets no expression aside. It uses the same
// scratch as MatchAll.
bool CExpressionTable::MatchOne(const CExpression& expression, std::string_view text,
                                std::vector<std::string>& arguments)
{
    return expression.Binding().Match(text, m_data, arguments);
}

} // namespace tarlo::ivy
