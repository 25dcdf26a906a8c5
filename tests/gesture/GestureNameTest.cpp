// The rule for gesture names, as one table: what it accepts and where and why it refuses.
#include "gesture/GestureName.h"
#include "gesture/GestureTables.h"

#include <gtest/gtest.h>

#include <string>

namespace tarlo {
namespace {

// The table below refuses "Circle" as a built-in name in another case, so this test holds the
// other side of that rule: the exact spelling of each name in GestureNames must still be accepted.
TEST(GestureName, EveryBuiltInNamePasses)
{
    for (const char* name : GestureNames) {
        SCOPED_TRACE(name);
        // The second call runs only when the expectation fails, since gtest evaluates the streamed
        // message only then.
        EXPECT_TRUE(CheckGestureName(name).ok) << CheckGestureName(name).reason;
    }
}

TEST(GestureName, TableOfNames)
{
    struct Case {
        // A std::string rather than a const char*, so that a row can hold a NUL byte inside the
        // name; that row passes the length 3 explicitly, or the literal would end after "a".
        std::string name;
        bool ok;
        // Counted from 0, and at the start of the offending character: 39 letters and a 2-byte one
        // make 41 bytes, and the refusal points at 39, where that letter begins, not at byte 40.
        // Likewise "a" and three 2-byte marks fill bytes 0 to 6, so a fourth mark is refused at 7.
        std::size_t at;     // where a refusal points, in bytes
        const char* reason; // a part of the refusal's reason
        const char* why;
    };
    // The no-break space row splits its literal before "b" because a hex escape takes in every hex
    // digit that follows, and "b" is one.
    const Case cases[] = {
        {"copy", true, 0, "", "a new name of plain letters"},
        {"undo 2", true, 0, "", "digits and an inner space"},
        {"a-b_c.d", true, 0, "", "the three punctuation marks allowed"},
        {"x", true, 0, "", "one byte is enough"},
        {std::string(40, 'a'), true, 0, "", "40 bytes is the most"},
        {"\xC3\xA9toile", true, 0, "", "a Latin letter beyond ASCII (etoile with e acute)"},
        {"\xD0\xBA\xD1\x80\xD1\x83\xD0\xB3", true, 0, "", "Cyrillic"},
        {"\xE5\x9C\x86", true, 0, "", "a CJK ideograph"},
        {"\xD9\xA1\xD9\xA2", true, 0, "", "Arabic-Indic digits"},
        {"", false, 0, "empty", "no name"},
        {std::string(41, 'a'), false, 40, "at most 40 bytes", "one byte too many"},
        {std::string(39, 'a') + "\xC3\xA9", false, 39, "at most 40 bytes", "a 2-byte letter crossing the bound"},
        {" copy", false, 0, "start with a space", "a leading space"},
        {"copy ", false, 4, "end with a space", "a trailing space"},
        {"co\tpy", false, 2, "only letters", "a tab"},
        {"$(touch x)", false, 0, "only letters", "a shell substitution"},
        {"; rm", false, 0, "only letters", "a shell separator"},
        {"a/b", false, 1, "only letters", "a slash"},
        {"?", false, 0, "only letters", "the name of a stroke left unnamed"},
        {"unknown", false, 0, "unnamed", "the other name of a stroke left unnamed"},
        {"rejected", false, 0, "recognize prints", "what recognize prints for a line of one point"},
        {"Rejected", false, 0, "recognize prints", "in any case"},
        {"a\xCC\x81\xCC\x82\xCC\x83", true, 0, "", "a letter with three combining marks"},
        {"a\xCC\x81\xCC\x82\xCC\x83\xCC\x84", false, 7, "at most 3 combining marks", "and with four"},
        {"Circle", false, 0, "another case", "a built-in name in another case"},
        {"UP-DOWN", false, 0, "another case", "every letter in another case"},
        {"ab\xC3", false, 2, "UTF-8", "a sequence cut short"},
        {"\xC0\xAF", false, 0, "UTF-8", "an overlong form of '/'"},
        {"\xED\xA0\x80", false, 0, "UTF-8", "a surrogate"},
        {"a\xFF", false, 1, "UTF-8", "a byte that starts nothing"},
        {"\xE2\x98\x83", false, 0, "only letters", "a snowman is no letter"},
        {"a\xC2\xA0"
         "b",
         false, 1, "only letters", "a no-break space is no space here"},
        {std::string("a\0b", 3), false, 1, "only letters", "a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CGestureNameCheck check = CheckGestureName(c.name);
        EXPECT_EQ(check.ok, c.ok) << check.reason;
        // Accepted rows carry only fillers in at and reason, so the two are compared for refusals
        // alone.
        if (!c.ok) {
            EXPECT_EQ(check.at, c.at);
            // A substring match leaves the rest of the message free to change without touching the
            // table.
            EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
        }
    }
}

} // namespace
} // namespace tarlo
