// Waiting on an event instead of a fixed time: the event loop runs until a condition holds.
#pragma once

#include <functional>

namespace tarlo::test {

// Runs the event loop until done() holds or timeoutMs have passed; returns done(). Between two
// looks it sleeps a fraction of a millisecond, so a condition that no event announces (a file
// appearing, a child exiting) is seen as soon as it holds, without spinning a core.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace tarlo::test
