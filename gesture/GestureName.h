// What may name a gesture: a built-in name, or one a user chooses. The rule is one for every file
// that names gestures, so a name accepted in one is accepted in all. Standard library only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo {

// A name is at most this many bytes of UTF-8.
inline constexpr std::size_t kMaxGestureNameBytes = 40;

// Why a name is refused: at byte offset `at` of the name (0-based), for `reason` (English, a few
// words, without the name). ok: the name may name a gesture.
struct CGestureNameCheck {
    bool ok = false;
    std::size_t at = 0;
    std::string reason;
};

// A name: 1 to 40 bytes of UTF-8 made of letters (any script), digits, spaces, '-', '_' and
// '.', not starting or ending with a space; not "?" nor "unknown", which name a stroke left
// unnamed; not a built-in name in another case ("Circle"). Every built-in name passes.
CGestureNameCheck CheckGestureName(std::string_view name);

} // namespace tarlo
