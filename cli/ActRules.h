// The rules file of tarlo-cli act: one rule a line, a gesture name, a tab, then the command that
// the gesture's announcement runs. Empty lines and lines starting with '#' are skipped. Reading it
// checks every line, and a file with one bad line gives no rules at all. Standard library and POSIX.
#pragma once

#include "gesture/GestureSet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarlo::cli {

struct CActRule {
    std::string name;    // a gesture name (gesture/GestureName.h), unique in the file
    std::string command; // the text after the first tab, as it stands: run by /bin/sh -c
};

// A rules file is read whole; a larger one is refused.
inline constexpr std::size_t kMaxActRulesFileBytes = 1u << 20;

// Parses the text of a rules file. True with the rules in file order; false at the first bad line
// with *error ("line 3, column 7: why"), rules then empty. Lines end at LF, CRLF or a lone CR.
bool ParseActRules(std::string_view text, std::vector<CActRule>& rules, std::string* error);

// Reads and parses the regular file at path (not following FIFOs or devices). False with *error
// naming path: "cannot read rules from PATH: REASON" or "PATH: line 3, column 7: why".
bool ReadActRules(const std::string& path, std::vector<CActRule>& rules, std::string* error);

// The names of the rules that name no gesture of set, in file order: their rules never run on an
// announcement of that set.
std::vector<std::string> NamesOutsideSet(const std::vector<CActRule>& rules, const CGestureSet& set);

// The rules of a file, found by name in constant time, however many there are.
class CActRuleSet {
public:
    CActRuleSet() = default;
    explicit CActRuleSet(std::vector<CActRule> rules);

    // The rule of that gesture name, or null; never for a name holding a control byte (a NUL
    // included), which no rule's name holds.
    const CActRule* Find(std::string_view name) const;
    std::size_t size() const { return m_rules.size(); }
    const std::vector<CActRule>& Rules() const { return m_rules; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::vector<CActRule> m_rules;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_byName; // index in m_rules
};

} // namespace tarlo::cli
