// The commands of tarlo-cli act as child processes: "/bin/sh -c COMMAND", each in a process group
// of its own, its standard input from /dev/null, no descriptor of the agent but stdout and stderr,
// and the agent's environment with TARLO_GESTURE (and TARLO_X, TARLO_Y, TARLO_W, TARLO_H when a
// box is given) set. At most one runs per gesture name: a command counts as running until its
// whole process group is gone, so "sleep 9 & echo x" runs for 9 s, not for as long as the shell.
// And a name starts at most maxRate commands in any second. POSIX only; nothing here blocks.
#pragma once

#include "GestureAnnouncement.h"

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarlo::cli {

// Starts a name may make in any second, unless told otherwise (act's --max-rate).
inline constexpr int kDefaultMaxStartsPerSecond = 5;

class CCommandRunner {
public:
    using Clock = std::chrono::steady_clock;
    enum class EStart {
        Started,      // pid is the new child
        StillRunning, // the command of that name runs yet (pid); nothing started
        TooOften,     // that name started maxRate commands in the last second; nothing started
        Failed,       // error says why nothing could be started
    };
    struct CStart {
        EStart kind = EStart::Failed;
        pid_t pid = 0;
        bool firstRefusal = false; // StillRunning, TooOften: the first refusal of a run of them
        long skippedBefore = 0;    // Started: the starts refused as TooOften since the last one
        std::string error;
    };

    explicit CCommandRunner(int maxRate = kDefaultMaxStartsPerSecond) : m_maxRate(maxRate) {}
    // A child that ended: its name and its wait status (as waitpid gives it).
    struct CFinished {
        std::string name;
        pid_t pid = 0;
        int status = 0;
    };

    // Starts command for the gesture name, unless that name's last command still runs or the
    // name started too often in the last second.
    CStart Start(const std::string& name, const std::string& command, const std::optional<CGestureBox>& box,
                 Clock::time_point now = Clock::now());
    // Reaps every child that has ended, without waiting: call it on SIGCHLD. Its end is told
    // when the child itself ends; the name is free again once the child's group is empty too.
    std::vector<CFinished> Reap();
    std::size_t Running() const { return m_children.size(); }

private:
    struct Child {
        pid_t pid = 0;        // and its process group
        bool ended = false;   // the child itself was reaped; what it left in its group may run on
        bool refused = false; // a repeat was refused while it ran
    };
    struct Starts {
        std::deque<Clock::time_point> times; // of the starts in the last second
        long skipped = 0;                    // refused as TooOften since the last start
    };
    std::map<std::string, Child> m_children; // by gesture name
    std::map<std::string, Starts> m_starts;  // by gesture name
    int m_maxRate;
};

// What a wait status says of a command: "" for an exit with status 0, else "exited with status
// 3" or "was killed by signal 9 (Killed)".
std::string DescribeExit(int status);

} // namespace tarlo::cli
