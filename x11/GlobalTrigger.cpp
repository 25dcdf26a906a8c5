/*
 * Turns the text of three command-line values into a trigger, a pixel count and a hold time. The
 * parsers stand alone but share one contract: on success they write the output and return true, on
 * bad input they write only the error message and return false. Modifier names are lower-cased
 * before the lookup, so CTRL+1 reads like ctrl+1.
 */
#include "x11/GlobalTrigger.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarlo {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The mask of a modifier's name; 0 for no modifier.
std::uint16_t ModifierMask(std::string_view name)
{
    const std::string lower = Lower(name);
    if (lower == "ctrl")
        return kControlMask;
    if (lower == "shift")
        return kShiftMask;
    if (lower == "alt")
        return kAltMask;
    if (lower == "super")
        return kSuperMask;
    return 0;
}

} // namespace

bool ParseGlobalTrigger(const std::string& text, CGlobalTrigger* trigger, std::string* error)
{
    const auto refuse = [&] {
        *error = "--global needs a mouse button 1 to 9, with modifiers ctrl, shift, alt or super before it "
                 "(3, ctrl+1, super+shift+1), not '" +
                 text + "'";
        return false;
    };
    CGlobalTrigger parsed;
    std::string_view rest = text;
    for (std::size_t plus; (plus = rest.find('+')) != std::string_view::npos; rest.remove_prefix(plus + 1)) {
        const std::uint16_t mask = ModifierMask(rest.substr(0, plus));
        // Mask 0 also catches an empty name, as in +3; the second test refuses a repeat such as
        // ctrl+ctrl+1.
        if (mask == 0 || (parsed.modifiers & mask) != 0)
            return refuse();
        parsed.modifiers |= mask;
    }
    if (rest.size() != 1 || rest[0] < '1' || rest[0] > '9')
        return refuse();
    parsed.button = rest[0] - '0';
    parsed.text = text;
    *trigger = parsed;
    return true;
}

bool ParseGlobalThreshold(const std::string& text, int* pixels, std::string* error)
{
    // Admitting only one to four digits keeps std::stoi from throwing; other text becomes 0, which
    // the range test refuses.
    const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const int value = digits ? std::stoi(text) : 0;
    if (value < 1 || value > 1000) {
        *error = "--global-threshold needs a whole number of pixels from 1 to 1000, not '" + text + "'";
        return false;
    }
    *pixels = value;
    return true;
}

bool ParseGlobalHold(const std::string& text, int* milliseconds, std::string* error)
{
    const bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    // 0 is a valid hold time, so -1 marks bad text here.
    const int value = digits ? std::stoi(text) : -1;
    if (value < 0 || value > kMaxGlobalHoldMs) {
        *error = "--global-hold needs a whole number of milliseconds from 0 to " + std::to_string(kMaxGlobalHoldMs) +
                 ", not '" + text + "'";
        return false;
    }
    *milliseconds = value;
    return true;
}

} // namespace tarlo
