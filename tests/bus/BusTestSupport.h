// Test support for the bus: a Qt application object, barriers that show when an agent has
// handled what came before (a ping answered, an announcement acted on, the event loop come
// round), the kernel's table of TCP sockets, and a scripted raw peer (plain POSIX sockets,
// non-blocking) that speaks bytes. The free bus port and waiting on an event come from
// tests/support.
#pragma once

#include "tests/support/BusPort.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tarlo::test {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bus_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

// Returns once the event loop has run every zero-delay call queued before: one queued now comes
// after them. False after the timeout.
inline bool TurnEventLoop(int timeoutMs = 5000)
{
    QObject context; // cancels the call if the wait gives up
    bool turned = false;
    QTimer::singleShot(0, &context, [&] { turned = true; });
    return WaitFor([&] { return turned; }, timeoutMs);
}

// One IPv4 TCP socket of the machine, as /proc/net/tcp lists it.
struct TcpSocket {
    std::uint32_t localAddress = 0; // as the table writes it: 127.0.0.1 is 0x0100007F
    int localPort = 0;
    int remotePort = 0;
    int state = 0;         // 0x01 established, 0x0A listening, 0x04 to 0x0B closing
    long receiveQueue = 0; // bytes that arrived and that its owner has not read
    bool Closing() const { return state >= 0x04 && state <= 0x0B && state != 0x0A; }
};

// Every IPv4 TCP socket of the machine; empty when /proc/net/tcp cannot be read.
inline std::vector<TcpSocket> TcpSockets()
{
    std::vector<TcpSocket> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column titles
    while (std::getline(table, line)) {
        TcpSocket s;
        unsigned address = 0, local = 0, remote = 0, state = 0;
        unsigned long transmit = 0, receive = 0;
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %*8X:%4X %2X %8lX:%8lX", &address, &local, &remote, &state,
                        &transmit, &receive) != 6)
            continue;
        s.localAddress = address;
        s.localPort = static_cast<int>(local);
        s.remotePort = static_cast<int>(remote);
        s.state = static_cast<int>(state);
        s.receiveQueue = static_cast<long>(receive);
        sockets.push_back(s);
    }
    return sockets;
}

inline sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP socket on the bus port, as another agent has it: it hears announcements and sends some.
class RawUdp {
public:
    explicit RawUdp(int busPort) : m_busPort(busPort)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(busPort));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawUdp() { ::close(m_fd); }
    bool Bound() const { return m_bound; }

    // The next datagram, its source port in *sourcePort; "" after the timeout.
    std::string Receive(int timeoutMs = 3000, int* sourcePort = nullptr)
    {
        std::string datagram;
        WaitFor(
            [&] {
                char buffer[4096];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t got =
                    ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got < 0)
                    return false;
                datagram.assign(buffer, static_cast<std::size_t>(got));
                if (sourcePort != nullptr)
                    *sourcePort = ntohs(from.sin_port);
                return true;
            },
            timeoutMs);
        return datagram;
    }

    void Broadcast(const std::string& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_busPort));
        to.sin_addr.s_addr = htonl(0x7FFFFFFFu); // 127.255.255.255
        ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_busPort;
    int m_fd;
    bool m_bound = false;
};

// One raw TCP connection, read and written byte for byte while the event loop keeps running.
class RawConnection {
public:
    explicit RawConnection(int fd = -1) : m_fd(fd) { SetUp(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { Close(); }

    bool Connect(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(port);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return false;
        SetUp();
        return true;
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
            } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            } else {
                return;
            }
        }
    }
    // Reads until the buffer holds `bytes` bytes, EOF or the timeout; returns and removes them.
    std::string Read(std::size_t bytes, int timeoutMs = 3000)
    {
        WaitFor(
            [&] {
                Fill();
                return m_buffer.size() >= bytes || m_eof;
            },
            timeoutMs);
        const std::size_t n = std::min(bytes, m_buffer.size());
        std::string out = m_buffer.substr(0, n);
        m_buffer.erase(0, n);
        return out;
    }
    // Reads up to and including the next occurrence of `end` (or what came before the timeout).
    std::string ReadUntil(const std::string& end, int timeoutMs = 3000)
    {
        WaitFor(
            [&] {
                Fill();
                return m_buffer.find(end) != std::string::npos || m_eof;
            },
            timeoutMs);
        const std::size_t at = m_buffer.find(end);
        const std::size_t n = at == std::string::npos ? m_buffer.size() : at + end.size();
        std::string out = m_buffer.substr(0, n);
        m_buffer.erase(0, n);
        return out;
    }
    std::string ReadLine(int timeoutMs = 3000) { return ReadUntil("\n", timeoutMs); }
    // True when the other side closed (after whatever it still sent is read and dropped).
    bool WaitForEof(int timeoutMs = 3000)
    {
        return WaitFor(
            [&] {
                Fill();
                m_buffer.clear();
                return m_eof;
            },
            timeoutMs);
    }
    // Returns once the agent at the other end has handled every line sent before: it answers a
    // ping in turn. What came before the pong is returned (and removed).
    // The wait is long because it only lasts as long as the agent needs: compiling thousands of
    // expressions on a loaded machine under the sanitizers takes its time.
    std::string Barrier()
    {
        const std::string pong = "10 " + std::to_string(++m_pings) + "\x02\n";
        Send("9 " + std::to_string(m_pings) + "\x02\n");
        std::string before = ReadUntil(pong, 120000);
        const std::size_t at = before.rfind(pong);
        EXPECT_NE(at, std::string::npos) << "no pong";
        if (at != std::string::npos)
            before.resize(at);
        return before;
    }
    // Returns once the other end has read every byte sent so far (even half a line, which it
    // cannot answer yet): the kernel holds none of them for it any more. False after the timeout,
    // or when /proc/net/tcp cannot be read.
    bool WaitUntilRead(int timeoutMs = 5000)
    {
        sockaddr_in ours{}, theirs{};
        socklen_t length = sizeof ours;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&ours), &length);
        length = sizeof theirs;
        ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&theirs), &length);
        const int local = ntohs(theirs.sin_port), remote = ntohs(ours.sin_port);
        return WaitFor(
            [&] {
                for (const TcpSocket& s : TcpSockets())
                    if (s.localPort == local && s.remotePort == remote)
                        return s.receiveQueue == 0;
                return false;
            },
            timeoutMs);
    }
    bool Eof()
    {
        Fill();
        return m_eof;
    }

private:
    void SetUp()
    {
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    void Fill()
    {
        if (m_fd < 0 || m_eof)
            return;
        char chunk[65536];
        while (true) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(got));
            } else {
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    m_eof = true;
                return;
            }
        }
    }

    int m_fd;
    std::string m_buffer;
    bool m_eof = false;
    int m_pings = 1000; // the numbers of our pings, so that no pong is taken for another
};

// A raw TCP listener on loopback, for agents that connect to an announced port.
class RawListener {
public:
    RawListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address = Loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RawListener() { ::close(m_fd); }
    int Port() const { return m_port; }
    // The next connection, or -1 after the timeout.
    int Accept(int timeoutMs = 3000)
    {
        int fd = -1;
        WaitFor(
            [&] {
                fd = ::accept(m_fd, nullptr, nullptr);
                return fd >= 0;
            },
            timeoutMs);
        return fd;
    }

private:
    int m_fd;
    int m_port = 0;
};

// Returns once each of the agents named has handled every datagram that reached the bus port
// before: it connects to a listener announced now, after them, and names itself there. Those
// connections end at once, before any handshake of ours. False after the timeout.
inline bool AnnouncementBarrier(RawUdp& udp, const std::vector<std::string>& agents, int timeoutMs = 5000)
{
    RawListener listener;
    const std::string port = std::to_string(listener.Port());
    udp.Broadcast("3 " + port + " barrier-" + port + " Barrier\n");
    std::set<std::string> waiting(agents.begin(), agents.end());
    while (!waiting.empty()) {
        RawConnection agent(listener.Accept(timeoutMs));
        if (!agent.IsOpen())
            return false;
        const std::string start = agent.ReadLine(timeoutMs); // "6 <port>\x02<name>\n"
        const std::size_t stx = start.find('\x02');
        if (stx != std::string::npos && start.back() == '\n')
            waiting.erase(start.substr(stx + 1, start.size() - stx - 2));
    }
    return true;
}

} // namespace tarlo::test
