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

// Letters and digits of every script, as Unicode classes them: the C library's C.UTF-8 tables,
// asked through a locale object of our own so that the program's locale plays no part.
bool IsLetterOrDigit(char32_t c)
{
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x80 || unicode == static_cast<locale_t>(nullptr))
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ::iswalnum_l(static_cast<wint_t>(c), unicode) != 0;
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

CGestureNameCheck Refuse(std::size_t at, const char* reason)
{
    return CGestureNameCheck{false, at, reason};
}

} // namespace

CGestureNameCheck CheckGestureName(std::string_view name)
{
    if (name.empty())
        return Refuse(0, "a gesture name cannot be empty");
    if (name.front() == ' ')
        return Refuse(0, "a gesture name cannot start with a space");
    for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
        char32_t c = 0;
        if (!DecodeUtf8(name, at, &c, &length))
            return Refuse(at, "a gesture name must be UTF-8");
        if (at + length > kMaxGestureNameBytes)
            return Refuse(at, "a gesture name is at most 40 bytes long");
        if (!IsLetterOrDigit(c) && c != ' ' && c != '-' && c != '_' && c != '.')
            return Refuse(at, "a gesture name holds only letters, digits, spaces, '-', '_' and '.'");
    }
    if (name.back() == ' ')
        return Refuse(name.size() - 1, "a gesture name cannot end with a space");
    if (name == "unknown")
        return Refuse(0, "'unknown' names a stroke left unnamed");
    for (const char* builtIn : GestureNames) {
        if (name != builtIn && EqualIgnoringAsciiCase(name, builtIn))
            return Refuse(0, "a built-in gesture name in another case");
    }
    return CGestureNameCheck{true, 0, ""};
}

} // namespace tarlo
