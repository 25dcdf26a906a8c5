// CGestureSet: the gestures a network names, in output order: built-in gestures (by their class
// name) and new ones the user named (GestureName.h's rule), and the text form of gestures.txt
// (one name per line). Knows nothing of files, strokes or the network.
#pragma once

#include "gesture/GestureName.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo {

inline constexpr std::size_t kMinGestureCount = 2;
inline constexpr std::size_t kMaxGestureCount = 256;
// Why names make no set; line and column (1-based, column in bytes) when they come from text.
struct CGestureSetError {
    enum class EKind {
        None,
        BadName,   // name says why (column: where); text holds the name (its first 40 bytes, then "...")
        Duplicate, // text named already at firstLine (the position of the first, for a list), as
                   // firstText: the same bytes, or a name that looks the same (LookAlikeKey)
        TooMany,   // the name beyond kMaxGestureCount
        TooFew,    // count names, fewer than kMinGestureCount
    };
    EKind kind = EKind::None;
    long line = 0;
    long column = 0;
    CGestureNameCheck name;
    std::string text;
    long firstLine = 0;
    std::string firstText;
    std::size_t count = 0;
};

// The problem in English, "line 3, column 7: ..." when it has a line.
std::string GestureSetErrorText(const CGestureSetError& error);

class CGestureSet {
public:
    // The default set: the 29 built-in gestures in class order.
    CGestureSet();

    // names: each acceptable, no two equal, 2 to 256 of them. False with the reason otherwise
    // (line is then the 1-based position in names), set unchanged.
    static bool FromNames(std::vector<std::string> names, CGestureSet& set, CGestureSetError* error = nullptr);

    std::size_t Count() const { return m_names.size(); }
    // index < Count(): the name of output index.
    const std::string& Name(std::size_t index) const { return m_names[index]; }
    const std::vector<std::string>& Names() const { return m_names; }
    // The built-in class (0..28, a row of the gesture tables) of output index, or -1 for a new gesture.
    int BuiltInClass(std::size_t index) const { return m_builtIn[index]; }
    bool IsBuiltIn(std::size_t index) const { return m_builtIn[index] >= 0; }
    // The output index of name, or -1.
    int IndexOf(std::string_view name) const;
    // Exactly the 29 built-ins in class order: the network, its file and its training are then
    // those of a program that knows no gesture set.
    bool IsDefault() const;

    friend bool operator==(const CGestureSet& a, const CGestureSet& b) { return a.m_names == b.m_names; }

private:
    std::vector<std::string> m_names;
    std::vector<int> m_builtIn;
};

// The text of gestures.txt: one name per line in output order; lines empty or of blanks only
// and lines starting with '#' are skipped; lines end with LF, CRLF or a lone CR. False at the
// first problem (line and column in failure, "line 3, column 7: ..." in *error), set unchanged.
bool ParseGestureSet(std::string_view text, CGestureSet& set, std::string* error = nullptr,
                     CGestureSetError* failure = nullptr);

// The set as gestures.txt text: its names, one per line, each ended by "\n".
std::string GestureSetText(const CGestureSet& set);

} // namespace tarlo
