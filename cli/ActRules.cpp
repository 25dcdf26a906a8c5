/*
 * Reads rules that tie a gesture name to a command, one per line with a tab between them, and
 * looks them up by name. ReadActRules loads the file and hands its text to ParseActRules, which
 * sends each content line through ParseRule and gives up at the first bad one. The outcome is all
 * or nothing: a failure leaves the rules empty and, if the caller passed a string for it, a
 * message. Parsed rules can be compared with a gesture set through NamesOutsideSet, or moved into
 * a CActRuleSet for lookups.
 */
#include "ActRules.h"

#include "fileio/TextFile.h"
#include "gesture/GestureName.h"
#include "gesture/GestureTables.h"
#include "gesture/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace tarlo::cli {

namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// "line L, column C: why" into *error; false.
bool Refuse(std::string* error, long line, std::size_t offset, const std::string& why)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ", column " + std::to_string(offset + 1) + ": " + why;
    return false;
}

// Where the tab of a line without one was most likely meant: the first space after a built-in
// name the line starts with ("left arrow  cmd" at the second space), else its first space, else
// its end.
std::size_t TabPlace(std::string_view line)
{
    std::size_t place = line.find(' ');
    for (const char* name : GestureNames) {
        const std::string_view builtIn = name;
        // The largest place wins, so a matching name with spaces in it beats the first space, and
        // a longer name beats a shorter one.
        if (line.size() > builtIn.size() && line.starts_with(builtIn) && line[builtIn.size()] == ' ')
            place = std::max(place == std::string_view::npos ? 0 : place, builtIn.size());
    }
    return place == std::string_view::npos ? line.size() : place;
}

// One rule line; offsets in messages are 0-based in the line.
// lineOf: the line of each name met before, for a duplicate's message.
bool ParseRule(std::string_view line, long lineNumber, const std::unordered_map<std::string, long>& lineOf,
               CActRule& rule, std::string* error)
{
    // Only the first tab splits; later ones stay in the command.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return Refuse(error, lineNumber, TabPlace(line), "a tab is expected between the gesture and the command");
    const std::string_view name = line.substr(0, tab);
    const CGestureNameCheck check = CheckGestureName(name);
    if (!check.ok)
        return Refuse(error, lineNumber, check.at, check.reason);
    const std::string_view command = line.substr(tab + 1);
    if (IsBlankLine(command))
        return Refuse(error, lineNumber, tab + 1, "no command after the tab");
    // The offset counts the name and the tab too: for "ab", tab, "c", NUL it is 2 + 1 + 1 = 4,
    // reported as column 5.
    if (const std::size_t nul = command.find('\0'); nul != std::string_view::npos)
        return Refuse(error, lineNumber, tab + 1 + nul, "a NUL byte in the command");
    rule.name = name;
    // Compared by LookAlikeKey, not by the name itself, so two names that share a key are
    // duplicates. The rule already has its name when this refuses, so the caller must discard it.
    if (const auto first = lineOf.find(LookAlikeKey(rule.name)); first != lineOf.end())
        return Refuse(error, lineNumber, 0,
                      "a second rule for '" + rule.name + "' (the first is on line " + std::to_string(first->second) +
                          ")");
    rule.command = command;
    return true;
}

// The whole of a regular file, at most kMaxActRulesFileBytes; false with the reason.
bool ReadText(const std::string& path, std::string& text, std::string& reason)
{
    const CTextFileResult read = ReadTextFile(path.c_str(), kMaxActRulesFileBytes, text);
    switch (read.kind) {
    case CTextFileResult::EKind::Read:
        return true;
    case CTextFileResult::EKind::Missing:
        reason = std::strerror(ENOENT);
        return false;
    case CTextFileResult::EKind::Failed:
        reason = read.reason;
        return false;
    case CTextFileResult::EKind::TooLarge:
        reason = "larger than the " + std::to_string(kMaxActRulesFileBytes) + " bytes a rules file may hold";
        return false;
    }
    return false;
}

} // namespace

bool ParseActRules(std::string_view text, std::vector<CActRule>& rules, std::string* error)
{
    rules.clear();
    std::unordered_map<std::string, long> lineOf;
    long lineNumber = 0;
    bool ok = true;
    ForEachTextLine(text, [&](const CTextLine& line) {
        // Counted before the filter, so that skipped lines count too and messages give the line's
        // place in the text.
        ++lineNumber;
        if (!IsContentLine(line.text))
            return true;
        CActRule rule;
        ok = ParseRule(line.text, lineNumber, lineOf, rule, error);
        if (ok) {
            lineOf.emplace(LookAlikeKey(rule.name), lineNumber);
            rules.push_back(std::move(rule));
        }
        // ok holds the latest rule's result alone, so the walk has to end at the first false, or a
        // later good line would hide it.
        return ok;
    });
    if (!ok)
        rules.clear();
    return ok;
}

bool ReadActRules(const std::string& path, std::vector<CActRule>& rules, std::string* error)
{
    rules.clear();
    std::string text;
    std::string reason;
    if (!ReadText(path, text, reason)) {
        if (error != nullptr)
            *error = "cannot read rules from " + path + ": " + reason;
        return false;
    }
    if (!ParseActRules(text, rules, &reason)) {
        if (error != nullptr)
            *error = path + ": " + reason;
        return false;
    }
    return true;
}

std::vector<std::string> NamesOutsideSet(const std::vector<CActRule>& rules, const CGestureSet& set)
{
    std::vector<std::string> outside;
    for (const CActRule& rule : rules) {
        if (set.IndexOf(rule.name) < 0)
            outside.push_back(rule.name);
    }
    return outside;
}

CActRuleSet::CActRuleSet(std::vector<CActRule> rules) : m_rules(std::move(rules))
{
    // Works on m_rules because the parameter has been moved from. Should a name occur twice,
    // emplace keeps the first.
    for (std::size_t i = 0; i < m_rules.size(); ++i)
        m_byName.emplace(m_rules[i].name, i);
}

const CActRule* CActRuleSet::Find(std::string_view name) const
{
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, below 0x20, and
    // pass for a control character.
    const bool control =
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (control)
        return nullptr;
    // The result points into m_rules, so it must not be used after this set is gone.
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_rules[found->second];
}

} // namespace tarlo::cli
