// The matcher the bus used before it matched bytes with PCRE2 directly, kept as a reference for
// the tests and the benchmark only: QRegularExpression over a Latin-1 view of the bytes (each
// byte one character), searching, with the "highest group that took part" argument rule.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::test {

// A message text prepared once for matching against many reference bindings.
QString OracleText(std::string_view text);

class COracleBinding {
public:
    explicit COracleBinding(std::string_view source);

    bool IsValid() const { return m_regexp.isValid(); }
    // On a match fills `arguments` with groups 1 .. the highest group that took part (groups
    // before it that took no part are empty) and returns true.
    bool Match(const QString& text, std::vector<std::string>& arguments) const;

private:
    QRegularExpression m_regexp;
};

} // namespace tarlo::test
