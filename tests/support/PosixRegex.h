// POSIX extended regular expressions (the C library's regcomp and regexec), for tests that look
// at the form of a text, or that match as an agent built on them would. Searching, as regexec
// does: anchor with ^ and $ for a whole text. No \d or \S: [0-9], [^ ].
#pragma once

#include <regex.h>

#include <string>
#include <vector>

namespace tarlo::test {

// True when `expression` compiles and matches somewhere in `text`; *groups, when given, gets
// groups 1.. ("" for one that took no part). The text must hold no NUL.
inline bool PosixSearch(const std::string& text, const std::string& expression,
                        std::vector<std::string>* groups = nullptr)
{
    regex_t compiled;
    if (::regcomp(&compiled, expression.c_str(), REG_EXTENDED) != 0)
        return false;
    std::vector<regmatch_t> matches(compiled.re_nsub + 1);
    const bool found = ::regexec(&compiled, text.c_str(), matches.size(), matches.data(), 0) == 0;
    if (found && groups != nullptr) {
        groups->clear();
        for (std::size_t i = 1; i < matches.size(); ++i) {
            const regmatch_t m = matches[i];
            groups->push_back(m.rm_so < 0 ? std::string()
                                          : text.substr(static_cast<std::size_t>(m.rm_so),
                                                        static_cast<std::size_t>(m.rm_eo - m.rm_so)));
        }
    }
    ::regfree(&compiled);
    return found;
}

} // namespace tarlo::test
