// What the bus commands of tarlo-cli (probe, serve, act) share around their event loop: SIGINT and
// SIGTERM (and others) turned into a call from the loop, joining with their wording of a bad bus, and leaving
// once what was queued has gone out. Qt Core only: no display is needed.
#pragma once

#include <QCoreApplication>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace tarlo::cli {

// The one application object of a bus command: Qt Core's, so no platform plugin is ever loaded.
std::unique_ptr<QCoreApplication> MakeCoreApplication();

// From now on each signal of caught calls `handler(signal)` from the event loop, once per signal caught
// (interrupted calls restart; a stopped child raises no SIGCHLD). False, after one line on stderr,
// when that cannot be arranged. Once per process.
bool CallOnSignals(const char* command, std::initializer_list<int> caught, std::function<void(int signal)> handler);

// From now on SIGINT and SIGTERM call `handler` once, from the event loop. False, after one line
// on stderr, when that cannot be arranged.
bool CallOnTerminationSignal(const char* command, std::function<void()> handler);

// The bus to join for `option` (the -b value; empty: $IVYBUS, else the default), its domains that
// were skipped each told on stderr; *named is how messages name it ("'127:2010' (from IVYBUS)").
std::string ChooseBus(const char* command, const std::string& option, std::string* named);

// Ends the event loop once flushed() says what was queued is gone, after 3 s at the latest.
void QuitOnceFlushed(std::function<bool()> flushed);

} // namespace tarlo::cli
