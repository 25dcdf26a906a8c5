// One regular expression bound on the bus, compiled the way the C peer compiles it:
// Perl-compatible, case-sensitive, searching anywhere in the message, over 8-bit bytes (texts
// are mapped byte for byte to Latin-1, so no byte sequence is ever rejected or altered).
#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::ivy {

// A message text prepared once for matching against many bindings.
QString MatchableText(std::string_view text);

class CBinding {
public:
    explicit CBinding(std::string_view source);

    bool IsValid() const { return m_regexp.isValid(); }
    const std::string& Source() const { return m_source; }
    int ErrorOffset() const;          // byte offset of the compile error in Source()
    std::string ErrorReason() const;  // the engine's description of it

    // Searches `text`; on a match fills `arguments` with groups 1 .. the highest group that took
    // part (groups before it that took no part are empty) and returns true. Never matches when
    // the expression did not compile.
    bool Match(const QString& text, std::vector<std::string>& arguments) const;

private:
    std::string m_source;
    QRegularExpression m_regexp;
};

} // namespace tarlo::ivy
