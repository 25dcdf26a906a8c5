// A fresh directory under the system's temporary directory that is also the working directory
// for as long as it lives; the previous working directory comes back and the directory goes when
// it ends. Qt-free, header only, for the tests of the core's files (test.dat, examples.txt).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarlo::test {

class CTempWorkingDirectory {
public:
    explicit CTempWorkingDirectory(const char* prefix = "tarlo-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    ~CTempWorkingDirectory()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CTempWorkingDirectory(const CTempWorkingDirectory&) = delete;
    CTempWorkingDirectory& operator=(const CTempWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_dir; }
    // The names of the directory's entries, sorted: a test checks that no temporary file is left.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};

} // namespace tarlo::test
