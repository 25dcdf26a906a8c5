/*
 * Turns a rules file, one gesture name and command per line with a tab between them, into a list
 * that can be searched by name. ReadActRules loads the file through ReadText and passes the text
 * to ParseActRules, which cuts it into lines and gives those that are neither blank nor '#'
 * comments to ParseRule. A single bad line rejects the whole text: the list comes back empty and
 * the error tells where. Parsed names are unique, so FindActRule can stop at its first match.
 */
#include "ActRules.h"

#include "gesture/GestureName.h"
#include "fileio/FileIo.h"

#include <cstring>
#include <unordered_map>

namespace tarlo::cli {

namespace {

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// "line L, column C: why" into *error; false.
bool Refuse(std::string* error, long line, std::size_t offset, const std::string& why)
{
    // offset counts bytes from 0, while the column shown counts from 1.
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ", column " + std::to_string(offset + 1) + ": " + why;
    return false;
}

// One rule line; offsets in messages are 0-based in the line.
// lineOf: the line of each name met before, for a duplicate's message.
bool ParseRule(std::string_view line, long lineNumber, const std::unordered_map<std::string, long>& lineOf,
               CActRule& rule, std::string* error)
{
    // Only the first tab separates: "up\tls\t-l" gives the name "up" and the command "ls\t-l".
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return Refuse(error, lineNumber, line.size(), "expected a tab between the gesture name and the command");
    const std::string_view name = line.substr(0, tab);
    const CGestureNameCheck check = CheckGestureName(name);
    if (!check.ok)
        return Refuse(error, lineNumber, check.at, check.reason);
    const std::string_view command = line.substr(tab + 1);
    if (IsBlankLine(command))
        return Refuse(error, lineNumber, tab + 1, "no command after the tab");
    // nul is relative to the command, so the name and tab are added back: in "up\ta\0b" it is 1,
    // giving offset 2 + 1 + 1 = 4, shown as column 5.
    if (const std::size_t nul = command.find('\0'); nul != std::string_view::npos)
        return Refuse(error, lineNumber, tab + 1 + nul, "a NUL byte in the command");
    rule.name = name;
    if (const auto first = lineOf.find(rule.name); first != lineOf.end())
        return Refuse(error, lineNumber, 0,
                      "a second rule for '" + rule.name + "' (the first is on line " + std::to_string(first->second) +
                          ")");
    rule.command = command;
    return true;
}

// The whole of a regular file, at most kMaxActRulesFileBytes; false with the reason.
bool ReadText(const std::string& path, std::string& text, std::string& reason)
{
    fileio::CFileDescriptor file;
    struct stat info {};
    CFileFailure failure;
    if (!fileio::OpenRegularFile(path.c_str(), file, info, failure)) {
        reason = failure.kind == CFileFailure::EKind::NotRegularFile ? fileio::FileKindProblem(info.st_mode)
                                                                     : std::strerror(failure.systemError);
        return false;
    }
    text.clear();
    if (!fileio::ReadToEnd(file.Get(), kMaxActRulesFileBytes, text, failure)) {
        reason = std::strerror(failure.systemError);
        return false;
    }
    // A file of exactly the limit is accepted.
    if (text.size() > kMaxActRulesFileBytes) {
        reason = "larger than the " + std::to_string(kMaxActRulesFileBytes) + " bytes a rules file may hold";
        return false;
    }
    return true;
}

} // namespace

bool ParseActRules(std::string_view text, std::vector<CActRule>& rules, std::string* error)
{
    rules.clear();
    std::unordered_map<std::string, long> lineOf;
    long lineNumber = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        // "\n", "\r\n" and a lone "\r" each end a line. In "a\r\nb" end is 1 and next is 3, so the
        // pair counts once and line numbers stay right.
        std::size_t end = text.find_first_of("\r\n", begin);
        std::size_t next = end;
        if (end == std::string_view::npos)
            end = next = text.size();
        else
            next += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        const std::string_view line = text.substr(begin, end - begin);
        // Must come before the continue below, or a skipped line would be read forever.
        begin = next;
        ++lineNumber;
        // The blank test goes first because line[0] needs a non-empty line. A '#' after a space
        // starts no comment.
        if (IsBlankLine(line) || line[0] == '#')
            continue;
        CActRule rule;
        if (!ParseRule(line, lineNumber, lineOf, rule, error)) {
            rules.clear();
            return false;
        }
        // Recorded before the move below, which may leave rule.name empty.
        lineOf.emplace(rule.name, lineNumber);
        rules.push_back(std::move(rule));
    }
    return true;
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

// The pointer refers into rules, so it lasts only until that vector is changed or destroyed; null
// when no name matches exactly.
const CActRule* FindActRule(const std::vector<CActRule>& rules, std::string_view name)
{
    for (const CActRule& rule : rules) {
        if (rule.name == name)
            return &rule;
    }
    return nullptr;
}

} // namespace tarlo::cli
