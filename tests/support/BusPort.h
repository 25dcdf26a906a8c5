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

// A UDP port held by a plain socket, without the reuse options, for as long as this lives: no
// agent can join a bus on it. Throws std::runtime_error if no socket can be had.
class CHeldUdpPort {
public:
    CHeldUdpPort();
    ~CHeldUdpPort();
    CHeldUdpPort(const CHeldUdpPort&) = delete;
    CHeldUdpPort& operator=(const CHeldUdpPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace tarlo::test
