// The naming rule. Letters are told by the C library's Unicode tables (the C.UTF-8 locale, asked
// through a locale object of our own so that the program's locale plays no part), so that a
// name may be written in any script.
#include "gesture/GestureName.h"

#include "gesture/GestureTables.h"

#include <locale.h>
#include <wctype.h>

namespace tarlo {

namespace {

// The code point of the UTF-8 sequence at text[at], its length in *length; false for a byte
// that starts no well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included), so that a name is always valid UTF-8.
bool DecodeUtf8(std::string_view text, std::size_t at, char32_t* codePoint, std::size_t* length)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t count = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        *length = 1;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        count = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (at + count > text.size())
        return false;
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *codePoint = value;
    *length = count;
    return true;
}

// The C library's Unicode classes, built once for the process.
struct CUnicode {
    CUnicode()
        : locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
          combining(locale != static_cast<locale_t>(nullptr) ? ::wctype_l("combining", locale) : 0)
    {
    }
    locale_t locale;
    wctype_t combining;
};

const CUnicode& Unicode()
{
    static const CUnicode unicode;
    return unicode;
}

// Letters and digits of every script, as Unicode classes them.
bool IsLetterOrDigit(char32_t c)
{
    const CUnicode& unicode = Unicode();
    if (c < 0x80 || unicode.locale == static_cast<locale_t>(nullptr))
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ::iswalnum_l(static_cast<wint_t>(c), unicode.locale) != 0;
}

// A combining mark (an accent, a vowel sign, a virama): part of the letter it follows.
bool IsCombiningMark(char32_t c)
{
    const CUnicode& unicode = Unicode();
    return c >= 0x300 && unicode.combining != 0 &&
           ::iswctype_l(static_cast<wint_t>(c), unicode.combining, unicode.locale) != 0;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

CNameForms& Forms()
{
    static CNameForms forms;
    return forms;
}

CGestureNameCheck Refuse(ENameProblem problem, std::size_t at, const char* reason)
{
    CGestureNameCheck check;
    check.at = at;
    check.reason = reason;
    check.problem = problem;
    return check;
}

} // namespace

void SetNameForms(const CNameForms& forms) { Forms() = forms; }

std::string LookAlikeKey(std::string_view name)
{
    return Forms().folded != nullptr ? Forms().folded(name) : std::string(name);
}

CGestureNameCheck CheckGestureName(std::string_view name)
{
    if (name.empty())
        return Refuse(ENameProblem::Empty, 0, "a gesture name cannot be empty");
    if (name.front() == ' ')
        return Refuse(ENameProblem::OuterSpace, 0, "a gesture name cannot start with a space");
    bool afterLetter = false; // a combining mark must follow a letter (or another mark on one)
    std::size_t marks = 0;    // on the letter before
    for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
        char32_t c = 0;
        if (!DecodeUtf8(name, at, &c, &length))
            return Refuse(ENameProblem::NotUtf8, at, "a gesture name must be UTF-8");
        if (at + length > kMaxGestureNameBytes)
            return Refuse(ENameProblem::TooLong, at, "a gesture name is at most 40 bytes long");
        const bool mark = afterLetter && IsCombiningMark(c);
        if (!IsLetterOrDigit(c) && !mark && c != ' ' && c != '-' && c != '_' && c != '.') {
            CGestureNameCheck check = Refuse(ENameProblem::BadCharacter, at,
                                             "a gesture name holds only letters, digits, spaces, '-', '_' and '.'");
            check.character = std::string(name.substr(at, length));
            return check;
        }
        marks = mark ? marks + 1 : 0;
        if (marks > kMaxCombiningMarks)
            return Refuse(ENameProblem::TooManyMarks, at, "a letter carries at most 3 combining marks");
        afterLetter = mark || (IsLetterOrDigit(c) && !(c >= '0' && c <= '9'));
    }
    if (name.back() == ' ')
        return Refuse(ENameProblem::OuterSpace, name.size() - 1, "a gesture name cannot end with a space");
    if (EqualIgnoringAsciiCase(name, "unknown"))
        return Refuse(ENameProblem::Reserved, 0, "'unknown' names a stroke left unnamed");
    if (EqualIgnoringAsciiCase(name, "rejected"))
        return Refuse(ENameProblem::Reserved, 0, "'rejected' is what recognize prints for a line it cannot take");
    const CNameForms& forms = Forms();
    if (forms.nfc != nullptr && forms.nfc(name) != name)
        return Refuse(ENameProblem::NotNfc, 0,
                      "a gesture name is in Unicode NFC (a letter and its accent written as one character)");
    const std::string key = LookAlikeKey(name);
    for (const char* builtIn : GestureNames) {
        const bool lookAlike = forms.folded != nullptr && key == LookAlikeKey(builtIn);
        if (name != builtIn && (EqualIgnoringAsciiCase(name, builtIn) || lookAlike)) {
            CGestureNameCheck check =
                Refuse(ENameProblem::BuiltInOtherCase, 0, "a built-in gesture name in another case");
            check.reason.append(" ('").append(builtIn).append("')");
            check.builtIn = builtIn;
            return check;
        }
    }
    CGestureNameCheck check;
    check.ok = true;
    return check;
}

} // namespace tarlo
