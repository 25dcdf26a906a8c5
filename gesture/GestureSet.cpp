// The naming rule and the gesture set's text. Letters are told by the C library's Unicode
// classification (the C.UTF-8 locale), so that a name may be written in any script.
#include "gesture/GestureSet.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "gesture/TextLines.h"

#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace tarlo {

namespace {

using EKind = CGestureSetError::EKind;

// Decodes the UTF-8 character at text[at]: its code point and length, or length 0 when the
// bytes there are no valid sequence (overlong forms, surrogates and values above U+10FFFF included).
struct CDecoded {
    char32_t code = 0;
    std::size_t length = 0;
};

CDecoded DecodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80)
        return {first, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((first & 0xE0) == 0xC0)
        length = 2, code = first & 0x1F, least = 0x80;
    else if ((first & 0xF0) == 0xE0)
        length = 3, code = first & 0x0F, least = 0x800;
    else if ((first & 0xF8) == 0xF0)
        length = 4, code = first & 0x07, least = 0x10000;
    else
        return {};
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

// The C library's Unicode character classes, built once and kept for the process.
struct CUnicodeClasses {
    CUnicodeClasses()
        : locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
          combining(locale != static_cast<locale_t>(nullptr) ? wctype_l("combining", locale) : 0)
    {
    }
    locale_t locale;
    wctype_t combining;
};

const CUnicodeClasses& Unicode()
{
    static const CUnicodeClasses classes;
    return classes;
}

// Letters of every script, as the C library's Unicode tables class them.
bool IsLetter(char32_t code)
{
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    const CUnicodeClasses& unicode = Unicode();
    return unicode.locale != static_cast<locale_t>(nullptr) && iswalpha_l(static_cast<wint_t>(code), unicode.locale) != 0;
}

// A combining mark (an accent, a virama): part of the letter before it.
bool IsCombiningMark(char32_t code)
{
    const CUnicodeClasses& unicode = Unicode();
    return code >= 0x300 && unicode.combining != 0 &&
           iswctype_l(static_cast<wint_t>(code), unicode.combining, unicode.locale) != 0;
}

// afterLetter: the character before is a letter (or a mark on one), which a mark may follow.
bool IsAllowed(char32_t code, bool afterLetter)
{
    return IsLetter(code) || (code >= '0' && code <= '9') || code == ' ' || code == '-' || code == '_' ||
           code == '.' || (afterLetter && IsCombiningMark(code));
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

int BuiltInClassOf(std::string_view name)
{
    for (int c = 0; c < kClassCount; ++c) {
        if (name == GestureNames[c])
            return c;
    }
    return -1;
}

CNameCheck Problem(ENameProblem problem, std::size_t offset)
{
    CNameCheck check;
    check.problem = problem;
    check.offset = offset;
    return check;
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
    error.line = line;
    error.column = firstColumn;
    error.text = Quoted(name);
    if (names.size() == kMaxGestureCount) {
        error.kind = EKind::TooMany;
        return false;
    }
    error.name = CheckGestureName(name);
    if (!error.name) {
        error.kind = EKind::BadName;
        error.column = firstColumn + static_cast<long>(error.name.offset);
        return false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            error.kind = EKind::Duplicate;
            error.firstLine = lines[i];
            return false;
        }
    }
    names.emplace_back(name);
    return true;
}

bool Report(const CGestureSetError& found, std::string* error, CGestureSetError* failure)
{
    if (error != nullptr)
        *error = GestureSetErrorText(found);
    if (failure != nullptr)
        *failure = found;
    return false;
}

} // namespace

CNameCheck CheckGestureName(std::string_view name)
{
    if (name.empty())
        return Problem(ENameProblem::Empty, 0);
    if (BuiltInClassOf(name) >= 0)
        return {};
    if (name.size() > kMaxGestureNameBytes)
        return Problem(ENameProblem::TooLong, kMaxGestureNameBytes);
    bool afterLetter = false;
    for (std::size_t at = 0; at < name.size();) {
        const CDecoded decoded = DecodeUtf8(name, at);
        if (decoded.length == 0)
            return Problem(ENameProblem::NotUtf8, at);
        const bool allowed = IsAllowed(decoded.code, afterLetter);
        afterLetter = IsLetter(decoded.code) || (afterLetter && IsCombiningMark(decoded.code));
        if (!allowed) {
            CNameCheck check = Problem(ENameProblem::BadCharacter, at);
            check.character = std::string(name.substr(at, decoded.length));
            return check;
        }
        at += decoded.length;
    }
    if (name.front() == ' ')
        return Problem(ENameProblem::OuterSpace, 0);
    if (name.back() == ' ')
        return Problem(ENameProblem::OuterSpace, name.size() - 1);
    if (EqualIgnoringAsciiCase(name, "unknown") || name == "?")
        return Problem(ENameProblem::Reserved, 0);
    for (int c = 0; c < kClassCount; ++c) {
        if (EqualIgnoringAsciiCase(name, GestureNames[c])) {
            CNameCheck check = Problem(ENameProblem::BuiltInOtherCase, 0);
            check.builtIn = GestureNames[c];
            return check;
        }
    }
    return {};
}

std::string NameProblemText(std::string_view name, const CNameCheck& check)
{
    std::string quoted(1, '\'');
    quoted.append(Quoted(name)).append(1, '\''); // appended: GCC 12 warns wrongly on "'" + ...
    switch (check.problem) {
    case ENameProblem::None:
        return "";
    case ENameProblem::Empty:
        return "a gesture name needs at least one character";
    case ENameProblem::TooLong:
        return quoted + " is longer than " + std::to_string(kMaxGestureNameBytes) + " bytes";
    case ENameProblem::NotUtf8:
        return quoted + " is not valid UTF-8";
    case ENameProblem::BadCharacter:
        return quoted + " holds '" + check.character +
               "': a name is made of letters, digits, spaces, '-', '_' and '.'";
    case ENameProblem::OuterSpace:
        return quoted + " starts or ends with a space";
    case ENameProblem::Reserved:
        return quoted + " is what the programs print for a stroke left unnamed";
    case ENameProblem::BuiltInOtherCase:
        return quoted + " is the built-in gesture '" + check.builtIn + "' in another case";
    }
    return "";
}

std::string GestureSetErrorText(const CGestureSetError& error)
{
    const std::string where =
        "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": ";
    switch (error.kind) {
    case EKind::None:
        return "";
    case EKind::BadName:
        return where + NameProblemText(error.text, error.name);
    case EKind::Duplicate:
        return where + "'" + error.text + "' is named already on line " + std::to_string(error.firstLine);
    case EKind::TooMany:
        return where + "more than " + std::to_string(kMaxGestureCount) + " gestures";
    case EKind::TooFew:
        return std::to_string(error.count) + (error.count == 1 ? " gesture" : " gestures") + ", fewer than the " +
               std::to_string(kMinGestureCount) + " a set needs";
    }
    return "";
}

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
        found = CGestureSetError{};
        found.kind = EKind::TooFew;
        found.count = checked.size();
        return Report(found, nullptr, error);
    }
    set.m_names = std::move(checked);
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

std::string GestureSetText(const CGestureSet& set)
{
    std::string text;
    for (const std::string& name : set.Names())
        text.append(name).append(1, '\n');
    return text;
}

} // namespace tarlo
