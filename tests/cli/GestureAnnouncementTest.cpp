// Reading a gesture's detail, and pairing each gesture with the detail that follows it.
#include "cli/GestureAnnouncement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

TEST(GestureAnnouncement, DetailFields)
{
    struct Case {
        std::string fields;
        bool ok;
        std::string name;
        bool hasBox;
        CGestureBox box;
        std::string boxProblem;
        const char* why;
    };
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
        {"future=field x=-2147483648 y=2147483647 w=1 h=1 name=up",
         true,
         "up",
         true,
         {INT32_MIN, INT32_MAX, 1, 1},
         "",
         "an unknown field is passed over; the 32-bit bounds"},
        {"id=1 name=up", true, "up", false, {}, "", "no box at all"},
        {"x=1.5 y=2 w=3 h=4 name=up", true, "up", false, {}, "x='1.5'", "not an integer"},
        {"x=1 y=2 w=3 h=2147483648 name=up", true, "up", false, {}, "h='2147483648'", "beyond 32 bits"},
        {"x=+1 y=2 w=3 h=4 name=up", true, "up", false, {}, "x='+1'", "no plus sign"},
        {"x=$(touch y=2 w=3 h=4 name=up", true, "up", false, {}, "x='$(touch'", "hostile text"},
        {"x=1 y=2 w=3 name=up", true, "up", false, {}, "no h", "a field missing"},
        {"x= y=2 w=3 h=4 name=up", true, "up", false, {}, "x=''", "an empty value"},
        {"x=" + std::string(100, '9') + " y=2 w=3 h=4 name=up",
         true,
         "up",
         false,
         {},
         "x='" + std::string(20, '9') + "...'",
         "a long value is quoted in part"},
        {"x=\x1b[2J y=2 w=3 h=4 name=up",
         true,
         "up",
         false,
         {},
         "x='?[2J'",
         "a control byte is not quoted as it stands"},
        {"id=1 score=0.9 x=1 y=2 w=3 h=4", false, "", false, {}, "", "no name"},
        {"", false, "", false, {}, "", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CGestureInfo info;
        EXPECT_EQ(ParseGestureInfo(c.fields, info), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(info.name, c.name);
        ASSERT_EQ(info.box.has_value(), c.hasBox);
        if (c.hasBox) {
            EXPECT_EQ(info.box->x, c.box.x);
            EXPECT_EQ(info.box->y, c.box.y);
            EXPECT_EQ(info.box->w, c.box.w);
            EXPECT_EQ(info.box->h, c.box.h);
        }
        EXPECT_EQ(info.boxProblem, c.boxProblem);
    }
}

// A script of bus events and clock steps, and the actions each step gives.
TEST(GestureAnnouncement, EachGestureIsActedOnOnceWithItsDetailWhenItCame)
{
    using Clock = CAnnouncementPairing::Clock;
    const CAnnouncementPairing::Sender a = "a";
    const CAnnouncementPairing::Sender b = "b";
    const CGestureBox box{1, 2, 3, 4};
    enum Kind { Gesture, Detail, Gone, Time };
    struct Step {
        Kind kind;
        CAnnouncementPairing::Sender sender;
        std::string name;    // Gesture, Detail
        int atMs;            // the clock, from the start
        std::string actions; // what the step gives: "name+box" or "name", separated by spaces
    };
    struct Case {
        std::vector<Step> steps;
        const char* why;
    };
    const int wait = static_cast<int>(CAnnouncementPairing::kDetailWait.count());
    const Case cases[] = {
        {{{Gesture, a, "circle", 0, ""}, {Detail, a, "circle", 0, "circle+box"}, {Time, a, "", 1000, ""}},
         "the detail completes its gesture, which is not acted on again"},
        {{{Gesture, a, "circle", 0, ""},
          {Time, a, "", wait - 1, ""},
          {Time, a, "", wait, "circle"},
          {Detail, a, "circle", wait, ""}},
         "no detail in time: without a box, and a late detail is ignored"},
        {{{Gesture, a, "up", 0, ""}, {Gesture, a, "down", 1, "up"}, {Detail, a, "down", 1, "down+box"}},
         "a second gesture from one sender: the first will get no detail"},
        {{{Gesture, a, "up", 0, ""}, {Detail, a, "down", 0, "up"}, {Time, a, "", 1000, ""}},
         "the detail of another stroke"},
        {{{Detail, a, "up", 0, ""}, {Gesture, a, "up", 0, ""}, {Time, a, "", wait, "up"}},
         "a detail before its gesture completes nothing"},
        {{{Gesture, a, "up", 0, ""},
          {Gesture, b, "up", 0, ""},
          {Detail, b, "up", 0, "up+box"},
          {Detail, a, "up", 0, "up+box"}},
         "two senders are paired apart"},
        {{{Gesture, a, "up", 0, ""}, {Gone, a, "", 1, "up"}, {Detail, a, "up", 1, ""}}, "a sender that leaves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CAnnouncementPairing pairing;
        const Clock::time_point start = Clock::now();
        for (const Step& step : c.steps) {
            const Clock::time_point now = start + std::chrono::milliseconds(step.atMs);
            std::vector<CGestureAction> actions;
            CGestureInfo info;
            info.name = step.name;
            info.box = box;
            switch (step.kind) {
            case Gesture:
                pairing.OnGesture(step.sender, step.name, now, actions);
                break;
            case Detail:
                pairing.OnDetail(step.sender, info, actions);
                break;
            case Gone:
                pairing.OnSenderGone(step.sender, actions);
                break;
            case Time:
                pairing.OnTime(now, actions);
                break;
            }
            std::string given;
            for (const CGestureAction& action : actions) {
                given += (given.empty() ? "" : " ") + action.name + (action.box ? "+box" : "");
                if (action.box) {
                    EXPECT_EQ(action.box->h, 4);
                }
            }
            EXPECT_EQ(given, step.actions) << "at " << step.atMs << " ms";
        }
        EXPECT_FALSE(pairing.NextDeadline().has_value()) << "nothing is left waiting";
    }
}

TEST(GestureAnnouncement, TheNextDeadlineIsTheEarliestWait)
{
    using Clock = CAnnouncementPairing::Clock;
    CAnnouncementPairing pairing;
    std::vector<CGestureAction> actions;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(pairing.NextDeadline().has_value());
    pairing.OnGesture("a", "up", start + std::chrono::milliseconds(5), actions);
    pairing.OnGesture("b", "up", start, actions);
    ASSERT_TRUE(pairing.NextDeadline().has_value());
    EXPECT_EQ(*pairing.NextDeadline(), start + CAnnouncementPairing::kDetailWait);
    EXPECT_TRUE(actions.empty());
}

} // namespace
} // namespace tarlo::cli
