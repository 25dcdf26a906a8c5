// An announced gesture as tarlo-cli act hears it: "Tarlo Gesture=NAME", then, from a Tarlo that
// sends it, the detail "Tarlo GestureInfo id=N score=S x=X y=Y w=W h=H t0=T0 t1=T1 points=P strokes=S
// name=NAME" right after. CAnnouncementPairing joins the two, per sending agent, so that each
// gesture is acted on exactly once, with its box when the detail came (service/GestureInfo.h
// reads it). Qt-free.
#pragma once

#include "service/GestureInfo.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::cli {

// A gesture to act on: its name and, when its detail gave it, its box.
struct CGestureAction {
    std::string name;
    std::optional<CGestureBox> box;
};

// Pairs each agent's gesture with the detail that follows it. A gesture waits for its detail at
// most kDetailWait; it is then acted on without a box. A detail that comes later, that names
// another gesture, or that follows no gesture, is ignored: nothing is acted on twice.
class CAnnouncementPairing {
public:
    using Clock = std::chrono::steady_clock;
    using Sender = const void*; // identifies an agent while it is connected

    // Tarlo sends both messages in one turn of its event loop, so on one connection the detail
    // arrives at once; the bound is what a sender without details costs each gesture.
    static constexpr std::chrono::milliseconds kDetailWait{10};

    // A gesture from sender: appends to actions the one still waiting from that sender (its
    // detail never came), and waits for this one's detail.
    void OnGesture(Sender sender, std::string name, Clock::time_point now, std::vector<CGestureAction>& actions);
    // A detail from sender, of a stroke named `name`: appends the waiting gesture it completes,
    // with the detail's box (none when the detail gave none).
    void OnDetail(Sender sender, std::string_view name, const std::optional<CGestureBox>& box,
                  std::vector<CGestureAction>& actions);
    // The sender left: appends its waiting gesture.
    void OnSenderGone(Sender sender, std::vector<CGestureAction>& actions);
    // Appends every gesture whose wait has ended by now.
    void OnTime(Clock::time_point now, std::vector<CGestureAction>& actions);

    // When the next wait ends; nullopt when nothing waits.
    std::optional<Clock::time_point> NextDeadline() const;

private:
    struct Waiting {
        std::string name;
        Clock::time_point deadline;
    };
    std::map<Sender, Waiting> m_waiting;
};

} // namespace tarlo::cli
