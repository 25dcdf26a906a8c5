#include "bus/IvyPeer.h"

#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace tarlo::ivy {

namespace {

constexpr qint64 kFlushThreshold = 64 * 1024;  // bytes queued before we push them at once
constexpr int kLeaveTimeoutMs = 5000;          // a left connection that cannot drain is cut
constexpr qint64 kReadChunk = 64 * 1024;

} // namespace

CPeer::CPeer(QTcpSocket* socket, CPeerListener* listener) : m_socket(socket), m_listener(listener)
{
    m_socket->setParent(this);
    m_host = m_socket->peerAddress().toString().toStdString();
    m_peerIPv4 = m_socket->peerAddress().toIPv4Address();
    m_peerPort = m_socket->peerPort();
    m_localIPv4 = m_socket->localAddress().toIPv4Address();
    Setup();
    SendHandshake();
}

CPeer::CPeer(const QHostAddress& address, quint16 port, std::string announcedId,
             CPeerListener* listener)
    : m_socket(new QTcpSocket(this)), m_listener(listener), m_announcedId(std::move(announcedId))
{
    m_outgoing = true;
    m_host = address.toString().toStdString();
    m_peerIPv4 = address.toIPv4Address();
    m_peerPort = port;
    Setup();
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_localIPv4 = m_socket->localAddress().toIPv4Address();
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        SendHandshake();
    });
    m_socket->connectToHost(address, port);
}

void CPeer::Setup()
{
    // Our own buffer is bounded by the line limit; Qt's may hold one read ahead of it.
    m_socket->setReadBufferSize(static_cast<qint64>(kMaxLineBytes));
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &CPeer::OnReadyRead);
    // Queued: a write can fail inside a send to many peers, and the program's disconnect
    // callback must not run in the middle of it.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_listener != nullptr)
            Drop();
    }, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_listener != nullptr)
            Drop();
    }, Qt::QueuedConnection);
}

void CPeer::SendHandshake()
{
    if (m_listener == nullptr || m_handshakeSent)
        return;
    m_handshakeSent = true;
    SendLine(m_listener->HandshakeText());
}

void CPeer::SendLine(const std::string& line)
{
    if (m_listener == nullptr || m_retired)
        return;
    if (m_socket->bytesToWrite() + static_cast<qint64>(line.size()) > kMaxQueuedBytes) {
        DropLater();  // it stopped reading; what we hold for it would grow without end
        return;
    }
    m_socket->write(line.data(), static_cast<qint64>(line.size()));
    // Lines written in one turn of the event loop leave together in one write when the loop
    // comes round (Qt flushes then); a long burst is pushed out every kFlushThreshold bytes.
    if (m_socket->bytesToWrite() >= kFlushThreshold)
        m_socket->flush();
}

void CPeer::OnReadyRead()
{
    char chunk[kReadChunk];
    while (m_listener != nullptr && m_socket->bytesAvailable() > 0) {
        const qint64 got = m_socket->read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        m_buffer.Append(chunk, static_cast<std::size_t>(got));
        while (m_listener != nullptr) {
            const std::optional<std::string_view> line = m_buffer.NextLine();
            if (!line)
                break;
            HandleLine(*line);
        }
        if (m_listener != nullptr && m_buffer.Overflowed()) {
            Drop();  // a line beyond the limit: nothing sensible can follow on this stream
            return;
        }
    }
}

void CPeer::HandleLine(std::string_view text)
{
    const std::optional<Line> line = ParseLine(text);
    if (!line) {
        RefuseBadLine();
        return;
    }
    switch (line->type) {
    case kBye:
        Drop();
        break;
    case kAddRegexp:
        HandleAddRegexp(line->number, line->payload);
        break;
    case kMsg:
        m_listener->OnPeerMessage(this, line->number, line->payload);
        break;
    case kDelRegexp:
        HandleDelRegexp(line->number);
        break;
    case kEndRegexp:
        if (!m_connected) {
            m_connected = true;
            m_listener->OnPeerConnected(this);
        }
        break;
    case kStartRegexp:
        if (!m_gotStart) {
            m_gotStart = true;
            m_startPort = line->number;
            m_name = std::string(line->payload);
        }
        break;
    case kDirectMsg:
        m_listener->OnPeerDirectMessage(this, line->number, line->payload);
        break;
    case kDie:
        m_listener->OnPeerDie(this);
        break;
    case kPing:
        SendLine(FormatLine(kPong, line->number, {}));
        break;
    default:
        break;  // Error, Pong and types we do not know need no answer
    }
}

void CPeer::HandleAddRegexp(long long id, std::string_view regexp)
{
    auto same = std::find_if(m_bindings.begin(), m_bindings.end(),
                             [id](const RemoteBinding& b) { return b.id == id; });
    const std::size_t replaced = same != m_bindings.end() ? same->binding.Source().size() : 0;
    if ((same == m_bindings.end() && m_bindings.size() >= kMaxPeerBindings) ||
        m_regexpBytes - replaced + regexp.size() > kMaxPeerRegexpBytes) {
        SendLine(FormatLine(kError, id, "too many bindings, expression ignored"));
        return;
    }
    m_regexpBytes += regexp.size() - replaced;
    RemoteBinding binding{id, CBinding(regexp)};
    if (!binding.binding.IsValid()) {
        // Kept, so that its id stays known, but it never matches.
        SendLine(FormatLine(kError, binding.binding.ErrorOffset(),
                            "Error compiling '" + std::string(regexp) + "', " +
                                binding.binding.ErrorReason()));
    }
    if (same != m_bindings.end())
        *same = std::move(binding);  // a second AddRegexp with an id replaces its expression
    else
        m_bindings.push_back(std::move(binding));
}

void CPeer::HandleDelRegexp(long long id)
{
    for (const RemoteBinding& b : m_bindings) {
        if (b.id == id)
            m_regexpBytes -= b.binding.Source().size();
    }
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [id](const RemoteBinding& b) { return b.id == id; }),
                     m_bindings.end());
}

void CPeer::RefuseBadLine()
{
    // What the C library answers to a line it cannot read: an error, Bye, and the end.
    SendLine(FormatLine(kError, kBadFormatErrorNumber, kBadFormatErrorText));
    SendLine(FormatLine(kBye, 0, {}));
    CPeerListener* listener = m_listener;
    m_listener = nullptr;
    CloseSocket(true);
    if (listener != nullptr)
        listener->OnPeerClosed(this);
}

void CPeer::Drop()
{
    CPeerListener* listener = m_listener;
    if (listener == nullptr)
        return;
    m_listener = nullptr;
    CloseSocket(false);
    listener->OnPeerClosed(this);
}

void CPeer::DropLater()
{
    m_dropListener = m_listener;
    m_listener = nullptr;
    m_socket->disconnect(this);
    m_socket->abort();
    // Reported from the event loop: we may be deep inside a send to many peers.
    QTimer::singleShot(0, this, [this] {
        if (m_dropListener != nullptr)
            m_dropListener->OnPeerClosed(this);
        m_dropListener = nullptr;
        m_finished = true;
        deleteLater();
    });
}

void CPeer::Leave(bool sayBye)
{
    m_dropListener = nullptr;  // a drop not yet reported needs no report any more
    if (m_listener == nullptr)
        return;
    if (sayBye && m_handshakeSent && m_socket->state() == QAbstractSocket::ConnectedState)
        SendLine(FormatLine(kBye, 0, {}));
    m_listener = nullptr;
    CloseSocket(true);
}

void CPeer::Retire()
{
    if (m_listener == nullptr || m_retired)
        return;
    m_retired = true;
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CPeer::ShutWritingOnceFlushed);
    m_socket->flush();
    ShutWritingOnceFlushed();
    QTimer::singleShot(kLeaveTimeoutMs, this, [this] {
        if (m_listener != nullptr)
            Drop();  // it never closed its side
    });
}

void CPeer::ShutWritingOnceFlushed()
{
    if (m_writingShut || m_listener == nullptr || m_socket->bytesToWrite() > 0)
        return;
    m_writingShut = true;
    // Qt closes both directions at once; the agent must still be heard until it closes.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}

void CPeer::CloseSocket(bool graceful)
{
    m_socket->disconnect(this);  // no more readyRead or disconnected for us
    if (graceful && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->flush();
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            m_finished = true;
            deleteLater();
        });
        QTimer::singleShot(kLeaveTimeoutMs, this, [this] {
            m_socket->abort();
            m_finished = true;
            deleteLater();
        });
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return;
    } else {
        m_socket->abort();
    }
    m_finished = true;
    deleteLater();
}

} // namespace tarlo::ivy

