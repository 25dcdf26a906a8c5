// The text form of a stroke's points, written and read by the examples file and by tarlo-cli: "x,y x,y ...",
// each coordinate an optional '-' and decimal digits within 32 bits, points separated by spaces or
// tabs, up to the line's end ("\n", "\r\n", a lone "\r") or the end of the text. Header only;
// standard library only.
#pragma once

#include "gesture/Point.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace tarlo {

// What a source answers once its text is over (the value of EOF).
inline constexpr int kEndOfText = -1;

enum class EPointText {
    Ok,
    BadPoint,      // not a point "x,y" of whole numbers
    OutOfRange,    // a coordinate beyond 32 bits
    TooManyPoints, // one point more than the caller takes
};

struct CPointTextResult {
    EPointText result = EPointText::Ok;
    // 0-based, in bytes from where reading started: for a fault, where it is (for OutOfRange the
    // coordinate's start; the end of the text counts as one byte past the last one); for Ok,
    // where the line's end is.
    std::size_t offset = 0;
};

// The words for a fault, as both readers show them: "expected points as x,y (whole numbers)
// separated by spaces", "coordinate out of the 32-bit range"; "" for Ok and TooManyPoints.
inline const char* PointTextProblem(EPointText result)
{
    switch (result) {
    case EPointText::BadPoint:
        return "expected points as x,y (whole numbers) separated by spaces";
    case EPointText::OutOfRange:
        return "coordinate out of the 32-bit range";
    case EPointText::Ok:
    case EPointText::TooManyPoints:
        break;
    }
    return "";
}

// Reads one line of points from source and hands each to onPoint(CPoint) as soon as it is read,
// so that a caller may keep them in bounded memory however long the line. Source has int Get()
// (the next byte, 0..255, or kEndOfText) and void Unget(int byte) (puts back the byte just read;
// called only for one that follows a "\r"). Reading stops at the first fault, or after the line's
// end, which it consumes ("\r\n" as one end). maxPoints: the most points the caller takes.
template <class Source, class OnPoint>
CPointTextResult ReadPoints(Source& source, OnPoint&& onPoint,
                            std::size_t maxPoints = std::numeric_limits<std::size_t>::max())
{
    const auto isBlank = [](int c) { return c == ' ' || c == '\t'; };
    const auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
    const auto endsLine = [](int c) { return c == '\n' || c == '\r' || c == kEndOfText; };
    std::size_t offset = 0; // of c
    int c = source.Get();
    const auto next = [&] {
        c = source.Get();
        ++offset;
    };
    std::size_t count = 0;
    for (;;) {
        while (isBlank(c))
            next();
        if (endsLine(c))
            break;
        if (count == maxPoints)
            return {EPointText::TooManyPoints, offset};
        std::int32_t xy[2] = {0, 0};
        for (int axis = 0; axis < 2; ++axis) {
            if (axis == 1) {
                if (c != ',')
                    return {EPointText::BadPoint, offset};
                next();
            }
            const std::size_t start = offset;
            const bool negative = c == '-';
            if (negative)
                next();
            if (!isDigit(c))
                return {EPointText::BadPoint, offset};
            // Beyond 2^31 a magnitude is out of range already: it stops growing there, so no
            // number of digits can overflow it.
            std::int64_t magnitude = 0;
            while (isDigit(c)) {
                if (magnitude <= std::int64_t{1} << 31)
                    magnitude = magnitude * 10 + (c - '0');
                next();
            }
            const std::int64_t coordinate = negative ? -magnitude : magnitude;
            if (coordinate > std::numeric_limits<std::int32_t>::max() ||
                coordinate < std::numeric_limits<std::int32_t>::min())
                return {EPointText::OutOfRange, start};
            xy[axis] = static_cast<std::int32_t>(coordinate);
        }
        if (!isBlank(c) && !endsLine(c))
            return {EPointText::BadPoint, offset};
        onPoint(CPoint{xy[0], xy[1]});
        ++count;
    }
    const CPointTextResult ended{EPointText::Ok, offset};
    if (c == '\r') { // "\r\n" is one line end
        const int after = source.Get();
        if (after != '\n' && after != kEndOfText)
            source.Unget(after);
    }
    return ended;
}

// A Source over a text in memory.
class CTextSource {
public:
    explicit CTextSource(std::string_view text) : m_text(text) {}
    int Get() { return m_at < m_text.size() ? static_cast<unsigned char>(m_text[m_at++]) : kEndOfText; }
    void Unget(int) { --m_at; }
    // Bytes read so far.
    std::size_t Position() const { return m_at; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

namespace point_text {

// One coordinate of 1 to 9 digits at p, an optional '-' before them: true, and p past it; false
// for another form (p then anywhere). Digits beyond 9 wrap `magnitude` harmlessly: it is unsigned,
// and such a coordinate is refused.
inline bool ReadUsualCoordinate(const char*& p, const char* end, std::int32_t& value)
{
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    const char* const digits = p;
    std::uint32_t magnitude = 0;
    for (unsigned digit = 0; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
        magnitude = magnitude * 10 + digit;
    const std::ptrdiff_t length = p - digits;
    // Negated unsigned: a wrapped magnitude of 10 digits or more must not overflow a signed one.
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return length > 0 && length <= 9;
}

} // namespace point_text

// ReadPoints over a text in memory, with the same points and result (offsets from the text's
// start) as ReadPoints over CTextSource(text), but quicker: points of the usual form, "x,y" of at
// most 9 digits each (no sign but a leading '-') between spaces or tabs, are read straight from
// the text; from the first point of any other form, or a line end, the careful reader takes over.
template <class OnPoint>
CPointTextResult ReadPointsInText(std::string_view text, OnPoint&& onPoint,
                                  std::size_t maxPoints = std::numeric_limits<std::size_t>::max())
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    std::size_t count = 0;
    for (;;) {
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            return {EPointText::Ok, text.size()};
        const char* const start = p;
        if (*p != '\n' && *p != '\r' && count == maxPoints)
            return {EPointText::TooManyPoints, static_cast<std::size_t>(start - begin)};
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (!point_text::ReadUsualCoordinate(p, end, x) || p == end || *p++ != ',' ||
            !point_text::ReadUsualCoordinate(p, end, y) || (p != end && *p != ' ' && *p != '\t')) {
            // The careful reader from this point on, its offsets moved to the text's start.
            const std::size_t at = static_cast<std::size_t>(start - begin);
            CTextSource rest(text.substr(at));
            CPointTextResult read = ReadPoints(rest, onPoint, maxPoints - count);
            read.offset += at;
            return read;
        }
        onPoint(CPoint{x, y});
        ++count;
    }
}

// Appends points to text in the form the reader reads: "x,y x,y ...", one space between points,
// nothing before the first or after the last.
inline void AppendPointText(std::string& text, std::span<const CPoint> points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            text += ' ';
        text += std::to_string(points[i].x);
        text += ',';
        text += std::to_string(points[i].y);
    }
}

} // namespace tarlo
