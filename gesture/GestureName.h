// What may name a gesture: a built-in name, or one a user chooses. The rule is one for every file
// that names gestures, so a name accepted in one is accepted in all. Standard library only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo {

// A name is at most this many bytes of UTF-8.
inline constexpr std::size_t kMaxGestureNameBytes = 40;

// Why a name is refused, for callers that word their own message (the window's is French).
enum class ENameProblem {
    None,
    Empty,            // no byte at all
    TooLong,          // the character at `at` ends beyond byte 40
    NotUtf8,          // the byte at `at` starts no well-formed UTF-8 sequence
    BadCharacter,     // `character`, at `at`, is no letter (any script), digit, space, '-', '_' or '.'
    OuterSpace,       // a leading or trailing space, at `at`
    Reserved,         // "?" or "unknown" in any case: what the programs print for a stroke left unnamed
    BuiltInOtherCase, // `builtIn` is the built-in name it spells in another case ("Circle")
};

// Why a name is refused: at byte offset `at` of the name (0-based), for `reason` (English, a few
// words, without the name). ok: the name may name a gesture.
struct CGestureNameCheck {
    bool ok = false;
    std::size_t at = 0;
    std::string reason;
    ENameProblem problem = ENameProblem::None;
    std::string character; // BadCharacter: the offending character's UTF-8 bytes
    std::string builtIn;   // BuiltInOtherCase: the built-in name
};

// A name: 1 to 40 bytes of UTF-8 made of letters (any script, with the combining marks that
// write them), digits, spaces, '-', '_' and '.', not starting or ending with a space; not "?"
// nor "unknown" in any case, which name a stroke left unnamed; not a built-in name in another
// case ("Circle"). Every built-in name passes.
CGestureNameCheck CheckGestureName(std::string_view name);

} // namespace tarlo
