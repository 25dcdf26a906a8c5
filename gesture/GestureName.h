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
    Reserved,         // "?", "unknown" or "rejected" in any case: what the programs print for a stroke
                      // left unnamed
    BuiltInOtherCase, // `builtIn` is the built-in name it spells in another case ("Circle"), or,
                      // with name forms, that looks the same once folded ("ｃircle")
    TooManyMarks,     // the combining mark at `at` is one more than a letter may carry
    NotNfc,           // with name forms: the name is not in Unicode NFC (an "e" and a combining acute)
};

// A letter carries at most this many combining marks (Vietnamese writes two on one letter).
inline constexpr std::size_t kMaxCombiningMarks = 3;

// The Unicode forms the C library does not give, for names that look the same while their bytes
// differ: a program with Qt sets them once at its start (session/NameForms.h); without them a
// name is taken in any normal form and compared as bytes.
struct CNameForms {
    std::string (*nfc)(std::string_view name) = nullptr;    // the name in NFC
    std::string (*folded)(std::string_view name) = nullptr; // compatibility-decomposed (NFKD), case-folded
};
void SetNameForms(const CNameForms& forms);
// Two names look the same when their keys are equal: the folded form, or the name itself when
// no forms are set.
std::string LookAlikeKey(std::string_view name);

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

// A name: 1 to 40 bytes of UTF-8 made of letters (any script, with at most kMaxCombiningMarks
// combining marks each), digits, spaces, '-', '_' and '.', not starting or ending with a space;
// not "?", "unknown" nor "rejected" in any case, which the programs print for a stroke left
// unnamed; not a built-in name in another case ("Circle"). With name forms set, also in NFC, and
// not a built-in name once folded. Every built-in name passes.
CGestureNameCheck CheckGestureName(std::string_view name);

} // namespace tarlo
