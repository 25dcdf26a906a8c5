// An environment variable set (or unset) for the life of a scope, then given back the value it
// had, so that a test that fails half-way leaves nothing behind for the next one. Qt-free.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tarlo::test {

class CEnvironmentVariable {
public:
    // value null: the variable is unset for the scope.
    CEnvironmentVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        Set(value);
    }
    ~CEnvironmentVariable() { Set(m_previous ? m_previous->c_str() : nullptr); }
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

    void Set(const char* value)
    {
        if (value != nullptr)
            ::setenv(m_name.c_str(), value, 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace tarlo::test
