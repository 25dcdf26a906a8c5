#include "CommandRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace tarlo::cli {

namespace {

// The variables a command is given; any the agent itself had are not passed on, so that a
// command never sees a box that its own detail did not give.
constexpr std::string_view kOwnVariables[] = {"TARLO_GESTURE=", "TARLO_X=", "TARLO_Y=", "TARLO_W=", "TARLO_H="};

std::vector<std::string> CommandEnvironment(const std::string& name, const std::optional<CGestureBox>& box)
{
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        bool own = false;
        for (const std::string_view prefix : kOwnVariables)
            own = own || variable.starts_with(prefix);
        if (!own)
            variables.emplace_back(variable);
    }
    variables.push_back("TARLO_GESTURE=" + name);
    if (box) {
        variables.push_back("TARLO_X=" + std::to_string(box->x));
        variables.push_back("TARLO_Y=" + std::to_string(box->y));
        variables.push_back("TARLO_W=" + std::to_string(box->w));
        variables.push_back("TARLO_H=" + std::to_string(box->h));
    }
    return variables;
}

// Owns what posix_spawn is given, and releases it on every way out.
struct CSpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    int error = 0;

    CSpawnSetup()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
        // A group of its own: a Ctrl-C meant for the agent does not reach the commands.
        // Blocked or ignored signals of the agent are not inherited.
        sigset_t none;
        sigset_t reset;
        sigemptyset(&none);
        sigemptyset(&reset);
        for (const int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&reset, signal);
        error = posix_spawnattr_setflags(&attributes,
                                         POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        error = error != 0 ? error : posix_spawnattr_setpgroup(&attributes, 0);
        error = error != 0 ? error : posix_spawnattr_setsigmask(&attributes, &none);
        error = error != 0 ? error : posix_spawnattr_setsigdefault(&attributes, &reset);
        error = error != 0 ? error : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Descriptors opened without close-on-exec (by a library) would go to the commands.
        error = error != 0 ? error : posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~CSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    CSpawnSetup(const CSpawnSetup&) = delete;
    CSpawnSetup& operator=(const CSpawnSetup&) = delete;
};

// Whether no process is left in the group (a zombie not yet reaped by its new parent counts).
bool GroupIsEmpty(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

} // namespace

CCommandRunner::CStart CCommandRunner::Start(const std::string& name, const std::string& command,
                                             const std::optional<CGestureBox>& box, Clock::time_point now)
{
    CStart result;
    if (const auto running = m_children.find(name); running != m_children.end()) {
        if (running->second.ended && GroupIsEmpty(running->second.pid)) {
            m_children.erase(running);
        } else {
            result.kind = EStart::StillRunning;
            result.pid = running->second.pid;
            result.firstRefusal = !running->second.refused;
            running->second.refused = true;
            return result;
        }
    }
    Starts& starts = m_starts[name];
    while (!starts.times.empty() && now - starts.times.front() >= std::chrono::seconds(1))
        starts.times.pop_front();
    if (starts.times.size() >= static_cast<std::size_t>(m_maxRate)) {
        result.kind = EStart::TooOften;
        result.firstRefusal = starts.skipped++ == 0;
        return result;
    }
    std::vector<std::string> variables = CommandEnvironment(name, box);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string shell = "/bin/sh";
    std::string option = "-c";
    std::string text = command; // the command is the file's text: nothing of the bus is in it
    char* const arguments[] = {shell.data(), option.data(), text.data(), nullptr};

    const CSpawnSetup setup;
    pid_t pid = 0;
    const int error = setup.error != 0 ? setup.error
                                       : posix_spawn(&pid, shell.c_str(), &setup.actions, &setup.attributes, arguments,
                                                     environment.data());
    if (error != 0) {
        result.error = std::strerror(error);
        return result;
    }
    m_children.emplace(name, Child{pid, false, false});
    starts.times.push_back(now);
    result.skippedBefore = std::exchange(starts.skipped, 0);
    result.kind = EStart::Started;
    result.pid = pid;
    return result;
}

std::vector<CCommandRunner::CFinished> CCommandRunner::Reap()
{
    std::vector<CFinished> finished;
    for (auto it = m_children.begin(); it != m_children.end();) {
        Child& child = it->second;
        if (!child.ended) {
            int status = 0;
            const pid_t got = ::waitpid(child.pid, &status, WNOHANG);
            // ECHILD: someone else reaped it (it cannot be waited for again); count it as gone.
            if (got == child.pid || (got < 0 && errno == ECHILD)) {
                finished.push_back(CFinished{it->first, child.pid, got < 0 ? 0 : status});
                child.ended = true;
            }
        }
        if (child.ended && GroupIsEmpty(child.pid))
            it = m_children.erase(it);
        else
            ++it;
    }
    // A name's start times are kept for a second at most.
    const Clock::time_point now = Clock::now();
    for (auto it = m_starts.begin(); it != m_starts.end();) {
        const bool stale = it->second.skipped == 0 &&
                           (it->second.times.empty() || now - it->second.times.back() >= std::chrono::seconds(1));
        it = stale ? m_starts.erase(it) : std::next(it);
    }
    return finished;
}

std::string DescribeExit(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with wait status " + std::to_string(status);
}

} // namespace tarlo::cli
