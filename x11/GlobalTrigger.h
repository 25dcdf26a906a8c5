// The trigger of desktop-wide strokes (tarlo --global TRIGGER): a mouse button, 1 to 9, held
// with a set of modifier keys, written "3", "ctrl+1", "super+shift+1". Plain C++, no Qt, no X:
// the modifiers are the X protocol's own mask bits, which the grab takes as they are.
#pragma once

#include <cstdint>
#include <string>

namespace tarlo {

// Modifier bits as the X protocol numbers them (core protocol, KeyButMask).
inline constexpr std::uint16_t kShiftMask = 1u << 0;
inline constexpr std::uint16_t kControlMask = 1u << 2;
inline constexpr std::uint16_t kAltMask = 1u << 3;   // Mod1, where every X keymap puts Alt
inline constexpr std::uint16_t kSuperMask = 1u << 6; // Mod4, where every X keymap puts Super

// The trigger without a value: the right button alone.
inline constexpr const char* kDefaultGlobalTrigger = "3";
// How far the pointer must move, in logical pixels, before a press of the trigger is a stroke
// rather than a click (tarlo --global-threshold PX).
inline constexpr int kDefaultGlobalThreshold = 8;
// How long, in milliseconds, a press of the trigger may stay within the threshold before it is
// handed back at once as a held press (tarlo --global-hold MS; 0: never, a click at the release).
inline constexpr int kDefaultGlobalHoldMs = 250;
inline constexpr int kMaxGlobalHoldMs = 10000;

struct CGlobalTrigger {
    int button = 3;              // 1 .. 9
    std::uint16_t modifiers = 0; // kShiftMask | kControlMask | kAltMask | kSuperMask
    std::string text = "3";      // as the user wrote it, to name it in messages
};

// Why the trigger could not be taken (CGlobalGestures::Start), for a message in the user's language.
enum class EGlobalStartFailure {
    None,
    NoDisplay, // the X display cannot be opened
    NoXTest,   // the X server has no XTEST extension, which hands clicks back
    Held,      // another program already grabs the trigger
    Refused,   // the X server refused the grab for another reason
};

// Reads "[MODIFIER+]...BUTTON": modifiers ctrl, shift, alt, super (any case, each at most once),
// then one digit 1 to 9. False, with "--global needs ... not 'X'" in *error, for anything else.
bool ParseGlobalTrigger(const std::string& text, CGlobalTrigger* trigger, std::string* error);

// The value of --global-threshold: a whole number of logical pixels from 1 to 1000. False, with
// the complaint in *error, for anything else.
bool ParseGlobalThreshold(const std::string& text, int* pixels, std::string* error);

// The value of --global-hold: a whole number of milliseconds from 0 to kMaxGlobalHoldMs. False,
// with the complaint in *error, for anything else.
bool ParseGlobalHold(const std::string& text, int* milliseconds, std::string* error);

} // namespace tarlo
