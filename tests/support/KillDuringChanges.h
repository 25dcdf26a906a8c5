// Killing a process in the middle of file changes, for the tests that a kill at any moment leaves
// a file old or new and whole. POSIX, header only, Qt-free.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <sys/wait.h>
#include <unistd.h>

namespace tarlo::test {

// Forks a child that runs change() again and again, acknowledging each one that returned true
// (it exits at the first false); waits for `wanted` acknowledgements, kills the child with SIGKILL,
// most likely in the middle of the next change, and returns how many changes it had finished.
template <class Change>
std::size_t KillDuringChanges(std::size_t wanted, Change change)
{
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        for (;;) {
            const char done = 'x';
            if (!change() || ::write(pipeEnds[1], &done, 1) != 1)
                ::_exit(1);
        }
    }
    ::close(pipeEnds[1]);
    char done[16];
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(pipeEnds[0], done, wanted - got);
        if (n <= 0) {
            ADD_FAILURE() << "the child stopped before " << wanted << " changes";
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Changes the child finished before the kill landed, their acknowledgements still queued.
    for (ssize_t n; (n = ::read(pipeEnds[0], done, sizeof done)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(pipeEnds[0]);
    return got;
}

} // namespace tarlo::test
