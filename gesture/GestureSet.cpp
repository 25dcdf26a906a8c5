// The gesture set and its text.
#include "gesture/GestureSet.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "gesture/TextLines.h"

namespace tarlo {

namespace {

using EKind = CGestureSetError::EKind;

// Compares bytes exactly, so a user's own name gives -1; otherwise the result is the index in
// GestureNames, which is the class number.
int BuiltInClassOf(std::string_view name)
{
    for (int c = 0; c < kClassCount; ++c) {
        if (name == GestureNames[c])
            return c;
    }
    return -1;
}

// The name as quoted in a message: its first 40 bytes, then "...".
std::string Quoted(std::string_view name)
{
    return name.size() <= kMaxGestureNameBytes ? std::string(name)
                                               : std::string(name.substr(0, kMaxGestureNameBytes)) + "...";
}

// Checks one more name against those before it; false with error filled.
bool AddName(std::string_view name, long line, long firstColumn, const std::vector<long>& lines,
             std::vector<std::string>& names, CGestureSetError& error)
{
    // Position and text are filled in before any check, so they hold this name's values even after
    // success; only a false return makes error meaningful.
    error.line = line;
    error.column = firstColumn;
    error.text = Quoted(name);
    // Tested before the name itself, so one name beyond the limit is reported as TooMany even if
    // it is also malformed.
    if (names.size() == kMaxGestureCount) {
        error.kind = EKind::TooMany;
        return false;
    }
    error.name = CheckGestureName(name);
    if (!error.name.ok) {
        error.kind = EKind::BadName;
        // The offset is 0-based and counts bytes: with firstColumn 1, a bad character at offset 3
        // is reported in column 4.
        error.column = firstColumn + static_cast<long>(error.name.at);
        return false;
    }
    const std::string key = LookAlikeKey(name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Without name forms the key is the name itself and both tests agree; with them, the
        // second also catches different bytes that fold alike. lines must run parallel to names,
        // since lines[i] locates the earlier one.
        if (names[i] == name || LookAlikeKey(names[i]) == key) {
            error.kind = EKind::Duplicate;
            error.firstLine = lines[i];
            error.firstText = Quoted(names[i]);
            return false;
        }
    }
    names.emplace_back(name);
    return true;
}

// Always returns false, so that a caller can fill its outputs and fail in one statement; either
// pointer may be null.
bool Report(const CGestureSetError& found, std::string* error, CGestureSetError* failure)
{
    if (error != nullptr)
        *error = GestureSetErrorText(found);
    if (failure != nullptr)
        *failure = found;
    return false;
}

} // namespace

std::string GestureSetErrorText(const CGestureSetError& error)
{
    const std::string where = "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": ";
    switch (error.kind) {
    case EKind::None:
        return "";
    case EKind::BadName:
        return where + "'" + error.text + "': " + error.name.reason;
    case EKind::Duplicate:
        // Differing texts mean that the match came from the folded keys, so both spellings are
        // shown.
        if (error.firstText != error.text)
            return where + "'" + error.text + "' looks the same as '" + error.firstText + "' on line " +
                   std::to_string(error.firstLine);
        return where + "'" + error.text + "' is named already on line " + std::to_string(error.firstLine);
    case EKind::TooMany:
        return where + "more than " + std::to_string(kMaxGestureCount) + " gestures";
    case EKind::TooFew:
        // Carries no position, because the shortage concerns the whole set and not one line.
        return std::to_string(error.count) + (error.count == 1 ? " gesture" : " gestures") + ", fewer than the " +
               std::to_string(kMinGestureCount) + " a set needs";
    }
    return "";
}

// Starts as the built-in set, each name at its own class index, which is the arrangement IsDefault
// looks for.
CGestureSet::CGestureSet()
{
    for (int c = 0; c < kClassCount; ++c) {
        m_names.emplace_back(GestureNames[c]);
        m_builtIn.push_back(c);
    }
}

bool CGestureSet::FromNames(std::vector<std::string> names, CGestureSet& set, CGestureSetError* error)
{
    CGestureSetError found;
    std::vector<std::string> checked;
    std::vector<long> positions;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!AddName(names[i], static_cast<long>(i) + 1, 1, positions, checked, found))
            return Report(found, nullptr, error);
        positions.push_back(static_cast<long>(i) + 1);
    }
    if (checked.size() < kMinGestureCount) {
        // Clears the line, column and text that AddName left from the last accepted name.
        found = CGestureSetError{};
        found.kind = EKind::TooFew;
        found.count = checked.size();
        return Report(found, nullptr, error);
    }
    set.m_names = std::move(checked);
    // m_builtIn is rebuilt in the order of m_names, as the two are matched by index.
    set.m_builtIn.clear();
    for (const std::string& name : set.m_names)
        set.m_builtIn.push_back(BuiltInClassOf(name));
    return true;
}

int CGestureSet::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Order matters as well as content: with the first two built-in names swapped, m_builtIn starts 1,
// 0 and the test fails at once.
bool CGestureSet::IsDefault() const
{
    if (m_builtIn.size() != static_cast<std::size_t>(kClassCount))
        return false;
    for (std::size_t i = 0; i < m_builtIn.size(); ++i) {
        if (m_builtIn[i] != static_cast<int>(i))
            return false;
    }
    return true;
}

// Checks names while walking the lines, so that errors carry real line numbers, which FromNames
// could not know. set is assigned only at the end and keeps its old value on failure.
bool ParseGestureSet(std::string_view text, CGestureSet& set, std::string* error, CGestureSetError* failure)
{
    CGestureSetError found;
    std::vector<std::string> names;
    std::vector<long> lines;
    long lineNumber = 0;
    bool ok = true;
    ForEachTextLine(text, [&](const CTextLine& line) {
        ++lineNumber;
        if (!IsContentLine(line.text))
            return true;
        ok = AddName(line.text, lineNumber, 1, lines, names, found);
        // Pushed after AddName, which needs one entry for each name already accepted; the extra
        // entry after a refusal is never used.
        lines.push_back(lineNumber);
        return ok;
    });
    if (!ok)
        return Report(found, error, failure);
    CGestureSet parsed;
    if (!CGestureSet::FromNames(std::move(names), parsed, &found))
        return Report(found, error, failure); // only TooFew is left to find
    set = std::move(parsed);
    return true;
}

// Writes the names in class order, each ended by a newline, the last included; lines that
// ParseGestureSet skipped are not reproduced, as the set holds names only.
std::string GestureSetText(const CGestureSet& set)
{
    std::string text;
    for (const std::string& name : set.Names())
        text.append(name).append(1, '\n');
    return text;
}

} // namespace tarlo
