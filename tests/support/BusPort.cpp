#include "tests/support/BusPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarlo::test {

namespace {

// A UDP socket bound to the kernel's choice of port on every address, with that port; throws
// (closing the socket) if there is none.
int BindAnyUdpPort(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        throw std::runtime_error("no UDP socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free UDP port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int FreeUdpPort()
{
    int port = 0;
    ::close(BindAnyUdpPort(port));
    return port;
}

CHeldUdpPort::CHeldUdpPort() { m_fd = BindAnyUdpPort(m_port); }

CHeldUdpPort::~CHeldUdpPort() { ::close(m_fd); }

std::string BusFor(int port) { return "127.255.255.255:" + std::to_string(port); }

std::string FreeBusAddress() { return BusFor(FreeUdpPort()); }

} // namespace tarlo::test
