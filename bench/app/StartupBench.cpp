// Start-up benchmark: time from process start to the main window shown (its first paint), for
// tarlo and for a minimal Qt window program, measured in the same run, interleaved. Target:
// tarlo under 1.5 times the minimal window. Runs on $DISPLAY, else on an Xvfb of its own, else
// on Qt's offscreen platform.
//
// usage: app_startup_bench TARLO_SHOWN MINIMAL_WINDOW [RUNS]
#include "tests/support/BusPort.h"
#include "tests/support/TrainedWeights.h"
#include "training/TrainingDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Milliseconds from the spawn to the "shown" line, or a negative value on failure.
double TimeToShown(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(args, pipeFds[1]);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string got;
    char buffer[64];
    double ms = -1;
    while (true) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
        if (got.find("shown\n") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

// The first executable called name in a directory of PATH, or "".
std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// An Xvfb of our own, on a display it chooses: it writes the number on the pipe once it accepts
// connections (-displayfd), and takes over a display whose lock a killed server left; it does not
// reset when a tarlo that was its only client ends (-noreset), which would throw out the next
// tarlo if it connected meanwhile. Its pid, or -1.
pid_t StartXvfb(std::string& display)
{
    const std::string xvfb = FindOnPath("Xvfb");
    int pipeFds[2];
    if (xvfb.empty() || pipe(pipeFds) != 0)
        return -1;
    const pid_t pid =
        Spawn({xvfb, "-displayfd", "1", "-noreset", "-screen", "0", "640x560x24", "-nolisten", "tcp"}, pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && poll(&ready, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (pid > 0 && c == '\n' && !number.empty() && waitpid(pid, nullptr, WNOHANG) == 0) {
        display = ":" + number;
        return pid;
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARLO_SHOWN MINIMAL_WINDOW [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;

    pid_t xvfb = -1;
    std::string platform = "xcb";
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        std::string display;
        xvfb = StartXvfb(display);
        if (xvfb > 0)
            setenv("DISPLAY", display.c_str(), 1);
        else
            platform = "offscreen";
    }
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);

    // tarlo starts in a directory of its own, with a weights file to load as a user's has.
    char workdir[] = "/tmp/tarlo-startup-bench-XXXXXX";
    if (mkdtemp(workdir) == nullptr || chdir(workdir) != 0) {
        std::perror("working directory");
        return 1;
    }
    std::string error;
    if (!tarlo::test::SaveMenuTrainedWeights(tarlo::kWeightsFileName, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string bus = tarlo::test::FreeBusAddress();
    const std::vector<std::string> tarlo{argv[1], "-b", bus};
    const std::vector<std::string> minimal{argv[2]};

    for (int i = 0; i < 2; ++i) { // warm the page cache and the font cache
        TimeToShown(tarlo);
        TimeToShown(minimal);
    }
    std::vector<double> tarloMs, minimalMs;
    for (int i = 0; i < runs; ++i) {
        const double t = TimeToShown(tarlo), m = TimeToShown(minimal);
        if (t < 0 || m < 0) {
            std::fprintf(stderr, "a program did not report its window shown\n");
            return 1;
        }
        tarloMs.push_back(t);
        minimalMs.push_back(m);
    }
    const double t = Median(tarloMs), m = Median(minimalMs);
    std::printf("start-up to window shown (%s platform, %d runs, median): tarlo %.1f ms, minimal Qt window %.1f ms,"
                " ratio %.2f (target < 1.5): %s\n",
                platform.c_str(), runs, t, m, t / m, t / m < 1.5 ? "met" : "NOT MET");

    unlink(tarlo::kWeightsFileName);
    if (chdir("/") == 0)
        rmdir(workdir);
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return 0;
}
