// An announced gesture as tarlo-cli act hears it: "Tarlo Gesture=NAME", then, from a Tarlo that
// sends it, the detail "Tarlo GestureInfo id=N score=S x=X y=Y w=W h=H t0=T0 t1=T1 points=P strokes=S
// name=NAME" right after. CAnnouncementPairing joins the two, per sending agent, so that each
// gesture is acted on exactly once, with its box when the detail came. Standard library only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::cli {

// The stroke's bounding box, in screen pixels (logical, y downwards).
struct CGestureBox {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

struct CGestureInfo {
    std::string name;               // the text after "name=", spaces included; "?" when unnamed
    std::optional<CGestureBox> box; // set only when x, y, w and h are all 32-bit integers
    std::string boxProblem;         // why box is unset although a field was given, e.g. "x='1.5'"
};

// Reads the fields of a detail (the text after "Tarlo GestureInfo "): "key=value" words in any
// order, up to "name=", which takes the rest of the text. False when there is no name field.
bool ParseGestureInfo(std::string_view fields, CGestureInfo& info);

// Bus text fit to quote in one line of a message: at most maxBytes of it ("..." after a cut), and
// every control byte (below 0x20, 0x7f) as '?', so that no text from the bus moves a terminal.
std::string PrintableExcerpt(std::string_view text, std::size_t maxBytes);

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
    // A detail from sender: appends the waiting gesture it completes, with the detail's box.
    void OnDetail(Sender sender, const CGestureInfo& info, std::vector<CGestureAction>& actions);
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
