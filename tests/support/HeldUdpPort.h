// A UDP port held by a plain socket, without the reuse options every Ivy agent sets: no agent
// can join a bus on it while this lives, as when a program that does not share the port has it.
// Qt-free.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarlo::test {

class CHeldUdpPort {
public:
    CHeldUdpPort()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~CHeldUdpPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CHeldUdpPort(const CHeldUdpPort&) = delete;
    CHeldUdpPort& operator=(const CHeldUdpPort&) = delete;

    int Port() const { return m_port; }  // 0 when no port could be had

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace tarlo::test
