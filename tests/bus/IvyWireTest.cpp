/*
 * Pins the Ivy bus wire format to exact bytes in both directions. Table rows feed raw text to the
 * line and announcement parsers and compare the fields that come out, while the formatting calls
 * are compared with whole strings. The buffer tests cover the step before parsing: received bytes
 * go in by Append in whatever pieces they arrive, and NextLine hands out lines without their line
 * feed, which is the form ParseLine takes in the table.
 */
#include "bus/IvyWire.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarlo::ivy {
namespace {

using namespace std::string_literals;

// One row for ParseLine. With ok false the parsed fields are left uncompared, so their zeros and
// empty payload only fill the row.
struct LineCase {
    std::string text;
    bool ok;
    long long type;
    long long number;
    std::string payload;
    const char* why;
};

TEST(IvyWire, ParsesLines)
{
    const LineCase cases[] = {
        {"2 0\x02"
         "circle\x03",
         true, 2, 0, "circle\x03", "a Msg"},
        {"5 0\x02", true, 5, 0, "", "empty payload, STX still there"},
        {"6 39949\x02IVYPROBE", true, 6, 39949, "IVYPROBE", "StartRegexp"},
        {"9 -4\x02", true, 9, -4, "", "a negative number"},
        {"  1 \t 3 \x02^a", true, 1, 3, "^a", "blanks around the numbers, as the C scan allows"},
        {"2 0 junk\x02x", true, 2, 0, "x", "text after the numbers is ignored, as by the C scan"},
        {"7 1\x02"
         "a\x02"
         "b",
         true, 7, 1,
         "a\x02"
         "b",
         "the first STX counts"},
        {"42 1\x02?", true, 42, 1, "?", "unknown types parse (and are then ignored)"},
        {"", false, 0, 0, "", "empty line"},
        {"hello", false, 0, 0, "", "no STX"},
        {"2 0", false, 0, 0, "", "numbers but no STX"},
        {"2\x02x", false, 0, 0, "", "one number only"},
        {"x 0\x02", false, 0, 0, "", "type not a number"},
        {"\x02", false, 0, 0, "", "STX alone"},
        // Any number of digits, clamped to 64 bits as strtol clamps.
        {"1234567890123456789 0\x02", true, 1234567890123456789, 0, "", "19 digits that fit"},
        {"9 99999999999999999999\x02", true, 9, INT64_MAX, "", "20 digits: the largest value"},
        {"9 -99999999999999999999\x02", true, 9, INT64_MIN, "", "20 digits, negative: the smallest"},
        {"9 9223372036854775807\x02", true, 9, INT64_MAX, "", "the largest value itself"},
        {"9 9223372036854775808\x02", true, 9, INT64_MAX, "", "one beyond it"},
        {"9 -9223372036854775808\x02", true, 9, INT64_MIN, "", "the smallest value itself"},
        {"9 000000000000000000000042\x02", true, 9, 42, "", "leading zeros"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<Line> line = ParseLine(c.text);
        // A wrong verdict ends the whole test here, so the rows after it do not run; a wrong field
        // further down is reported and the loop goes on.
        ASSERT_EQ(line.has_value(), c.ok);
        if (!line)
            continue;
        EXPECT_EQ(line->type, c.type);
        EXPECT_EQ(line->number, c.number);
        // The payload keeps its ETX: cutting it into arguments is left to SplitArguments.
        EXPECT_EQ(std::string(line->payload), c.payload);
    }
}

TEST(IvyWire, FormatsLinesAndMessagesToTheByte)
{
    // FormatLine adds the line feed itself, and writes the STX even when the payload is empty, as
    // ParseLine refuses a line without one.
    EXPECT_EQ(FormatLine(kStartRegexp, 58061, "Tarlo"), "6 58061\x02Tarlo\n");
    EXPECT_EQ(FormatLine(kEndRegexp, 0, ""), "5 0\x02\n");
    EXPECT_EQ(FormatLine(kPong, 1, ""), "10 1\x02\n");
    EXPECT_EQ(FormatMsg(0, {"circle"}), "2 0\x02"
                                        "circle\x03\n");
    // No argument and one empty argument differ on the wire: the first gives nothing after the
    // STX, the second would give a lone ETX. SplitArguments keeps the same difference when
    // reading.
    EXPECT_EQ(FormatMsg(1, {}), "2 1\x02\n") << "no group: no argument";
    EXPECT_EQ(FormatMsg(0, {"", "b"}), "2 0\x02\x03"
                                       "b\x03\n")
        << "every argument ends with ETX";
}

TEST(IvyWire, SplitsArgumentsAtEachEtx)
{
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SplitArguments(""), V{});
    EXPECT_EQ(SplitArguments("hello Tarlo\x03"), V{"hello Tarlo"});
    // The extra parentheses around V{...} keep its comma from being taken as a separator of macro
    // arguments.
    EXPECT_EQ(SplitArguments("go\x03"
                             "12\x03"),
              (V{"go", "12"}));
    EXPECT_EQ(SplitArguments("\x03"
                             "b\x03"),
              (V{"", "b"}));
    EXPECT_EQ(SplitArguments("\x03"), V{""});
    EXPECT_EQ(SplitArguments("a\x03tail"), (V{"a", "tail"})) << "a last argument without ETX is kept";
}

// One row for ParseAnnouncement. An empty id stands for a datagram without that field, and the
// loop derives the expected hasId from it.
struct AnnouncementCase {
    std::string datagram;
    bool ok;
    int port;
    std::string id;
    std::string name;
    const char* why;
};

TEST(IvyWire, ParsesAnnouncements)
{
    // Fields are parted by single spaces, and only the first three spaces part them: "3 100 id My
    // Agent" gives port 100, id "id" and name "My Agent". An accepted port lies in 1 to 65535.
    const AnnouncementCase cases[] = {
        {"3 39949 1023575400:1797905605739:39949 IVYPROBE\n", true, 39949, "1023575400:1797905605739:39949", "IVYPROBE",
         "ivy-c"},
        {"3 58061 Tarlo202612220213268620958061 Tarlo\n", true, 58061, "Tarlo202612220213268620958061", "Tarlo",
         "ivy-python"},
        {"3 100 id My Agent\n", true, 100, "id", "My Agent", "the name is the rest of the line"},
        {"3 100 id X", true, 100, "id", "X", "a missing LF is tolerated"},
        {"3 100 id X\nsecond line", true, 100, "id", "X", "text after the LF is ignored"},
        {"3 2010\n", true, 2010, "", "", "the old two-field form"},
        {"4 100 id X\n", false, 0, "", "", "another version"},
        {"03 100 id X\n", false, 0, "", "", "version spelt otherwise"},
        {"3 0 id X\n", false, 0, "", "", "port 0"},
        {"3 65536 id X\n", false, 0, "", "", "port beyond 16 bits"},
        {"3 -1 id X\n", false, 0, "", "", "negative port"},
        {"3 12a id X\n", false, 0, "", "", "port not decimal"},
        {"3  100 id X\n", false, 0, "", "", "two spaces: empty port field"},
        {"3\n", false, 0, "", "", "version only"},
        {"", false, 0, "", "", "empty datagram"},
        {"\x01\x02\xff garbage", false, 0, "", "", "junk"},
    };
    for (const AnnouncementCase& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<Announcement> a = ParseAnnouncement(c.datagram);
        ASSERT_EQ(a.has_value(), c.ok);
        if (!a)
            continue;
        EXPECT_EQ(a->tcpPort, c.port);
        EXPECT_EQ(a->hasId, !c.id.empty());
        EXPECT_EQ(a->id, c.id);
        EXPECT_EQ(a->name, c.name);
    }
    // The result is the same text as the second row above, so what is formatted here is also known
    // to parse.
    EXPECT_EQ(FormatAnnouncement(58061, "Tarlo202612220213268620958061", "Tarlo"),
              "3 58061 Tarlo202612220213268620958061 Tarlo\n");
}

TEST(IvyWire, LineBufferReassemblesSegments)
{
    LineBuffer buffer(1024);
    buffer.Append("2 0\x02", 4); // the C library's first write
    EXPECT_FALSE(buffer.NextLine());
    // These 15 bytes finish the first line, hold the whole second one and begin a third, so a
    // single Append has to yield two lines and keep "6 1" for later.
    buffer.Append("hello\x03\n5 0\x02\n6 1", 15);
    EXPECT_EQ(std::string(*buffer.NextLine()), "2 0\x02hello\x03");
    EXPECT_EQ(std::string(*buffer.NextLine()), "5 0\x02");
    EXPECT_FALSE(buffer.NextLine()) << "the third line is not complete";
    buffer.Append("\x02X\n", 3);
    EXPECT_EQ(std::string(*buffer.NextLine()), "6 1\x02X");
    EXPECT_EQ(buffer.Pending(), 0u);
    EXPECT_FALSE(buffer.Overflowed());
}

TEST(IvyWire, LineBufferOverflowsPastItsLimit)
{
    // The limit counts the line without its line feed: 8 characters and the LF make 9 bytes, and
    // still pass.
    LineBuffer exact(8);
    exact.Append("12345678\n", 9);
    EXPECT_EQ(std::string(*exact.NextLine()), "12345678") << "a line of exactly the limit passes";

    LineBuffer unended(8);
    unended.Append("123456789", 9);
    EXPECT_FALSE(unended.NextLine());
    EXPECT_TRUE(unended.Overflowed()) << "no LF within the limit";

    // The 13 bytes are a line of 9, its LF, and "ok" with its LF. The short line behind the long
    // one is not handed out either.
    LineBuffer ended(8);
    ended.Append("123456789\nok\n", 13);
    EXPECT_FALSE(ended.NextLine());
    EXPECT_TRUE(ended.Overflowed()) << "an ended line beyond the limit counts too";
    ended.Append("more\n", 5);
    EXPECT_FALSE(ended.NextLine()) << "nothing more once overflowed";
}

TEST(IvyWire, LineBufferManySmallAppendsStayLinear)
{
    // One byte at a time over many lines: each byte is scanned once, consumed bytes are dropped.
    LineBuffer buffer(1 << 20);
    // Each line is 4 + 100 + 2 = 106 bytes, so 2000 of them make 212000 bytes, well under the
    // limit of 1048576 even if nothing were dropped.
    const std::string line = "2 0\x02" + std::string(100, 'x') + "\x03\n";
    int lines = 0;
    for (int i = 0; i < 2000; ++i) {
        for (char c : line) {
            buffer.Append(&c, 1);
            while (buffer.NextLine())
                ++lines;
        }
    }
    EXPECT_EQ(lines, 2000);
    EXPECT_EQ(buffer.Pending(), 0u);
}

TEST(IvyWire, LineBufferGivesBackWhatALongLineTook)
{
    LineBuffer buffer(std::size_t(16) << 20);
    // 4 bytes of header, 16 MiB less 5 of filler and the ETX add up to exactly the 16 MiB limit;
    // the LF comes on top.
    const std::string line = "2 0\x02" + std::string(std::size_t(16) << 20, 'x').substr(5) + "\x03\n";
    buffer.Append(line.data(), line.size());
    buffer.Append("9 1", 3); // and the start of the next line
    ASSERT_TRUE(buffer.NextLine());
    EXPECT_GE(buffer.Capacity(), line.size()) << "held while the line is handled";
    // This call finds just the unfinished "9 1". It is also the point where the long line is done
    // with, so the memory can go back without pulling it from under the caller.
    EXPECT_FALSE(buffer.NextLine());
    EXPECT_LE(buffer.Capacity(), kKeptBufferBytes) << "given back once it is";
    buffer.Append("\x02\n", 2);
    EXPECT_EQ(std::string(*buffer.NextLine()), "9 1\x02") << "what followed the long line is kept";

    // A long line still arriving is not cut short.
    LineBuffer arriving(std::size_t(16) << 20);
    // 4 MiB without a line feed, far more than an idle buffer may keep. The NextLine call that
    // finds no line must leave these bytes alone, or the size compared at the end would fall
    // short.
    const std::string half(std::size_t(4) << 20, 'y');
    arriving.Append(half.data(), half.size());
    EXPECT_FALSE(arriving.NextLine());
    arriving.Append("\n", 1);
    EXPECT_EQ(arriving.NextLine()->size(), half.size());
}

} // namespace
} // namespace tarlo::ivy
