/*
 * Reads each byte as one Latin-1 character, searches with QRegularExpression and turns the
 * captures back into bytes the same way, so byte values from 128 up survive both directions.
 */
#include "QtRegexpOracle.h"

#include <QRegularExpressionMatch>

namespace tarlo::test {

QString OracleText(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

COracleBinding::COracleBinding(std::string_view source) : m_regexp(OracleText(source))
{
    if (m_regexp.isValid())
        m_regexp.optimize();
}

bool COracleBinding::Match(const QString& text, std::vector<std::string>& arguments) const
{
    if (!m_regexp.isValid())
        return false;
    const QRegularExpressionMatch match = m_regexp.match(text);
    if (!match.hasMatch())
        return false;
    // Cleared after the match is certain: on failure the caller's vector stays untouched.
    arguments.clear();
    const int last = match.lastCapturedIndex();
    for (int group = 1; group <= last; ++group)
        arguments.push_back(match.captured(group).toLatin1().toStdString());
    return true;
}

} // namespace tarlo::test
