/*
 * Checks the line of text that describes one recognized gesture, from both ends: the exact text
 * written from a record, the same fields read back out of it, and a table of odd or damaged lines.
 * The text is a run of key=value fields after a prefix, with the name last because it may hold
 * spaces. Reading gives two separate answers: the return value says whether the line names a
 * gesture, and the reading record says whether its box can be used and, if not, why. A bad box
 * therefore never costs the name.
 */
#include "service/GestureInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarlo {
namespace {

TEST(GestureInfoText, AllFieldsInOrderTheNameLast)
{
    // The stroke count is not set here, yet the expected text has strokes=1: a fresh record stands
    // for a gesture of one stroke.
    CGestureInfo info;
    info.id = 12;
    info.score = 0.93449f;
    info.box = {.x = -20, .y = 130, .w = 301, .h = 45};
    info.pressMs = 1798000000123;
    info.releaseMs = 1798000000987;
    info.points = 2500;
    info.name = "down-left cross";
    EXPECT_EQ(GestureInfoText("Tarlo", info),
              "Tarlo GestureInfo id=12 score=0.934 x=-20 y=130 w=301 h=45 "
              "t0=1798000000123 t1=1798000000987 points=2500 strokes=1 name=down-left cross");
}

// What the writer writes, the reader reads back, every field (the score to its 3 decimals).
TEST(ParseGestureInfo, ReadsWhatTheWriterWrites)
{
    // Values that a narrower or unsigned type would spoil: x and w do not fit in 32 bits, and the
    // press time is negative. The score 0.5 is written as 0.500 and is exact in binary, so it can
    // be compared for equality afterwards.
    const CGestureInfo info{.id = 7,
                            .score = 0.5f,
                            .box = {.x = -5000000000, .y = 3, .w = 4294967296, .h = 1},
                            .pressMs = -1,
                            .releaseMs = 1798000000987,
                            .points = 1,
                            .name = "?"};
    const std::string text = GestureInfoText("Tarlo", info);
    const std::string prefix = "Tarlo GestureInfo ";
    // Must stop the test on failure: the parser takes the fields alone, and cutting the prefix off
    // a text shorter than it would throw.
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    CGestureInfo read;
    CGestureInfoReading reading;
    ASSERT_TRUE(ParseGestureInfo(std::string_view(text).substr(prefix.size()), read, reading));
    EXPECT_TRUE(reading.hasBox);
    EXPECT_EQ(read.id, info.id);
    EXPECT_EQ(read.score, info.score);
    EXPECT_EQ(read.box.x, info.box.x);
    EXPECT_EQ(read.box.y, info.box.y);
    EXPECT_EQ(read.box.w, info.box.w);
    EXPECT_EQ(read.box.h, info.box.h);
    EXPECT_EQ(read.pressMs, info.pressMs);
    EXPECT_EQ(read.releaseMs, info.releaseMs);
    EXPECT_EQ(read.points, info.points);
    EXPECT_EQ(read.name, info.name);
    // The shorter message carries the name alone, spaces included, with no other field.
    EXPECT_EQ(GestureText("Tarlo", "down-left cross"), "Tarlo Gesture=down-left cross");
}

TEST(ParseGestureInfo, ReadsTheBoxWholeOrSaysWhatIsWrong)
{
    // ok is the parser's return value. hasBox and boxProblem together tell three outcomes apart: a
    // whole box (true, empty), no box fields at all (false, empty), and a box begun but unusable
    // (false, with the reason).
    struct Case {
        std::string fields;
        bool ok;
        std::string name;
        bool hasBox;
        CGestureBox box;
        std::string boxProblem;
        const char* why;
    };
    // The quoted value in a reason is bounded and made printable. 2^63 has 19 digits and is quoted
    // whole; 100 nines are cut to 20 and "..."; the escape byte 0x1b becomes "?". One bad
    // coordinate drops all four, so w and h are not reported when only x is wrong.
    const Case cases[] = {
        {"id=1 score=0.934 x=10 y=-20 w=30 h=40 t0=1766600000000 t1=1766600000420 points=57 name=circle",
         true,
         "circle",
         true,
         {10, -20, 30, 40},
         "",
         "every field"},
        {"id=2 score=0.5 x=0 y=0 w=0 h=0 t0=1 t1=2 points=2 name=down-left cross",
         true,
         "down-left cross",
         true,
         {0, 0, 0, 0},
         "",
         "a name with a space, last"},
        {"id=3 score=0.1 x=1 y=2 w=3 h=4 t0=1 t1=2 points=9 name=?",
         true,
         "?",
         true,
         {1, 2, 3, 4},
         "",
         "below the threshold"},
        {"name=a x=1 y=2", true, "a x=1 y=2", false, {}, "", "everything after name= is the name"},
        {"future=field x=-9223372036854775808 y=9223372036854775807 w=1 h=1 name=up",
         true,
         "up",
         true,
         {INT64_MIN, INT64_MAX, 1, 1},
         "",
         "an unknown field is passed over; the 64-bit bounds, as the writer's"},
        {"x=-2147483649 y=2147483648 w=4294967296 h=1 name=up",
         true,
         "up",
         true,
         {-2147483649, 2147483648, 4294967296, 1},
         "",
         "a box beyond 32 bits, which a stroke far outside the window has"},
        {"id=1 name=up", true, "up", false, {}, "", "no box at all"},
        {"x=1.5 y=2 w=3 h=4 name=up", true, "up", false, {}, "x='1.5', not a whole number", "not an integer"},
        {"x=1 y=2 w=3 h=9223372036854775808 name=up",
         true,
         "up",
         false,
         {},
         "h='9223372036854775808', out of range",
         "beyond 64 bits"},
        {"x=+1 y=2 w=3 h=4 name=up", true, "up", false, {}, "x='+1', not a whole number", "no plus sign"},
        {"x=$(touch y=2 w=3 h=4 name=up", true, "up", false, {}, "x='$(touch', not a whole number", "hostile text"},
        {"x=1 y=2 w=3 name=up", true, "up", false, {}, "no h", "a field missing"},
        {"x= y=2 w=3 h=4 name=up", true, "up", false, {}, "x='', not a whole number", "an empty value"},
        {"x=" + std::string(100, '9') + " y=2 w=3 h=4 name=up",
         true,
         "up",
         false,
         {},
         "x='" + std::string(20, '9') + "...', out of range",
         "a long value is quoted in part"},
        {"x=\x1b[2J y=2 w=3 h=4 name=up",
         true,
         "up",
         false,
         {},
         "x='?[2J', not a whole number",
         "a control byte is not quoted as it stands"},
        {"id=1 score=0.9 x=1 y=2 w=3 h=4", false, "", false, {}, "", "no name"},
        {"", false, "", false, {}, "", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CGestureInfo info;
        CGestureInfoReading reading;
        EXPECT_EQ(ParseGestureInfo(c.fields, info, reading), c.ok);
        // For a line without a name only the return value is promised; the other columns of such a
        // row are fillers and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(info.name, c.name);
        // An ASSERT, since the coordinates mean something only when both sides agree that there is
        // a box. It ends the whole test, so later rows do not run.
        ASSERT_EQ(reading.hasBox, c.hasBox);
        if (c.hasBox) {
            EXPECT_EQ(info.box.x, c.box.x);
            EXPECT_EQ(info.box.y, c.box.y);
            EXPECT_EQ(info.box.w, c.box.w);
            EXPECT_EQ(info.box.h, c.box.h);
        }
        // Compared for good boxes too: there the reason must be empty.
        EXPECT_EQ(reading.boxProblem, c.boxProblem);
    }
}

} // namespace
} // namespace tarlo
