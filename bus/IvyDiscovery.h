// Discovery: the UDP socket on the bus port, shared by every agent of the host (SO_REUSEADDR,
// SO_REUSEPORT, SO_BROADCAST), that sends this agent's announcement and hears the others'.
// It parses datagrams and filters junk; whom to connect to is decided by its owner. What goes
// wrong without stopping it (a group not joined, an announcement not sent, a socket error) is
// handed to its owner as text.
#pragma once

#include "bus/IvyWire.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>
#include <string>
#include <vector>

namespace tarlo::ivy {

class CDiscovery : public QObject {
public:
    using Handler = std::function<void(const QHostAddress& sender, const Announcement&)>;
    using ProblemHandler = std::function<void(const std::string& problem)>;

    CDiscovery(Handler handler, ProblemHandler problems, QObject* parent = nullptr);

    // Binds 0.0.0.0:port with the three options and joins the multicast domains (a group that
    // cannot be joined is a problem, not a failure). On failure returns false and sets `error`
    // (naming the port and the system's reason).
    // systemError: the errno of a failed socket or bind call, 0 for the other failures.
    bool Open(quint16 port, const std::vector<quint32>& domains, std::string& error, int& systemError);
    // Sends `datagram` once to each domain, from the bus port; returns how many went out.
    int Announce(const std::string& datagram);

private:
    void OnReadyRead();

    Handler m_handler;
    ProblemHandler m_problems;
    QUdpSocket m_socket;
    quint16 m_port = 0;
    std::vector<quint32> m_domains;
    bool m_reportingOwnCall = false; // an error signalled now is reported by the call itself
};

} // namespace tarlo::ivy
