/*
 * Holds at most one waiting gesture per sender in m_waiting. Whatever ends the wait (the sender's
 * next gesture, its detail, its leaving, or the deadline) appends one action and erases the entry
 * in the same call, so no gesture is handed out twice. NextDeadline gives the earliest time at
 * which OnTime has something to release.
 */
#include "GestureAnnouncement.h"

namespace tarlo::cli {

void CAnnouncementPairing::OnGesture(Sender sender, std::string name, Clock::time_point now,
                                     std::vector<CGestureAction>& actions)
{
    // Must come before the emplace, which leaves an existing entry for the key as it is: the new
    // gesture would be lost.
    OnSenderGone(sender, actions);
    m_waiting.emplace(sender, Waiting{std::move(name), now + kDetailWait});
}

void CAnnouncementPairing::OnDetail(Sender sender, std::string_view name, const std::optional<CGestureBox>& box,
                                    std::vector<CGestureAction>& actions)
{
    const auto found = m_waiting.find(sender);
    if (found == m_waiting.end())
        return;
    if (found->second.name == name)
        actions.push_back(CGestureAction{std::move(found->second.name), box});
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
        // A deadline equal to now counts as over, so a call at exactly the time NextDeadline gave
        // releases that gesture.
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
