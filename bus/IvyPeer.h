// One TCP connection to another agent: its line buffer, its half of the handshake, the bindings
// it made (by its own ids), and a bounded outgoing queue. It reports upwards through
// CPeerListener and never calls the program itself; once closed it deletes itself.
#pragma once

#include "bus/Ivy.h"
#include "bus/IvyBinding.h"
#include "bus/IvyWire.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

#include <cstddef>
#include <string>
#include <vector>

namespace tarlo::ivy {

inline constexpr std::size_t kMaxLineBytes = 1 << 20;         // longer line: connection closed
inline constexpr qint64 kMaxQueuedBytes = qint64(32) << 20;   // unsent bytes beyond: peer dropped
inline constexpr std::size_t kMaxPeerBindings = 10000;        // AddRegexp beyond are refused,
inline constexpr std::size_t kMaxPeerRegexpBytes = 8u << 20;  // as are those beyond 8 MiB in all

class CPeer;

class CPeerListener {
public:
    virtual void OnPeerConnected(CPeer* peer) = 0;  // its EndRegexp arrived
    virtual void OnPeerMessage(CPeer* peer, long long bindingId, std::string_view payload) = 0;
    virtual void OnPeerDirectMessage(CPeer* peer, long long number, std::string_view text) = 0;
    virtual void OnPeerDie(CPeer* peer) = 0;
    virtual void OnPeerClosed(CPeer* peer) = 0;  // gone; the peer deletes itself later
    virtual std::string HandshakeText() const = 0;  // StartRegexp, AddRegexp..., EndRegexp
protected:
    ~CPeerListener() = default;
};

class CPeer : public QObject, public IvyApplication {
public:
    struct RemoteBinding {
        long long id;
        CBinding binding;
    };

    // An accepted connection: the handshake goes out at once.
    CPeer(QTcpSocket* socket, CPeerListener* listener);
    // A connection we open to an announced agent; the handshake goes out once connected.
    CPeer(const QHostAddress& address, quint16 port, std::string announcedId, CPeerListener* listener);

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetHost() const override { return m_host.c_str(); }
    const std::string& AnnouncedId() const { return m_announcedId; }
    bool IsOpen() const { return m_listener != nullptr; }
    bool IsConnected() const { return m_connected; }  // its EndRegexp has arrived
    bool IsOutgoing() const { return m_outgoing; }     // we opened it, on an announcement
    bool GotStart() const { return m_gotStart; }
    long long StartPort() const { return m_startPort; }  // the port its StartRegexp gave
    const std::string& Name() const { return m_name; }
    // Kept from when the connection was made: a closed socket no longer knows them.
    quint32 PeerIPv4() const { return m_peerIPv4; }
    quint16 PeerPort() const { return m_peerPort; }
    quint32 LocalIPv4() const { return m_localIPv4; }
    bool HandshakeSent() const { return m_handshakeSent; }
    const std::vector<RemoteBinding>& Bindings() const { return m_bindings; }
    // Whether the program was told this agent connected (and so must be told when it goes).
    bool Reported() const { return m_reported; }
    void SetReported(bool reported) { m_reported = reported; }

    // Retires a second connection to an agent reached by another one: nothing more is sent on
    // it; once what is queued has gone, our side is shut for writing, and what the agent still
    // sends is read and handled until it closes its side (or a timeout cuts it).
    void Retire();

    // Queues one complete line; drops the peer (reported later) past kMaxQueuedBytes.
    void SendLine(const std::string& line);
    // Leaves: optional Bye, then the queued bytes go out and the connection closes. Nothing is
    // reported to the listener any more.
    void Leave(bool sayBye);
    // True once a left connection has nothing more to send.
    bool Finished() const { return m_finished; }

private:
    void Setup();
    void SendHandshake();
    void OnReadyRead();
    void HandleLine(std::string_view text);
    void HandleAddRegexp(long long id, std::string_view regexp);
    void HandleDelRegexp(long long id);
    void RefuseBadLine();
    void Drop();              // the connection failed or the peer left: report and close
    void DropLater();         // the same, reported from the event loop
    void CloseSocket(bool graceful);
    void ShutWritingOnceFlushed();

    QTcpSocket* m_socket;
    CPeerListener* m_listener;  // null once closed or left
    CPeerListener* m_dropListener = nullptr;  // to be told of a drop from the event loop
    LineBuffer m_buffer{kMaxLineBytes};
    std::string m_name;
    std::string m_host;
    std::string m_announcedId;
    quint32 m_peerIPv4 = 0;
    quint16 m_peerPort = 0;
    quint32 m_localIPv4 = 0;
    std::vector<RemoteBinding> m_bindings;  // in the order they arrived
    std::size_t m_regexpBytes = 0;          // source bytes of m_bindings
    bool m_handshakeSent = false;
    bool m_outgoing = false;
    bool m_gotStart = false;
    long long m_startPort = 0;
    bool m_connected = false;
    bool m_reported = false;
    bool m_retired = false;
    bool m_writingShut = false;
    bool m_finished = false;
};

} // namespace tarlo::ivy
