/*
 * Opens one shared UDP socket and uses it both ways: announcements go out to a list of IPv4
 * domains, and incoming datagrams are parsed and passed to a callback. Open has to succeed first,
 * since it stores the port and the domains that Announce loops over; before that, Announce sends
 * nothing and returns 0. Reading is driven by the socket's readyRead signal, so it needs a running
 * Qt event loop. Failed joins and sends go to the problem callback, and a flag keeps the error
 * signal from reporting them a second time.
 */
#include "bus/IvyDiscovery.h"

#include <QNetworkDatagram>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarlo::ivy {

namespace {

constexpr qint64 kMaxDatagram = 2048; // bytes read of one announcement; the rest is cut

bool IsMulticast(quint32 address) { return (address >> 28) == 0xE; } // 224.0.0.0/4

// Qt's ShareAddress does not always set SO_REUSEPORT, without which a second agent cannot bind
// the port next to the C library's agents: the socket is made here and handed to Qt.
int OpenSharedSocket(quint16 port, std::string& error, int& systemError)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        systemError = errno;
        error = std::string("cannot create the UDP socket: ") + std::strerror(systemError);
        return -1;
    }
    const int on = 1;
    const int options[] = {SO_REUSEADDR, SO_REUSEPORT, SO_BROADCAST};
    // The options have to be set before bind, which is when the kernel decides whether the port
    // can be shared. SO_BROADCAST is what lets it accept a send to a broadcast address.
    for (int option : options) {
        if (::setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) != 0) {
            error = std::string("cannot set the options of the UDP socket: ") + std::strerror(errno);
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved at once, because building the message or closing the descriptor may
        // overwrite it.
        systemError = errno;
        error = "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(systemError);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CDiscovery::CDiscovery(Handler handler, ProblemHandler problems, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_problems(std::move(problems)), m_socket(this)
{
}

bool CDiscovery::Open(quint16 port, const std::vector<quint32>& domains, std::string& error, int& systemError)
{
    systemError = 0;
    const int fd = OpenSharedSocket(port, error, systemError);
    if (fd < 0)
        return false;
    // On success the descriptor belongs to m_socket, which closes it; on failure it is still ours
    // to close.
    if (!m_socket.setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        error =
            "cannot use the UDP socket of port " + std::to_string(port) + ": " + m_socket.errorString().toStdString();
        ::close(fd);
        return false;
    }
    m_port = port;
    m_domains = domains;
    connect(&m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!m_reportingOwnCall)
            m_problems("the UDP socket of port " + std::to_string(m_port) + ": " +
                       m_socket.errorString().toStdString());
    });
    // A failed call below may also signal its error: it is reported once, with what was tried.
    m_reportingOwnCall = true;
    for (quint32 domain : domains) {
        // Other domains need no membership and are skipped here; Announce still sends to them.
        if (IsMulticast(domain) && !m_socket.joinMulticastGroup(QHostAddress(domain))) {
            m_problems("cannot join the multicast group " + QHostAddress(domain).toString().toStdString() + ": " +
                       m_socket.errorString().toStdString());
        }
    }
    m_reportingOwnCall = false;
    connect(&m_socket, &QUdpSocket::readyRead, this, &CDiscovery::OnReadyRead);
    return true;
}

int CDiscovery::Announce(const std::string& datagram)
{
    const QByteArray bytes(datagram.data(), static_cast<qsizetype>(datagram.size()));
    int sent = 0;
    m_reportingOwnCall = true;
    for (quint32 domain : m_domains) {
        const QHostAddress to(domain);
        // writeDatagram returns -1 on failure, so only a complete send counts. One failed domain
        // does not keep the next from being tried.
        if (m_socket.writeDatagram(bytes, to, m_port) == bytes.size()) {
            ++sent;
        } else {
            m_problems("cannot announce this agent to " + to.toString().toStdString() + ":" + std::to_string(m_port) +
                       ": " + m_socket.errorString().toStdString());
        }
    }
    m_reportingOwnCall = false;
    return sent;
}

void CDiscovery::OnReadyRead()
{
    // Drains the queue, since Qt does not signal readyRead again while an earlier datagram is left
    // unread.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(kMaxDatagram);
        const QByteArray& data = datagram.data();
        const std::optional<Announcement> announcement =
            ParseAnnouncement(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (announcement)
            m_handler(datagram.senderAddress(), *announcement);
    }
}

} // namespace tarlo::ivy
