#include "GestureAnnouncement.h"

#include <charconv>

namespace tarlo::cli {

namespace {

// A whole decimal number within 32 bits, an optional '-' and digits, nothing else.
bool ParseInt32(std::string_view text, std::int32_t& value)
{
    if (text.empty() || text[0] == '+')
        return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

constexpr std::string_view kBoxKeys[4] = {"x", "y", "w", "h"};

// The box from the texts of x, y, w and h: all four integers, or no box (and, unless none was
// given, the first that is missing or wrong in boxProblem).
void ReadBox(const std::optional<std::string_view> (&values)[4], CGestureInfo& info)
{
    if (!values[0] && !values[1] && !values[2] && !values[3])
        return;
    CGestureBox box;
    std::int32_t* const targets[4] = {&box.x, &box.y, &box.w, &box.h};
    for (int i = 0; i < 4; ++i) {
        if (!values[i]) {
            info.boxProblem = "no " + std::string(kBoxKeys[i]);
            return;
        }
        if (!ParseInt32(*values[i], *targets[i])) {
            constexpr std::size_t kQuoted = 20; // bus text is quoted in messages, but not all of it
            info.boxProblem = std::string(kBoxKeys[i]) + "='" + PrintableExcerpt(*values[i], kQuoted) + "'";
            return;
        }
    }
    info.box = box;
}

} // namespace

std::string PrintableExcerpt(std::string_view text, std::size_t maxBytes)
{
    std::string excerpt(text.substr(0, maxBytes));
    for (char& c : excerpt) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text.size() > maxBytes ? excerpt + "..." : excerpt;
}

bool ParseGestureInfo(std::string_view fields, CGestureInfo& info)
{
    info = CGestureInfo{};
    std::optional<std::string_view> values[4]; // x, y, w, h as given
    for (std::size_t begin = 0; begin < fields.size();) {
        if (fields.substr(begin).starts_with("name=")) {
            info.name = fields.substr(begin + 5);
            ReadBox(values, info);
            return true;
        }
        std::size_t end = fields.find(' ', begin);
        if (end == std::string_view::npos)
            end = fields.size();
        const std::string_view word = fields.substr(begin, end - begin);
        const std::size_t equals = word.find('=');
        for (int i = 0; i < 4; ++i) {
            if (equals != std::string_view::npos && word.substr(0, equals) == kBoxKeys[i])
                values[i] = word.substr(equals + 1);
        }
        begin = end + 1;
    }
    return false;
}

void CAnnouncementPairing::OnGesture(Sender sender, std::string name, Clock::time_point now,
                                     std::vector<CGestureAction>& actions)
{
    OnSenderGone(sender, actions);
    m_waiting.emplace(sender, Waiting{std::move(name), now + kDetailWait});
}

void CAnnouncementPairing::OnDetail(Sender sender, const CGestureInfo& info, std::vector<CGestureAction>& actions)
{
    const auto found = m_waiting.find(sender);
    if (found == m_waiting.end())
        return;
    if (found->second.name == info.name)
        actions.push_back(CGestureAction{std::move(found->second.name), info.box});
    else // the detail of another stroke: this gesture's own will not come
        actions.push_back(CGestureAction{std::move(found->second.name), std::nullopt});
    m_waiting.erase(found);
}

void CAnnouncementPairing::OnSenderGone(Sender sender, std::vector<CGestureAction>& actions)
{
    const auto found = m_waiting.find(sender);
    if (found == m_waiting.end())
        return;
    actions.push_back(CGestureAction{std::move(found->second.name), std::nullopt});
    m_waiting.erase(found);
}

void CAnnouncementPairing::OnTime(Clock::time_point now, std::vector<CGestureAction>& actions)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.deadline <= now) {
            actions.push_back(CGestureAction{std::move(it->second.name), std::nullopt});
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<CAnnouncementPairing::Clock::time_point> CAnnouncementPairing::NextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const auto& [sender, waiting] : m_waiting) {
        if (!next || waiting.deadline < *next)
            next = waiting.deadline;
    }
    return next;
}

} // namespace tarlo::cli
