// A limit on the size of the files this process writes, for the tests of failed writes. Qt-free,
// header only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace tarlo::test {

// Limits the size of files this process may write, for as long as it lives: as root no
// permission stops a write, but this does.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG instead
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = std::min(bytes, m_previous.rlim_max);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~CFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
};

} // namespace tarlo::test
