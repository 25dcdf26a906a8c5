// Signals as events of the event loop: the handler only writes the signal's number to a pipe,
// whose reading end the loop watches (a QSocketNotifier). One pipe per process. POSIX only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tarlo::cli {

// Catches signals (interrupted calls restart; stopped children raise no SIGCHLD). Returns the
// pipe's reading end, non-blocking and closed on exec; -1 with *error when no pipe can be had.
int InstallSignalPipe(std::initializer_list<int> signals, std::string* error);

// The signals caught since the last call, in order; reads what the pipe holds without waiting.
std::vector<int> TakeSignals();

} // namespace tarlo::cli
