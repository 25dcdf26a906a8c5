// Recognition requests from other agents: "PREFIX Recognize ID x,y x,y ..." is answered
// "PREFIX Recognized ID score=S name=NAME", or "PREFIX Recognized ID error=REASON" for a bad one.
// Text in, text out: the bus only carries them. A request's points are those of examples.txt and
// tarlo-cli recognize (32-bit integers, y downwards), at most as many as the stroke store holds;
// a gesture of several strokes separates them by '|' ("x,y x,y | x,y x,y"): at most 16 strokes,
// each of at least one point, the bound on points holding for the whole gesture.
#pragma once

#include "gesture/Point.h"
#include "gesture/Strokes.h"
#include "training/GestureNetwork.h"
#include "training/StrokeRecognition.h"

#include <string>
#include <string_view>

namespace tarlo {

// An ID: 1 to 64 characters of [A-Za-z0-9_.:-], but not "-" alone (kNoRequestId); it goes back
// in the answer unchanged.
inline constexpr std::size_t kMaxRequestIdLength = 64;
// The ID an answer carries when the request had none or a bad one.
inline constexpr const char* kNoRequestId = "-";

// What follows "PREFIX Recognize" in a request: empty, or a blank and then the ID and points,
// separated by spaces or tabs.
struct CRecognizeRequest {
    std::string id = kNoRequestId; // kNoRequestId when missing or bad
    CPointArray points;            // in order, every stroke's; empty after an error
    CStrokeBreaks breaks;          // where each stroke after the first begins; empty for one stroke
    const char* error = nullptr;   // the reason a request is refused, a few English words; null if good
};

// Reads `rest` in one pass and stops at the first fault, so time and memory stay linear in the
// text and bounded by the stroke store's capacity whatever its length: a million points are
// refused at point 1001. Any byte outside the grammar (a NUL, an ETX, a CR, a letter) is junk.
CRecognizeRequest ParseRecognizeRequest(std::string_view rest);
// The same into `request`, whose memory is kept for the next one.
void ParseRecognizeRequest(std::string_view rest, CRecognizeRequest& request);

// The expression another agent's message must match to be a request to the agent called
// `prefix` (its bus name): "^PREFIX Recognize($| .*)", the prefix's metacharacters escaped. Its
// one group, which always takes part, is the `rest` above. "PREFIX Recognized ..." (the answers
// of an agent of the same name) does not match it.
std::string RecognizeExpression(std::string_view prefix);
// "^" and `prefix` with a backslash before each character that is special in a regular expression
// (PCRE, POSIX extended and Python alike), so that it matches itself, then `rest` as it is.
std::string AnchoredExpression(std::string_view prefix, std::string_view rest);

// A score as the bus carries it: fixed, 3 decimals ("0.934"), whatever the C locale.
std::string FormatScore(float score);

// Answers requests with a network as the window names its strokes (CStrokeRecogniser). Holds its
// own recogniser, so a request never touches a stroke being drawn.
class CRequestAnswerer {
public:
    // The answer to `rest` (see CRecognizeRequest), "PREFIX Recognized ID ...": the name is the
    // network's name of the winning output, or "?" when its score is below minScore (0..1).
    std::string Answer(std::string_view prefix, std::string_view rest, const CGestureNetwork& network, float minScore);

private:
    CRecognizeRequest m_request;
    CStrokeRecogniser m_recogniser;
    std::string m_answer;
};

} // namespace tarlo
