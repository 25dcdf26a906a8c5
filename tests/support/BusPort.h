// A bus of a test's own: a UDP port that nobody on this host uses right now, on the loopback
// broadcast address. Qt-free.
#pragma once

#include <string>

namespace tarlo::test {

// The kernel's choice for port 0 at this moment. Throws std::runtime_error if no socket can be had.
int FreeUdpPort();
// "127.255.255.255:PORT".
std::string BusFor(int port);
// BusFor(FreeUdpPort()).
std::string FreeBusAddress();

} // namespace tarlo::test
