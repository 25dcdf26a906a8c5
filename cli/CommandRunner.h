// The commands of tarlo-cli act as child processes: "/bin/sh -c COMMAND", each in a process group
// of its own, its standard input from /dev/null, no descriptor of the agent but stdout and stderr,
// and the agent's environment with TARLO_GESTURE (and TARLO_X, TARLO_Y, TARLO_W, TARLO_H when a
// box is given) set. At most one runs per gesture name. POSIX only; nothing here blocks.
#pragma once

#include "GestureAnnouncement.h"

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarlo::cli {

class CCommandRunner {
public:
    enum class EStart {
        Started,      // pid is the new child
        StillRunning, // the command of that name runs yet (pid); nothing started
        Failed,       // error says why nothing could be started
    };
    struct CStart {
        EStart kind = EStart::Failed;
        pid_t pid = 0;
        bool firstRefusal = false; // StillRunning: the first refusal for that child
        std::string error;
    };
    // A child that ended: its name and its wait status (as waitpid gives it).
    struct CFinished {
        std::string name;
        pid_t pid = 0;
        int status = 0;
    };

    // Starts command for the gesture name, unless that name's last command still runs.
    CStart Start(const std::string& name, const std::string& command, const std::optional<CGestureBox>& box);
    // Reaps every child that has ended, without waiting: call it on SIGCHLD.
    std::vector<CFinished> Reap();
    std::size_t Running() const { return m_children.size(); }

private:
    struct Child {
        pid_t pid = 0;
        bool refused = false; // a repeat was refused while it ran
    };
    std::map<std::string, Child> m_children; // by gesture name
};

// What a wait status says of a command: "" for an exit with status 0, else "exited with status
// 3" or "was killed by signal 9 (Killed)".
std::string DescribeExit(int status);

} // namespace tarlo::cli
