#include "service/RecognizeRequest.h"

#include "gesture/GestureConstants.h"
#include "gesture/PointText.h"
#include "gesture/Strokes.h"
#include "stroke/StrokeStore.h"

#include <charconv>

namespace tarlo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '.' || c == ':' ||
           c == '-';
}

bool IsValidId(std::string_view id)
{
    // "-" alone is what a refusal carries: an answer with it is never one to a request of its own.
    if (id.empty() || id.size() > kMaxRequestIdLength || id == kNoRequestId)
        return false;
    for (const char c : id) {
        if (!IsIdCharacter(c))
            return false;
    }
    return true;
}

// The next token of text from `at` on (blanks before it skipped); empty at the end.
std::string_view NextToken(std::string_view text, std::size_t& at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at]))
        ++at;
    return text.substr(start, at - start);
}

void Refuse(CRecognizeRequest& request, const char* reason)
{
    request.points.clear();
    request.breaks.clear();
    request.error = reason;
}

} // namespace

CRecognizeRequest ParseRecognizeRequest(std::string_view rest)
{
    CRecognizeRequest request;
    ParseRecognizeRequest(rest, request);
    return request;
}

void ParseRecognizeRequest(std::string_view rest, CRecognizeRequest& request)
{
    request.points.clear();
    request.breaks.clear();
    request.error = nullptr;
    std::size_t at = 0;
    const std::string_view id = NextToken(rest, at);
    const bool good = IsValidId(id);
    request.id.assign(good ? id : std::string_view(kNoRequestId));
    if (!good)
        return Refuse(request, id.empty() ? "no ID" : "bad ID");
    // The points to the end of the text: a line end inside it (a CR) is junk too. A gesture of
    // several strokes separates them by '|', the bound on points holding for all of them.
    const std::string_view points = rest.substr(at);
    const char* refusal = nullptr;
    std::size_t strokes = 0;
    ForEachStrokeText(points, [&](std::string_view text, std::size_t) {
        if (++strokes > kMaxGestureStrokes) {
            refusal = "more than 16 strokes";
            return false;
        }
        if (strokes > 1)
            request.breaks.push_back(static_cast<std::uint32_t>(request.points.size()));
        const std::size_t before = request.points.size();
        const CPointTextResult read = ReadPointsInText(
            text, [&](CPoint point) { request.points.push_back(point); },
            static_cast<std::size_t>(kStrokeCapacity) - before);
        switch (read.result) {
        case EPointText::TooManyPoints:
            refusal = "more than 1000 points";
            return false;
        case EPointText::OutOfRange:
            refusal = "coordinate out of the 32-bit range";
            return false;
        case EPointText::BadPoint:
            refusal = "malformed point";
            return false;
        case EPointText::Ok:
            if (read.offset != text.size()) {
                refusal = "malformed point";
                return false;
            }
            break;
        }
        if (request.points.size() == before && text.size() != points.size()) {
            refusal = "empty stroke";
            return false;
        }
        return true;
    });
    if (refusal != nullptr)
        return Refuse(request, refusal);
    if (request.points.size() < 2)
        return Refuse(request, "fewer than 2 points");
}

std::string RecognizeExpression(std::string_view prefix) { return AnchoredExpression(prefix, " Recognize($| .*)"); }

std::string AnchoredExpression(std::string_view prefix, std::string_view rest)
{
    // A backslash before each character that is special outside brackets in PCRE, POSIX extended
    // expressions and Python's; "]" and "}" alone are plain in all three, and POSIX leaves "\\]" undefined.
    std::string expression = "^";
    for (const char c : prefix) {
        if (std::string_view("\\^$.|?*+()[{").find(c) != std::string_view::npos)
            expression += '\\';
        expression += c;
    }
    return expression.append(rest);
}

std::string FormatScore(float score)
{
    char text[64];
    // The largest float needs 39 digits, a sign, a point and 3 decimals, 44 characters in all, so
    // 64 are enough. No terminator is written, hence the string built from text to end.
    const auto [end, status] =
        std::to_chars(text, text + sizeof text, static_cast<double>(score), std::chars_format::fixed, 3);
    return status == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string CRequestAnswerer::Answer(std::string_view prefix, std::string_view rest, const CGestureNetwork& network,
                                     float minScore)
{
    // Every buffer is the answerer's own and kept: a request allocates nothing once they are as
    // large as the longest one so far, but for the answer it returns.
    ParseRecognizeRequest(rest, m_request);
    m_answer.assign(prefix);
    m_answer += " Recognized ";
    m_answer += m_request.id;
    if (m_request.error != nullptr) {
        m_answer += " error=";
        m_answer += m_request.error;
        return m_answer;
    }
    const CRecognition recognition = // 2 points or more
        m_recogniser.RecogniseGesture(network, CStrokesView{m_request.points, m_request.breaks}, minScore);
    m_answer += " score=";
    m_answer += FormatScore(recognition.score);
    m_answer += " name=";
    m_answer += recognition.Name(network);
    return m_answer;
}

} // namespace tarlo
