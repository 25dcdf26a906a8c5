// Runs the built tarlo-cli as a child process in a directory of the test's own, with a given
// stdin, and collects its exit status, stdout and stderr. POSIX only, no shell involved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarlo::test {

struct CCliResult {
    int status = -1;     // exit status, or -1 if the process did not exit normally
    bool killed = false; // it outlived its deadline and was killed
    std::string out;
    std::string err;
};

// How long a run may take before the child is killed (status -1, killed set).
inline constexpr int kCliDeadlineMs = 60000;

// args follow the program name. stdinText is fed to the child; its stdout and stderr are files,
// so stderr is never a terminal. With onTerminal, stderr (only) is the slave side of a new
// pseudo-terminal instead, and err receives what was written to it. A child still running after
// deadlineMs is killed, so a hung tarlo-cli fails its test instead of hanging the run.
CCliResult RunCli(const std::filesystem::path& workdir, const std::vector<std::string>& args,
                  const std::string& stdinText = "", bool onTerminal = false, int deadlineMs = kCliDeadlineMs);
// The same with stdin opened from stdinPath (read only), which may name a directory.
CCliResult RunCliReading(const std::filesystem::path& workdir, const std::vector<std::string>& args,
                         const std::filesystem::path& stdinPath, int deadlineMs = kCliDeadlineMs);

// A fresh directory under the system's temporary directory, removed by the destructor.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// message with every "{dir}" replaced by the canonical path of dir, as tarlo-cli names files.
std::string InDirectory(std::string message, const std::filesystem::path& dir);

std::string ReadFile(const std::filesystem::path& path);
// Lets go of the processes blocked opening or reading the FIFO at path (they read the end of
// the file), once there is one, for at most waitMs. False when none came.
bool ReleaseFifoReaders(const std::filesystem::path& path, int waitMs = 0);
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> SplitWords(const std::string& line);

} // namespace tarlo::test
