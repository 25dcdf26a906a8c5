#include "CliRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    std::string pattern = (fs::temp_directory_path() / "tarlo-cli-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string InDirectory(std::string message, const fs::path& dir)
{
    const std::string full = fs::canonical(dir).string();
    for (std::size_t at = message.find("{dir}"); at != std::string::npos; at = message.find("{dir}", at + full.size()))
        message.replace(at, 5, full);
    return message;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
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
    const int in = ::open(stdinPath.c_str(), O_RDONLY);
    const int out = ::open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = terminal >= 0 ? terminal : ::open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(workdir.c_str()) != 0)
        ::_exit(127);
    std::vector<char*> argv;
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
               bool onTerminal)
{
    const CTempDir io;

    // The slave side is opened here, before the child exists, so that reading the master can
    // only end once the child has closed it.
    int master = -1;
    int slave = -1;
    if (onTerminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        const char* name = master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ? nullptr : ::ptsname(master);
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
    if (onTerminal) {
        ::close(slave);
        // Read until the child's side closes (EIO on Linux), so that it never blocks on a full terminal.
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                result.err.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        ::close(master);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(io / "stdout");
    if (!onTerminal)
        result.err = ReadFile(io / "stderr");
    return result;
}

} // namespace

CCliResult RunCli(const fs::path& workdir, const std::vector<std::string>& args, const std::string& stdinText,
                  bool onTerminal)
{
    const CTempDir input;
    WriteFile(input / "stdin", stdinText);
    return Run(workdir, args, input / "stdin", onTerminal);
}

CCliResult RunCliReading(const fs::path& workdir, const std::vector<std::string>& args, const fs::path& stdinPath)
{
    return Run(workdir, args, stdinPath, false);
}

} // namespace tarlo::test
