#include "service/RecognizeRequest.h"

#include "gesture/GestureConstants.h"
#include "gesture/PointText.h"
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
    if (id.empty() || id.size() > kMaxRequestIdLength)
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

CRecognizeRequest Refused(CRecognizeRequest request, const char* reason)
{
    request.points.clear();
    request.error = reason;
    return request;
}

} // namespace

CRecognizeRequest ParseRecognizeRequest(std::string_view rest)
{
    CRecognizeRequest request;
    std::size_t at = 0;
    const std::string_view id = NextToken(rest, at);
    if (id.empty())
        return Refused(std::move(request), "no ID");
    if (!IsValidId(id))
        return Refused(std::move(request), "bad ID");
    request.id = std::string(id);
    // The points to the end of the text: a line end inside it (a CR) is junk too.
    const std::string_view points = rest.substr(at);
    CTextSource source(points);
    const CPointTextResult read = ReadPoints(
        source, [&](CPoint point) { request.points.push_back(point); }, static_cast<std::size_t>(kStrokeCapacity));
    switch (read.result) {
    case EPointText::TooManyPoints:
        return Refused(std::move(request), "more than 1000 points");
    case EPointText::OutOfRange:
        return Refused(std::move(request), "coordinate out of the 32-bit range");
    case EPointText::BadPoint:
        return Refused(std::move(request), "malformed point");
    case EPointText::Ok:
        if (read.offset != points.size())
            return Refused(std::move(request), "malformed point");
        break;
    }
    if (request.points.size() < 2)
        return Refused(std::move(request), "fewer than 2 points");
    return request;
}

std::string RecognizeExpression(std::string_view prefix)
{
    // A backslash before each character that is special outside brackets in PCRE, POSIX extended
    // expressions and Python's; "]" and "}" alone are plain in all three, and POSIX leaves "\\]" undefined.
    std::string expression = "^";
    for (const char c : prefix) {
        if (std::string_view("\\^$.|?*+()[{").find(c) != std::string_view::npos)
            expression += '\\';
        expression += c;
    }
    return expression + " Recognize($| .*)";
}

std::string FormatScore(float score)
{
    char text[64];
    const auto [end, status] =
        std::to_chars(text, text + sizeof text, static_cast<double>(score), std::chars_format::fixed, 3);
    return status == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string CRequestAnswerer::Answer(std::string_view prefix, std::string_view rest, const CGestureNetwork& network,
                                     float minScore)
{
    const CRecognizeRequest request = ParseRecognizeRequest(rest);
    std::string answer = std::string(prefix) + " Recognized " + request.id;
    if (request.error != nullptr)
        return answer + " error=" + request.error;
    const CRecognition recognition = m_recogniser.Recognise(network, request.points, minScore); // 2 points or more
    return answer + " score=" + FormatScore(recognition.score) + " name=" + recognition.Name(network);
}

} // namespace tarlo
