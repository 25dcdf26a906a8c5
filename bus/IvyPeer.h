// One TCP connection to another agent: its line buffer, its half of the handshake, the bindings
// it made (by its own ids), and a bounded outgoing queue. It reports upwards through
// CPeerListener and never calls the program itself; once closed it deletes itself.
//
// What is sent to any peer while a peer's input is being handled (a read batch: the answers to
// the requests of one read) is held, and leaves at the end of that batch in one send() per peer
// straight to the kernel; what the kernel does not take, and everything sent outside a batch,
// goes through the Qt socket, which writes it when the event loop comes round. So an answer
// costs no wake-up of the loop. Should a callback run the event loop inside a batch, what is
// held leaves as soon as that loop turns.
#pragma once

#include "bus/Ivy.h"
#include "bus/IvyExpressions.h"
#include "bus/IvyWire.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace tarlo::ivy {

// A longer line is answered as a malformed one: Error, Bye, and the connection closes.
inline constexpr std::size_t kMaxLineBytes = std::size_t(16) << 20;
inline constexpr qint64 kMaxQueuedBytes = qint64(32) << 20; // unsent bytes beyond: peer dropped
// What one peer may bind, in any number of bindings: an AddRegexp beyond is refused with an
// Error line. The text of all its bindings together, and the memory they take: the compiled
// form (JIT code included) of each distinct expression it binds, plus bookkeeping per binding.
inline constexpr std::size_t kMaxPeerExpressionText = std::size_t(64) << 20;
inline constexpr std::size_t kMaxPeerCompiledBytes = std::size_t(256) << 20;
inline constexpr std::size_t kBindingBookkeepingBytes = 256;
inline constexpr const char* kTooManyBindingsText = "too many bindings, expression ignored";
// A connection whose handshake is not complete (its EndRegexp read) is closed once this long
// passes without a line of it: a real agent writes its whole handshake the moment the
// connection opens, which takes milliseconds even with thousands of bindings, so 5 s is room
// for a loaded machine or a slow link, and a connection that never speaks holds its slot no
// longer than that.
inline constexpr int kHandshakeTimeoutMs = 5000;

class CPeer;

class CPeerListener {
public:
    virtual void OnPeerConnected(CPeer* peer) = 0; // its EndRegexp arrived
    virtual void OnPeerMessage(CPeer* peer, long long bindingId, std::string_view payload) = 0;
    virtual void OnPeerDirectMessage(CPeer* peer, long long number, std::string_view text) = 0;
    virtual void OnPeerDie(CPeer* peer) = 0;
    virtual void OnPeerClosed(CPeer* peer) = 0;    // gone; the peer deletes itself later
    virtual std::string HandshakeText() const = 0; // StartRegexp, AddRegexp..., EndRegexp
    virtual CExpressionTable& Expressions() = 0;   // where the peer's bindings are held
protected:
    ~CPeerListener() = default;
};

class CPeer : public QObject, public IvyApplication {
public:
    // An accepted connection: the handshake goes out at once.
    CPeer(QTcpSocket* socket, CPeerListener* listener);
    // A connection we open to an announced agent; the handshake goes out once connected.
    CPeer(const QHostAddress& address, quint16 port, std::string announcedId, CPeerListener* listener);

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetHost() const override { return m_host.c_str(); }
    const std::string& AnnouncedId() const { return m_announcedId; }
    bool IsOpen() const { return m_listener != nullptr; }
    bool IsConnected() const { return m_connected; } // its EndRegexp has arrived
    bool IsOutgoing() const { return m_outgoing; }   // we opened it, on an announcement
    bool GotStart() const { return m_gotStart; }
    long long StartPort() const { return m_startPort; } // the port its StartRegexp gave
    const std::string& Name() const { return m_name; }
    // Kept from when the connection was made: a closed socket no longer knows them.
    quint32 PeerIPv4() const { return m_peerIPv4; }
    quint16 PeerPort() const { return m_peerPort; }
    quint32 LocalIPv4() const { return m_localIPv4; }
    bool HandshakeSent() const { return m_handshakeSent; }
    std::size_t BindingCount() const { return m_bindings.size(); }
    // Whether the program was told this agent connected (and so must be told when it goes).
    bool Reported() const { return m_reported; }
    void SetReported(bool reported) { m_reported = reported; }

    // Retires a second connection to an agent reached by another one: nothing more is sent on
    // it; once what is queued has gone, our side is shut for writing, and what the agent still
    // sends is read and handled until it closes its side (or a timeout cuts it).
    void Retire();

    // Queues one complete line; drops the peer (reported later) past kMaxQueuedBytes.
    void SendLine(std::string_view line);
    // Tells the peer that its binding `id` of `source` reached PCRE2's limit `error` and is set
    // aside, as an Error line like the one for an expression that does not compile.
    void RefuseOverrun(long long id, const std::string& source, int error);
    // Sends an Error line saying `why`, Bye, and closes; reported later, from the event loop.
    void Expel(const std::string& why);
    // Leaves: optional Bye, then the queued bytes go out and the connection closes. Nothing is
    // reported to the listener any more.
    void Leave(bool sayBye);
    // The connection failed or the peer left, or it is closed to make room: reported at once,
    // closed without a word.
    void Drop();
    // True once a left connection has nothing more to send.
    bool Finished() const { return m_finished; }

private:
    void Setup();
    void SendHandshake();
    void OnHandshakeTimeout();
    void OnReadyRead();
    void ReadLines(); // a read batch
    void SendHeld();  // what is held: straight to the kernel, the rest through the socket
    static void SendAllHeld();
    void HandleLine(std::string_view text);
    void HandleAddRegexp(long long id, std::string_view regexp);
    void HandleDelRegexp(long long id);
    void Refuse(long long number, const std::string& text); // an Error line for an AddRegexp
    void RefuseBadLine();
    void RemoveBinding(std::uint64_t place);
    void ReleaseBindings(); // before the listener (and with it the table) is let go
    void DropLater();       // the same, reported from the event loop
    void CloseSocket(bool graceful);
    void ShutWritingOnceFlushed();

    QTcpSocket* m_socket;
    QTimer* m_handshakeTimer = nullptr;      // runs until its EndRegexp arrives
    CPeerListener* m_listener;               // null once closed or left
    CPeerListener* m_dropListener = nullptr; // to be told of a drop from the event loop
    LineBuffer m_buffer{kMaxLineBytes};
    std::string m_held; // lines held for the end of the read batch (see above)
    std::string m_name;
    std::string m_host;
    std::string m_announcedId;
    quint32 m_peerIPv4 = 0;
    quint16 m_peerPort = 0;
    quint32 m_localIPv4 = 0;
    struct Held {
        long long id;
        CExpression* expression; // in the listener's table
    };
    static std::uint64_t TakeOrder();
    const std::uint64_t m_order = TakeOrder(); // rank among all peers, oldest first
    std::map<std::uint64_t, Held> m_bindings;  // by place: in the order they arrived
    std::unordered_map<long long, std::uint64_t> m_placeOfId;
    std::unordered_map<const CExpression*, std::size_t> m_heldCount; // bindings per expression
    std::uint64_t m_nextPlace = 0;
    std::size_t m_textBytes = 0;     // expression text of m_bindings
    std::size_t m_compiledBytes = 0; // compiled forms held, and bookkeeping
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
