// Pairing each gesture with the detail that follows it.
#include "cli/GestureAnnouncement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

// A script of bus events and clock steps, and the actions each step gives.
TEST(GestureAnnouncement, EachGestureIsActedOnOnceWithItsDetailWhenItCame)
{
    using Clock = CAnnouncementPairing::Clock;
    const CAnnouncementPairing::Sender a = "a";
    const CAnnouncementPairing::Sender b = "b";
    // Every detail carries this box. Its last number, 4, is checked on the actions below, which
    // shows that the box was handed on and not just marked as present.
    const CGestureBox box{1, 2, 3, 4};
    enum Kind { Gesture, Detail, Gone, Time };
    struct Step {
        Kind kind;
        CAnnouncementPairing::Sender sender;
        std::string name;    // Gesture, Detail
        // Only Gesture and Time steps pass the clock on. For Detail and Gone it merely says in a
        // failure message where the step was.
        int atMs;            // the clock, from the start
        std::string actions; // what the step gives: "name+box" or "name", separated by spaces
    };
    struct Case {
        std::vector<Step> steps;
        const char* why;
    };
    // Taken from the class, so the cases keep to the exact edge if the wait changes: nothing is
    // given at wait - 1, and the gesture is given at wait itself.
    const int wait = static_cast<int>(CAnnouncementPairing::kDetailWait.count());
    // In the third case "up" is given without a box as soon as "down" arrives, and "down" then
    // waits for its own detail. In the fourth the detail of "down" releases "up" without a box and
    // gives nothing for "down", which had no gesture.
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
            // A new list for each step, so an action given too early, too late or twice shows at
            // the very step that gave it.
            std::vector<CGestureAction> actions;
            switch (step.kind) {
            case Gesture:
                pairing.OnGesture(step.sender, step.name, now, actions);
                break;
            case Detail:
                pairing.OnDetail(step.sender, step.name, box, actions);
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
                // Two actions in one step would read "up down+box", so their order is compared as
                // well.
                given += (given.empty() ? "" : " ") + action.name + (action.box ? "+box" : "");
                if (action.box) {
                    EXPECT_EQ(action.box->h, 4);
                }
            }
            // An expected empty text is a check too: the step must give nothing.
            EXPECT_EQ(given, step.actions) << "at " << step.atMs << " ms";
        }
        // Holds for every case, so a new one has to end with each gesture completed or given up.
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
    // "b" is told second but began to wait 5 ms earlier, so the deadline must follow the time and
    // not the order of the calls. The two gestures have the same name and still do not push each
    // other out, as their senders differ.
    pairing.OnGesture("b", "up", start, actions);
    ASSERT_TRUE(pairing.NextDeadline().has_value());
    EXPECT_EQ(*pairing.NextDeadline(), start + CAnnouncementPairing::kDetailWait);
    EXPECT_TRUE(actions.empty());
}

} // namespace
} // namespace tarlo::cli
