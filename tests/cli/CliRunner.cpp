/*
 * Starts tarlo-cli with fork and execv, waits for it under a deadline and hands back its exit
 * status and what it wrote. Both public run functions end in Run, which differs for them only in
 * where stdin comes from. The child's stdout, and its stderr unless a pseudo-terminal is asked
 * for, go to files in a private temporary directory that are read once the child has been reaped,
 * so no pipe can fill up and block it. The small file and text helpers beside it serve the tests
 * as well as the runner.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TARLO_CLI_PATH
#error "TARLO_CLI_PATH must name the tarlo-cli binary"
#endif

namespace tarlo::test {
namespace fs = std::filesystem;

CTempDir::CTempDir()
{
    // mkdtemp writes the unique name over the X's, so it needs a string of our own that it may
    // change.
    std::string pattern = (fs::temp_directory_path() / "tarlo-cli-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    // A destructor must not throw, so both calls report into an error code that is then dropped.
    std::error_code ignored;
    // A test may have taken rights away from the directory; without them its entries could not be
    // listed or removed.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string InDirectory(std::string message, const fs::path& dir)
{
    const std::string full = fs::canonical(dir).string();
    // The 5 is the length of "{dir}". The search goes on behind the inserted path, so a path that
    // itself held "{dir}" would not be replaced again without end.
    for (std::size_t at = message.find("{dir}"); at != std::string::npos; at = message.find("{dir}", at + full.size()))
        message.replace(at, 5, full);
    return message;
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, not an exception, so a comparison with
    // expected content fails when the file is missing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool ReleaseFifoReaders(const fs::path& path, int waitMs)
{
    // A writer that opens and closes: a reader waiting in open gets through it, then sees EOF.
    // Without a reader the open fails (ENXIO), so that it is tried again until one comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
            return true;
        }
        // With waitMs 0 the deadline has passed by the first check, so the open is tried just
        // once. An error other than ENXIO, such as a missing path, ends the wait at once.
        if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(200);
    }
}

void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept, and a final newline adds no extra line: "a\n\nb" gives three entries
    // and "a\n" gives one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

namespace {

// Child side: never returns.
[[noreturn]] void ExecCli(const fs::path& workdir, const fs::path& io, const fs::path& stdinPath,
                          const std::vector<std::string>& args, int terminal)
{
    // All files are opened before chdir, so a relative stdinPath counts from the test's directory
    // and not from the child's.
    const int in = ::open(stdinPath.c_str(), O_RDONLY);
    const int out = ::open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = terminal >= 0 ? terminal : ::open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 127 marks a child that never became tarlo-cli. _exit skips the exit handlers and
    // stream buffers copied from the test process, which would otherwise run or be written twice.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(workdir.c_str()) != 0)
        ::_exit(127);
    std::vector<char*> argv;
    // execv wants pointers to writable characters, so the program name and the arguments are
    // copied into strings that live until the call.
    std::string program = TARLO_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

CCliResult Run(const fs::path& workdir, const std::vector<std::string>& args, const fs::path& stdinPath,
               bool onTerminal, int deadlineMs)
{
    // The output files stay out of workdir, so a test that lists workdir sees only what tarlo-cli
    // left there.
    const CTempDir io;

    // The slave side is opened here, before the child exists, so that reading the master can
    // only end once the child has closed it.
    int master = -1;
    int slave = -1;
    if (onTerminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The order is fixed: the slave can be opened only after grantpt and unlockpt have
        // succeeded on the master.
        const char* name =
            master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ? nullptr : ::ptsname(master);
        slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave < 0)
            throw std::runtime_error("no pseudo-terminal");
    }

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        ExecCli(workdir, io.Path(), stdinPath, args, slave);

    CCliResult result;
    // The parent's own copy has to go, or the master would never report the hangup when the child
    // is done.
    if (onTerminal)
        ::close(slave);
    // Wait for the child's exit, and read the terminal meanwhile so that the child never blocks on
    // it; a pidfd makes the exit an event to poll for, beside the terminal.
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    int status = 0;
    bool exited = false;
    while (!exited) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            result.killed = true;
            break;
        }
        // poll skips negative descriptors, so a missing pidfd or a master that is unused or
        // already closed can stay in the array as -1.
        pollfd watched[2] = {{exitFd, POLLIN, 0}, {master, POLLIN, 0}};
        // Without a pidfd (an old kernel), look again every 10 ms.
        const int timeout =
            exitFd >= 0 ? static_cast<int>(left.count()) : std::min<int>(10, static_cast<int>(left.count()));
        if (::poll(watched, 2, timeout) < 0 && errno != EINTR)
            throw std::runtime_error("poll failed");
        if (master >= 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                result.err.append(buffer, static_cast<std::size_t>(n));
            else if (!(n < 0 && errno == EINTR)) {
                ::close(master); // the child's side is closed (EIO on Linux)
                master = -1;
            }
        }
        // Asked on every round, whatever woke poll: WNOHANG returns 0 while the child runs, and
        // its pid once it has ended and been reaped.
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    // Reached after the deadline only. The killed child is still waited for, so that no zombie
    // stays behind and its files are final.
    if (!exited) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (exitFd >= 0)
        ::close(exitFd);
    if (master >= 0) { // what is left on the terminal after the exit
        char buffer[4096];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // Non-blocking, so the loop ends when nothing is left even if some other process still
        // holds the terminal open.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            result.err.append(buffer, static_cast<std::size_t>(n));
        ::close(master);
    }
    result.status = !result.killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(io / "stdout");
    // On a terminal no stderr file was made, and err already holds what was read from the master.
    if (!onTerminal)
        result.err = ReadFile(io / "stderr");
    return result;
}

} // namespace

CCliResult RunCli(const fs::path& workdir, const std::vector<std::string>& args, const std::string& stdinText,
                  bool onTerminal, int deadlineMs)
{
    // The input has its own directory as well, which lasts until Run returns and the child is
    // gone.
    const CTempDir input;
    WriteFile(input / "stdin", stdinText);
    return Run(workdir, args, input / "stdin", onTerminal, deadlineMs);
}

CCliResult RunCliReading(const fs::path& workdir, const std::vector<std::string>& args, const fs::path& stdinPath,
                         int deadlineMs)
{
    return Run(workdir, args, stdinPath, false, deadlineMs);
}

} // namespace tarlo::test
