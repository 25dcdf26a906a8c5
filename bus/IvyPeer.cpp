#include "bus/IvyPeer.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <sys/socket.h>

namespace tarlo::ivy {

namespace {

constexpr qint64 kFlushThreshold = 64 * 1024; // bytes queued before we push them at once
// Bytes held in a read batch before they leave without waiting for its end: a long batch's first
// answers reach their asker while it goes on, so that the asker is not left waiting for them all.
constexpr std::size_t kHeldThreshold = 4 * 1024;
constexpr int kLeaveTimeoutMs = 5000; // a left connection that cannot drain is cut
constexpr qint64 kReadChunk = 64 * 1024;

// The read batches of this thread (peers live on their agent's thread): how deep they are
// nested, and the peers holding lines for the end of the batch.
struct ReadBatches {
    int depth = 0;
    std::vector<QPointer<CPeer>> holding;
    QPointer<QAbstractEventDispatcher> watched; // whose turns are watched (see CPeer::OnReadyRead)
};
thread_local ReadBatches t_batches;

} // namespace

std::uint64_t CPeer::TakeOrder()
{
    // Peers are added to their agent as they are made, so this is their order there too.
    static std::atomic<std::uint64_t> next{0};
    return next++;
}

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

CPeer::CPeer(const QHostAddress& address, quint16 port, std::string announcedId, CPeerListener* listener)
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
    // Lines are gathered in our own buffer, bounded by the line limit; Qt's holds one read.
    m_socket->setReadBufferSize(kReadChunk);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &CPeer::OnReadyRead);
    m_handshakeTimer = new QTimer(this);
    m_handshakeTimer->setSingleShot(true);
    m_handshakeTimer->setInterval(kHandshakeTimeoutMs);
    connect(m_handshakeTimer, &QTimer::timeout, this, &CPeer::OnHandshakeTimeout);
    m_handshakeTimer->start();
    // Queued: a write can fail inside a send to many peers, and the program's disconnect
    // callback must not run in the middle of it.
    connect(
        m_socket, &QTcpSocket::disconnected, this,
        [this] {
            if (m_listener != nullptr)
                Drop();
        },
        Qt::QueuedConnection);
    connect(
        m_socket, &QTcpSocket::errorOccurred, this,
        [this](QAbstractSocket::SocketError) {
            if (m_listener != nullptr)
                Drop();
        },
        Qt::QueuedConnection);
}

void CPeer::OnHandshakeTimeout()
{
    if (m_listener != nullptr && !m_connected)
        Drop();
}

void CPeer::SendHandshake()
{
    if (m_listener == nullptr || m_handshakeSent)
        return;
    m_handshakeSent = true;
    SendLine(m_listener->HandshakeText());
}

void CPeer::SendLine(std::string_view line)
{
    if (m_listener == nullptr || m_retired)
        return;
    if (m_socket->bytesToWrite() + static_cast<qint64>(m_held.size() + line.size()) > kMaxQueuedBytes) {
        DropLater(); // it stopped reading; what we hold for it would grow without end
        return;
    }
    if (t_batches.depth > 0) {
        if (m_held.empty())
            t_batches.holding.emplace_back(this);
        m_held.append(line);
        if (m_held.size() >= kHeldThreshold)
            SendHeld();
        return;
    }
    SendHeld(); // nothing, unless a batch's lines are still waiting for the loop to turn
    m_socket->write(line.data(), static_cast<qint64>(line.size()));
    // Lines written in one turn of the event loop leave together in one write when the loop
    // comes round (Qt flushes then); a long burst is pushed out every kFlushThreshold bytes.
    if (m_socket->bytesToWrite() >= kFlushThreshold)
        m_socket->flush();
}

void CPeer::SendHeld()
{
    if (m_held.empty())
        return;
    std::string_view rest = m_held;
    // Straight to the kernel only behind nothing: what Qt still holds must leave first.
    if (m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const int fd = static_cast<int>(m_socket->socketDescriptor());
        ssize_t sent = -1;
        do
            sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        if (sent > 0)
            rest.remove_prefix(static_cast<std::size_t>(sent));
        // A failure leaves it all to the socket, which meets the same error and reports it.
    }
    if (!rest.empty())
        m_socket->write(rest.data(), static_cast<qint64>(rest.size()));
    ClearBuffer(m_held);
}

void CPeer::SendAllHeld()
{
    // A peer's own flush may not add to the list (it is not in a batch then), but a callback
    // could have: walk by index.
    for (std::size_t i = 0; i < t_batches.holding.size(); ++i) {
        if (CPeer* peer = t_batches.holding[i].data())
            peer->SendHeld();
    }
    t_batches.holding.clear();
}

void CPeer::OnReadyRead()
{
    // A callback that runs the event loop inside a batch (a dialog, a wait) must not keep what is
    // held waiting: it leaves as soon as that loop turns. Watched once per dispatcher of the
    // thread (a program may make a new application object, and with it a new dispatcher).
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher != nullptr && dispatcher != t_batches.watched) {
        t_batches.watched = dispatcher;
        const auto sendHeld = [] {
            if (!t_batches.holding.empty())
                SendAllHeld();
        };
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, sendHeld);
        connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, sendHeld);
    }
    // This peer may be gone at the end of the batch (deleted from the loop a callback runs);
    // the batch's bookkeeping is the thread's.
    ++t_batches.depth;
    ReadLines();
    --t_batches.depth;
    SendAllHeld();
}

void CPeer::ReadLines()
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
            if (!m_connected)
                m_handshakeTimer->start(); // its handshake is under way: the wait starts again
            HandleLine(*line);
        }
        if (m_listener != nullptr && m_buffer.Overflowed()) {
            RefuseBadLine(); // a line beyond the limit: nothing sensible can follow on this stream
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
            m_handshakeTimer->stop();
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
        break; // Error, Pong and types we do not know need no answer
    }
}

void CPeer::HandleAddRegexp(long long id, std::string_view regexp)
{
    if (m_retired)
        return; // nothing is sent on this connection any more
    CExpressionTable& table = m_listener->Expressions();
    const auto same = m_placeOfId.find(id);
    const Held* old = same != m_placeOfId.end() ? &m_bindings.at(same->second) : nullptr;
    const std::size_t oldText = old != nullptr ? old->expression->Binding().Source().size() : 0;
    if (m_textBytes - oldText + regexp.size() > kMaxPeerExpressionText) {
        Refuse(id, kTooManyBindingsText);
        return;
    }
    // Held at a place of its own first, so that a refusal leaves the old binding as it was.
    const Subscriber fresh{m_order, m_nextPlace++, this, id};
    CExpression* expression = table.Subscribe(regexp, fresh);
    const bool newHere = m_heldCount[expression]++ == 0;
    const std::size_t added = (newHere ? expression->Binding().CompiledBytes() : 0) + kBindingBookkeepingBytes;
    if (m_compiledBytes + added > kMaxPeerCompiledBytes) {
        if (--m_heldCount[expression] == 0)
            m_heldCount.erase(expression);
        table.Unsubscribe(expression, fresh);
        Refuse(id, kTooManyBindingsText);
        return;
    }
    m_compiledBytes += added;
    m_textBytes += regexp.size();
    if (!expression->Binding().IsValid()) {
        // Kept, so that its id stays known, but it never matches.
        Refuse(expression->Binding().ErrorOffset(),
               "Error compiling '" + std::string(regexp) + "', " + expression->Binding().ErrorReason());
    } else if (expression->LimitError() != 0) {
        RefuseOverrun(id, expression->Binding().Source(), expression->LimitError()); // set aside before
    }
    if (old == nullptr) {
        m_placeOfId[id] = fresh.place;
        m_bindings.emplace(fresh.place, Held{id, expression});
        return;
    }
    // A second AddRegexp with an id replaces its expression, in the place of the first.
    const std::uint64_t place = same->second;
    RemoveBinding(place);
    table.Resubscribe(expression, fresh, Subscriber{m_order, place, this, id});
    m_placeOfId[id] = place;
    m_bindings.emplace(place, Held{id, expression});
}

void CPeer::Refuse(long long number, const std::string& text) { SendLine(FormatLine(kError, number, text)); }

void CPeer::RefuseOverrun(long long id, const std::string& source, int error)
{
    Refuse(id, "Error matching '" + source + "', " + CBinding::DescribeError(error));
}

void CPeer::Expel(const std::string& why)
{
    if (m_listener == nullptr)
        return;
    SendLine(FormatLine(kError, 0, why));
    SendLine(FormatLine(kBye, 0, {}));
    ReleaseBindings();
    m_dropListener = m_listener;
    m_listener = nullptr;
    // Reported from the event loop, as a drop is: we may be deep inside a send to many peers.
    QTimer::singleShot(0, this, [this] {
        if (m_dropListener != nullptr)
            m_dropListener->OnPeerClosed(this);
        m_dropListener = nullptr;
        CloseSocket(true);
    });
}

void CPeer::HandleDelRegexp(long long id)
{
    const auto found = m_placeOfId.find(id);
    if (found != m_placeOfId.end())
        RemoveBinding(found->second);
}

void CPeer::RemoveBinding(std::uint64_t place)
{
    const auto found = m_bindings.find(place);
    const Held held = found->second;
    m_bindings.erase(found);
    m_placeOfId.erase(held.id);
    m_textBytes -= held.expression->Binding().Source().size();
    m_compiledBytes -= kBindingBookkeepingBytes;
    const auto count = m_heldCount.find(held.expression);
    if (--count->second == 0) {
        m_compiledBytes -= held.expression->Binding().CompiledBytes();
        m_heldCount.erase(count);
    }
    m_listener->Expressions().Unsubscribe(held.expression, Subscriber{m_order, place, this, held.id});
}

void CPeer::ReleaseBindings()
{
    if (m_listener == nullptr)
        return;
    while (!m_bindings.empty())
        RemoveBinding(m_bindings.begin()->first);
}

void CPeer::RefuseBadLine()
{
    // What the C library answers to a line it cannot read: an error, Bye, and the end.
    SendLine(FormatLine(kError, kBadFormatErrorNumber, kBadFormatErrorText));
    SendLine(FormatLine(kBye, 0, {}));
    ReleaseBindings();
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
    ReleaseBindings();
    m_listener = nullptr;
    CloseSocket(false);
    listener->OnPeerClosed(this);
}

void CPeer::DropLater()
{
    m_held.clear();
    ReleaseBindings();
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
    m_dropListener = nullptr; // a drop not yet reported needs no report any more
    if (m_listener == nullptr)
        return;
    if (sayBye && m_handshakeSent && m_socket->state() == QAbstractSocket::ConnectedState)
        SendLine(FormatLine(kBye, 0, {}));
    ReleaseBindings();
    m_listener = nullptr;
    CloseSocket(true);
}

void CPeer::Retire()
{
    if (m_listener == nullptr || m_retired)
        return;
    SendHeld(); // what it sent before it was retired
    m_retired = true;
    ReleaseBindings();
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CPeer::ShutWritingOnceFlushed);
    m_socket->flush();
    ShutWritingOnceFlushed();
    QTimer::singleShot(kLeaveTimeoutMs, this, [this] {
        if (m_listener != nullptr)
            Drop(); // it never closed its side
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
    m_socket->disconnect(this); // no more readyRead or disconnected for us
    if (graceful && m_socket->state() == QAbstractSocket::ConnectedState) {
        SendHeld();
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
        m_held.clear();
        m_socket->abort();
    }
    m_finished = true;
    deleteLater();
}

} // namespace tarlo::ivy
