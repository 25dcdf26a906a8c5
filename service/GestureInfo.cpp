/*
 * Turns gesture announcements into text and a detailed one back into fields. ParseGestureInfo
 * walks the words up to the name; plain fields are converted as they come, while the four box
 * words are kept as text and converted together once the name is reached. So a box is given whole
 * or not at all, with the reason in the reading. The functions share no state: results go only to
 * the return value and the caller's objects.
 */
#include "service/GestureInfo.h"

#include "service/RecognizeRequest.h"

#include <charconv>
#include <optional>

namespace tarlo {

namespace {

// A whole decimal number of T, an optional '-' and digits, nothing else. *outOfRange (when
// given) tells a whole number beyond T's range from text that is none.
template <typename T>
bool ParseWhole(std::string_view text, T& value, bool* outOfRange = nullptr)
{
    if (outOfRange != nullptr)
        *outOfRange = false;
    if (text.empty() || text[0] == '+')
        return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before the range: from_chars passes over all the digits of a number too large, so
    // 99999999999999999999 is out of range, but the same with an "x" after it is not a number.
    if (end != text.data() + text.size())
        return false;
    if (status == std::errc::result_out_of_range && outOfRange != nullptr)
        *outOfRange = true;
    return status == std::errc();
}

constexpr std::string_view kBoxKeys[4] = {"x", "y", "w", "h"};

// The box from the texts of x, y, w and h: all four integers, or no box (and, unless none was
// given, the first that is missing or wrong in boxProblem).
void ReadBox(const std::optional<std::string_view> (&values)[4], CGestureInfo& info, CGestureInfoReading& reading)
{
    // No box word at all is no problem: hasBox stays false and boxProblem empty, which tells this
    // case from a faulty box.
    if (!values[0] && !values[1] && !values[2] && !values[3])
        return;
    CGestureBox box;
    std::int64_t* const targets[4] = {&box.x, &box.y, &box.w, &box.h};
    // Goes in the order x, y, w, h, not that of the text, and stops at the first fault: "y=1.5 w=3
    // h=4" is reported as "no x".
    for (int i = 0; i < 4; ++i) {
        if (!values[i]) {
            reading.boxProblem = "no " + std::string(kBoxKeys[i]);
            return;
        }
        bool outOfRange = false;
        if (!ParseWhole(*values[i], *targets[i], &outOfRange)) {
            constexpr std::size_t kQuoted = 20; // bus text is quoted in messages, but not all of it
            reading.boxProblem = std::string(kBoxKeys[i]) + "='" + PrintableExcerpt(*values[i], kQuoted) + "', " +
                                 (outOfRange ? "out of range" : "not a whole number");
            return;
        }
    }
    // Copied only when all four were read, so a fault at h leaves no half-filled box in info.
    info.box = box;
    reading.hasBox = true;
}

// The other fields, each read when it is a number.
void ReadField(std::string_view key, std::string_view value, CGestureInfo& info)
{
    if (key == "id") {
        ParseWhole(value, info.id);
    } else if (key == "score") {
        // Read into a local first: from "0.9x" from_chars stores 0.9 before the end test fails,
        // and info.score must not take it.
        float score = 0.0f;
        const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), score);
        if (status == std::errc() && end == value.data() + value.size())
            info.score = score;
    } else if (key == "t0") {
        ParseWhole(value, info.pressMs);
    } else if (key == "t1") {
        ParseWhole(value, info.releaseMs);
    } else if (key == "points") {
        ParseWhole(value, info.points);
    } else if (key == "strokes") {
        ParseWhole(value, info.strokes);
    }
}

} // namespace

std::string GestureText(std::string_view prefix, std::string_view name)
{
    return std::string(prefix) + " Gesture=" + std::string(name);
}

std::string GestureInfoText(std::string_view prefix, const CGestureInfo& info)
{
    return std::string(prefix) + " GestureInfo id=" + std::to_string(info.id) + " score=" + FormatScore(info.score) +
           " x=" + std::to_string(info.box.x) + " y=" + std::to_string(info.box.y) +
           " w=" + std::to_string(info.box.w) + " h=" + std::to_string(info.box.h) +
           " t0=" + std::to_string(info.pressMs) + " t1=" + std::to_string(info.releaseMs) +
           " points=" + std::to_string(info.points) + " strokes=" + std::to_string(info.strokes) + " name=" + info.name;
}

// The character after "Gesture" keeps the two expressions apart: '=' here, 'I' in the detailed
// one.
std::string GestureExpression(std::string_view prefix) { return AnchoredExpression(prefix, " Gesture=(.*)$"); }

std::string GestureInfoExpression(std::string_view prefix) { return AnchoredExpression(prefix, " GestureInfo (.*)$"); }

bool ParseGestureInfo(std::string_view fields, CGestureInfo& info, CGestureInfoReading& reading)
{
    // Both are reset, so objects used again carry nothing over from an earlier text.
    info = CGestureInfo{};
    reading = CGestureInfoReading{};
    std::optional<std::string_view> box[4]; // x, y, w, h as given
    for (std::size_t begin = 0; begin < fields.size();) {
        // Tested only where a word begins, so "surname=x" is an ordinary unknown key. For "id=7
        // x=10 name=a b" begin goes 0, 5, 10 and the name is "a b".
        if (fields.substr(begin).starts_with("name=")) {
            info.name = fields.substr(begin + 5);
            ReadBox(box, info, reading);
            return true;
        }
        std::size_t end = fields.find(' ', begin);
        if (end == std::string_view::npos)
            end = fields.size();
        const std::string_view word = fields.substr(begin, end - begin);
        // A word without '=' is skipped, as is the empty one between two spaces.
        if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            const std::string_view key = word.substr(0, equals), value = word.substr(equals + 1);
            for (int i = 0; i < 4; ++i) {
                // A key given twice keeps its last value. The views point into fields, which
                // outlives them as ReadBox runs within this call.
                if (key == kBoxKeys[i])
                    box[i] = value;
            }
            ReadField(key, value, info);
        }
        begin = end + 1;
    }
    return false;
}

std::string PrintableExcerpt(std::string_view text, std::size_t maxBytes)
{
    std::string excerpt(text.substr(0, maxBytes));
    for (char& c : excerpt) {
        // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would be
        // negative and all turn into '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    // Compares the whole text, as excerpt is already cut; the dots come on top of maxBytes, so 25
    // bytes cut at 20 give 23.
    return text.size() > maxBytes ? excerpt + "..." : excerpt;
}

} // namespace tarlo
