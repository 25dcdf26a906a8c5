// The points' text form: what a line of points reads as, where a fault is found (the coordinate's
// start for one beyond 32 bits), the line's end in each of its three forms, and a bound on the
// points a caller takes.
#include "gesture/PointText.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tarlo {
namespace {

using namespace std::string_literals;

// What one call to ReadPoints leaves behind: its verdict, the points it handed over and how far it
// moved the source.
struct CRead {
    CPointTextResult result;
    CPointArray points;
    std::size_t consumed = 0; // bytes taken from the text, line end included
};

// The default bound is far above what the rows hold, so only rows that set their own can reach it.
CRead Read(std::string_view text, std::size_t maxPoints = 1000)
{
    CRead read;
    CTextSource source(text);
    // Points arrive through the callback one at a time, so those read before a fault stay in the
    // array when the call fails.
    read.result = ReadPoints(
        source, [&](CPoint p) { read.points.push_back(p); }, maxPoints);
    // Taken after the call, since reading is what advances the source.
    read.consumed = source.Position();
    return read;
}

TEST(PointText, LinesOfPoints)
{
    // The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus sign is applied to it.
    const struct {
        std::string text;
        CPointArray points;
        // Differs from consumed by the length of the line end: for "1,2\r\nnext" the line ends at
        // 3 and 5 bytes are taken, which leaves the source at "next".
        std::size_t end;      // offset of the line's end
        std::size_t consumed; // line end included
        const char* why;
    } rows[] = {
        {"10,20 11,24", {{10, 20}, {11, 24}}, 11, 11, "the end of the text ends the line"},
        {" \t1,2\t\t3,4  ", {{1, 2}, {3, 4}}, 12, 12, "spaces and tabs before, between and after"},
        {"", {}, 0, 0, "no points"},
        {"1,2\nnext", {{1, 2}}, 3, 4, "LF"},
        {"1,2\r\nnext", {{1, 2}}, 3, 5, "CRLF is one line end"},
        {"1,2\rnext", {{1, 2}}, 3, 4, "a lone CR, the next line kept"},
        {"1,2\r", {{1, 2}}, 3, 4, "a CR at the end of the text"},
        {"-2147483648,2147483647 0,-0", {{-2147483647 - 1, 2147483647}, {0, 0}}, 27, 27, "the 32-bit ends"},
        {"007,-0012", {{7, -12}}, 9, 9, "leading zeros"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const CRead read = Read(row.text);
        EXPECT_EQ(read.result.result, EPointText::Ok);
        EXPECT_EQ(read.points, row.points);
        EXPECT_EQ(read.result.offset, row.end);
        EXPECT_EQ(read.consumed, row.consumed);
    }
}

TEST(PointText, AFaultIsFoundWhereItIs)
{
    // Far more digits than any integer type holds: the fault must still be out of range, at offset
    // 2 where the coordinate starts.
    const std::string manyDigits = "1," + std::string(100, '9');
    const struct {
        std::string text;
        // Reaching the bound is no fault, only a further point is: with a bound of 2, "1,1 2,2 "
        // passes, while "1,1 2,2 3,3" fails at 8, where the third point starts.
        std::size_t maxPoints;
        EPointText result;
        // A bad point is reported at the byte that cannot continue it, so "1.5,2" fails at 1; a
        // value out of range is reported back at its first byte, sign included.
        std::size_t offset;
        // A point is handed over only once a blank or the end of the line follows it: "1,2,3"
        // fails at its second comma and gives no point, while "1,2 x" gives one.
        std::size_t pointsBefore;
        const char* why;
    } rows[] = {
        {"1,2 x", 1000, EPointText::BadPoint, 4, 1, "no digit"},
        {"1;2", 1000, EPointText::BadPoint, 1, 0, "no comma"},
        {"1,2,3", 1000, EPointText::BadPoint, 3, 0, "a point runs on"},
        {"1,", 1000, EPointText::BadPoint, 2, 0, "the end of the text counts as one byte past the last"},
        {"1,2 3", 1000, EPointText::BadPoint, 5, 1, "half a point"},
        {"+1,2", 1000, EPointText::BadPoint, 0, 0, "no plus sign"},
        {"- 1,2", 1000, EPointText::BadPoint, 1, 0, "a sign alone"},
        {"1.5,2", 1000, EPointText::BadPoint, 1, 0, "no fraction"},
        {"1,2147483648", 1000, EPointText::OutOfRange, 2, 0, "2^31: at the coordinate's start"},
        {"5,5 -2147483649,0", 1000, EPointText::OutOfRange, 4, 1, "below -2^31, at its sign"},
        {manyDigits, 1000, EPointText::OutOfRange, 2, 0, "a hundred digits do not overflow"},
        {"1,1 2,2 3,3", 2, EPointText::TooManyPoints, 8, 2, "at the first point past the bound"},
        {"1,1 2,2 ", 2, EPointText::Ok, 8, 2, "blanks after the last point taken"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const CRead read = Read(row.text, row.maxPoints);
        EXPECT_EQ(read.result.result, row.result);
        EXPECT_EQ(read.result.offset, row.offset);
        EXPECT_EQ(read.points.size(), row.pointsBefore);
    }
}

// The reader of texts in memory takes a quicker way through points of the usual form and hands
// anything else to the careful reader: on request-like texts, most of them well formed, some with
// an odd piece anywhere, both give the same points, the same result and the same offset.
TEST(PointText, TheQuickReaderOfATextAgreesWithTheCarefulOne)
{
    const std::vector<std::string> odd = {
        "-",           ",",           "+1",           "x",         std::string(1, '\0'),   "\x03",       "\r",
        "\n",          "\r\n",        "1.5",          "123456789", "1234567890",           "2147483647", "2147483648",
        "-2147483648", "-2147483649", "000000000007", "-0",        "99999999999999999999", "--1",        "1,,2",
        "\xff",        "\t\t",        "  ",           "1,2,3",     "-123456789",           "0,-",        "9,9-",
    };
    std::mt19937 random(26);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto number = [&] {
        const int digits = 1 + pick(pick(4) == 0 ? 11 : 4);
        std::string text = pick(3) == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + pick(10));
        return text;
    };
    const std::size_t bounds[] = {0, 1, 2, 3, 17, 1000, std::numeric_limits<std::size_t>::max()};
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text = pick(4) == 0 ? " \t"s.substr(0, 1 + pick(2)) : "";
        const int points = pick(40);
        for (int i = 0; i < points; ++i) {
            if (i > 0)
                text += pick(8) == 0 ? "\t" : pick(8) == 0 ? "   " : " ";
            text += pick(30) == 0 ? odd[static_cast<std::size_t>(pick(static_cast<int>(odd.size())))]
                                  : number() + "," + number();
            if (pick(60) == 0) // a piece inside a point
                text.insert(static_cast<std::size_t>(pick(static_cast<int>(text.size()) + 1)),
                            odd[static_cast<std::size_t>(pick(static_cast<int>(odd.size())))]);
        }
        if (pick(5) == 0)
            text += pick(2) == 0 ? " " : odd[static_cast<std::size_t>(pick(static_cast<int>(odd.size())))];
        const std::size_t maxPoints = bounds[pick(static_cast<int>(std::size(bounds)))];

        const CRead careful = Read(text, maxPoints);
        CPointArray quickPoints;
        const CPointTextResult quick = ReadPointsInText(
            text, [&](CPoint p) { quickPoints.push_back(p); }, maxPoints);
        SCOPED_TRACE(::testing::PrintToString(text) + " at most " + std::to_string(maxPoints));
        ASSERT_EQ(quick.result, careful.result.result);
        ASSERT_EQ(quick.offset, careful.result.offset);
        ASSERT_EQ(quickPoints, careful.points);
    }
}

// The writer's text is the reader's: the 32-bit extremes and negative zero-crossings come back.
TEST(PointText, WhatIsWrittenReadsBack)
{
    const CPointArray points = {{INT32_MIN, INT32_MAX}, {-1, 0}, {7, -7}};
    std::string text;
    AppendPointText(text, points);
    EXPECT_EQ(text, "-2147483648,2147483647 -1,0 7,-7");
    const CRead read = Read(text);
    EXPECT_EQ(read.result.result, EPointText::Ok);
    EXPECT_EQ(read.points, points);
    text.clear();
    AppendPointText(text, {});
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace tarlo
