#include "bus/IvyBinding.h"

#include <QRegularExpressionMatch>

namespace tarlo::ivy {

QString MatchableText(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

CBinding::CBinding(std::string_view source)
    : m_source(source), m_regexp(MatchableText(source))
{
    if (m_regexp.isValid())
        m_regexp.optimize();
}

int CBinding::ErrorOffset() const
{
    return static_cast<int>(m_regexp.patternErrorOffset());
}

std::string CBinding::ErrorReason() const
{
    return m_regexp.errorString().toStdString();
}

bool CBinding::Match(const QString& text, std::vector<std::string>& arguments) const
{
    if (!m_regexp.isValid())
        return false;
    const QRegularExpressionMatch match = m_regexp.match(text);
    if (!match.hasMatch())
        return false;
    arguments.clear();
    const int last = match.lastCapturedIndex();  // the highest group that took part
    for (int group = 1; group <= last; ++group)
        arguments.push_back(match.captured(group).toLatin1().toStdString());
    return true;
}

} // namespace tarlo::ivy
