// What the bus commands of tarlo-cli (probe, serve) share around their event loop: SIGINT and
// SIGTERM turned into a call from the loop, joining with their wording of a bad bus, and leaving
// once what was queued has gone out. Qt Core only: no display is needed.
#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

namespace tarlo::cli {

// The one application object of a bus command: Qt Core's, so no platform plugin is ever loaded.
std::unique_ptr<QCoreApplication> MakeCoreApplication();

// From now on SIGINT and SIGTERM call `handler` once, from the event loop. False, after one line
// on stderr, when that cannot be arranged.
bool CallOnTerminationSignal(const char* command, std::function<void()> handler);

// The bus to join for `option` (the -b value; empty: $IVYBUS, else the default), its domains that
// were skipped each told on stderr; *named is how messages name it ("'127:2010' (from IVYBUS)").
std::string ChooseBus(const char* command, const std::string& option, std::string* named);

// Ends the event loop once flushed() says what was queued is gone, after 3 s at the latest.
void QuitOnceFlushed(std::function<bool()> flushed);

} // namespace tarlo::cli
