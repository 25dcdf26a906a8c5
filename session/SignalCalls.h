// Signals as calls from the event loop: a handler may only write a byte to a pipe, which a socket
// notifier of the event loop reads. What the window and tarlo-cli's bus commands do on SIGINT and
// SIGTERM (and act on SIGHUP and SIGCHLD) starts here. Qt Core only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace tarlo {

// From now on each signal of caught calls handler(signal) from the event loop of the application
// object, once per signal caught (interrupted calls restart; a stopped child raises no SIGCHLD).
// False, with the reason in *error, when that cannot be arranged. One caller per process.
bool CallOnSignals(std::initializer_list<int> caught, std::function<void(int signal)> handler, std::string* error);

// From now on SIGINT and SIGTERM call handler once, from the event loop.
bool CallOnTerminationSignal(std::function<void()> handler, std::string* error);

} // namespace tarlo
