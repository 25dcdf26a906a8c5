#include "bus/IvyCore.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tarlo {

namespace {

constexpr std::size_t kMaxPeers = 1000; // connections beyond are refused
// Of those, the most that may still be in their handshake: the others are kept for agents that
// completed theirs. A new connection beyond closes the oldest one still waiting.
constexpr std::size_t kMaxHandshaking = 100;
constexpr int kMaxProblemReports = 20; // per start; one more line says the rest are not
constexpr long long kPeerMatchBudgetMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(ivy::kPeerMatchBudget).count();

std::string WithoutLineFeeds(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// A Latin-1 QHostAddress for an IPv4 peer even when the socket reports it IPv4-mapped.
QHostAddress PlainIPv4(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(v4) : address;
}

// The errno a TCP server's failure stands for, so that a caller can word the usual ones itself.
int SystemErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    default:
        return 0;
    }
}

} // namespace

CIvyCore::CIvyCore(std::string appName, std::string readyMessage, IvyApplicationCallback* callback, bool verbose)
    : m_appName(WithoutLineFeeds(std::move(appName))),
      m_readyMessage(std::move(readyMessage)),
      m_callback(callback),
      m_verbose(verbose)
{
}

CIvyCore::~CIvyCore() { Stop(); }

void CIvyCore::Start(const char* bus)
{
    Stop();
    m_error.clear();
    m_errorNumber = 0;
    m_problemsReported = 0;
    bool fromEnvironment = false;
    const std::string text = ResolveBusAddress(bus, kIvyDefaultBus, &fromEnvironment);
    const BusAddress address = ParseBusAddress(text);
    if (!address.ok) {
        Fail(fromEnvironment ? address.error + ", taken from IVYBUS" : address.error);
        return;
    }
    for (const std::string& skipped : address.skipped) {
        if (m_verbose)
            std::fprintf(stderr, "Ivy: bad domain '%s' in bus '%s', skipped\n", skipped.c_str(), text.c_str());
    }
    m_loopbackOnly = address.AllLoopback();
    if (!Listen(m_loopbackOnly))
        return;
    m_discovery = new ivy::CDiscovery(
        [this](const QHostAddress& sender, const ivy::Announcement& a) { OnAnnouncement(sender, a); },
        [this](const std::string& problem) { ReportProblem(problem); }, this);
    std::string error;
    int systemError = 0;
    if (!m_discovery->Open(address.port, address.domains, error, systemError)) {
        Fail(error, systemError);
        return;
    }
    m_applicationId = std::to_string(QRandomGenerator::system()->generate()) + ":" +
                      std::to_string(QDateTime::currentMSecsSinceEpoch()) + ":" + std::to_string(m_tcpPort);
    m_running = true;
    // Once, at once: the shorter the time between binding the port and announcing, the less
    // likely two agents starting together each hear the other and connect twice.
    Announce();
}

bool CIvyCore::Listen(bool loopbackOnly)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &CIvyCore::OnNewConnection);
    // A bus confined to this host accepts no connection from another one.
    const QHostAddress where =
        loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_server->listen(where, 0)) {
        Fail("cannot listen on TCP at " + where.toString().toStdString() + ": " + m_server->errorString().toStdString(),
             SystemErrorOf(m_server->serverError()));
        return false;
    }
    m_tcpPort = m_server->serverPort();
    return true;
}

void CIvyCore::ReportProblem(const std::string& problem)
{
    // A socket that fails over and over must not flood its reader: the first few say enough.
    if (m_problemsReported > kMaxProblemReports)
        return;
    const std::string text =
        ++m_problemsReported <= kMaxProblemReports ? problem : "more problems of the bus, no longer reported";
    if (m_problemHandler)
        m_problemHandler(text);
    else if (m_verbose)
        std::fprintf(stderr, "Ivy: %s\n", text.c_str());
}

void CIvyCore::Fail(const std::string& error, int systemError)
{
    m_error = error;
    m_errorNumber = systemError;
    if (m_verbose)
        std::fprintf(stderr, "Ivy: %s\n", error.c_str());
    delete m_server;
    m_server = nullptr;
    delete m_discovery;
    m_discovery = nullptr;
    m_tcpPort = 0;
}

void CIvyCore::Stop()
{
    for (ivy::CPeer* peer : m_peers) {
        peer->Leave(true);
        m_leaving.emplace_back(peer);
    }
    m_peers.clear();
    for (const QPointer<ivy::CPeer>& retired : m_retired) {
        if (!retired.isNull())
            retired->Leave(false);
    }
    m_retired.clear();
    delete m_server;
    m_server = nullptr;
    delete m_discovery;
    m_discovery = nullptr;
    m_running = false;
    m_tcpPort = 0;
}

bool CIvyCore::IsFlushed() const
{
    return std::all_of(m_leaving.begin(), m_leaving.end(),
                       [](const QPointer<ivy::CPeer>& peer) { return peer.isNull() || peer->Finished(); });
}

void CIvyCore::Announce()
{
    if (m_discovery != nullptr)
        m_discovery->Announce(ivy::FormatAnnouncement(static_cast<quint16>(m_tcpPort), m_applicationId, m_appName));
}

void CIvyCore::OnAnnouncement(const QHostAddress& sender, const ivy::Announcement& announcement)
{
    if (!m_running || (announcement.hasId && announcement.id == m_applicationId))
        return; // our own announcement, looped back
    if (m_loopbackOnly && !sender.isLoopback())
        return;
    const bool known = announcement.hasId && std::any_of(m_peers.begin(), m_peers.end(), [&](const ivy::CPeer* peer) {
                           return peer->AnnouncedId() == announcement.id;
                       });
    if (known || !MakeRoom())
        return;
    AddPeer(new ivy::CPeer(PlainIPv4(sender), announcement.tcpPort, announcement.id, this));
}

bool CIvyCore::MakeRoom()
{
    std::size_t handshaking = 0;
    ivy::CPeer* oldest = nullptr;
    for (ivy::CPeer* peer : m_peers) {
        if (!peer->IsConnected()) {
            ++handshaking;
            oldest = oldest != nullptr ? oldest : peer;
        }
    }
    if (oldest != nullptr && (handshaking >= kMaxHandshaking || m_peers.size() >= kMaxPeers))
        oldest->Drop(); // never reported: no agent was reported until its handshake completed
    return m_peers.size() < kMaxPeers;
}

void CIvyCore::OnNewConnection()
{
    while (m_server != nullptr && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!MakeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        AddPeer(new ivy::CPeer(socket, this));
    }
}

void CIvyCore::AddPeer(ivy::CPeer* peer)
{
    m_peers.push_back(peer);
    const auto gone = [](const QPointer<ivy::CPeer>& p) { return p.isNull(); };
    m_leaving.erase(std::remove_if(m_leaving.begin(), m_leaving.end(), gone), m_leaving.end());
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(), gone), m_retired.end());
}

std::string CIvyCore::HandshakeText() const
{
    std::string text = ivy::FormatLine(ivy::kStartRegexp, m_tcpPort, m_appName);
    for (const auto& [id, binding] : m_bindings)
        text += ivy::FormatLine(ivy::kAddRegexp, id, binding.regexp);
    text += ivy::FormatLine(ivy::kEndRegexp, 0, {});
    return text;
}

int CIvyCore::Bind(const std::string& regexp, std::unique_ptr<IvyMessageCallback> callback)
{
    if (regexp.find('\n') != std::string::npos)
        return -1; // cannot travel in an AddRegexp line
    const int id = m_nextBindingId++;
    m_bindings[id] = LocalBinding{regexp, std::move(callback)};
    Broadcast(ivy::FormatLine(ivy::kAddRegexp, id, regexp));
    return id;
}

void CIvyCore::Unbind(int bindingId)
{
    if (m_bindings.erase(bindingId) > 0)
        Broadcast(ivy::FormatLine(ivy::kDelRegexp, bindingId, {}));
}

void CIvyCore::Broadcast(const std::string& line)
{
    const std::vector<ivy::CPeer*> peers = m_peers;
    for (ivy::CPeer* peer : peers) {
        if (peer->HandshakeSent())
            peer->SendLine(line);
    }
}

int CIvyCore::Send(std::string_view text)
{
    if (text.find('\n') != std::string::npos)
        return -1;
    return SendMatching(text, nullptr);
}

int CIvyCore::SendMatching(std::string_view text, const ivy::CPeer* only)
{
    // Each expression is tried once, whoever bound it; then one Msg line goes out per binding
    // that holds a matching one, peer after peer and, within a peer, in the order it bound them.
    const std::span<const ivy::CExpressionTable::Match> matches = m_expressions.MatchAll(text);
    // Copied: the sends below may drop peers, and the table's lists with the next match.
    const std::vector<ivy::CExpressionTable::Overrun> overruns = m_expressions.Overruns();
    const std::vector<ivy::CPeer*> overspenders = m_expressions.Overspenders();
    m_deliveries.clear();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        for (const ivy::Subscriber& subscriber : matches[i].expression->Subscribers()) {
            if (only == nullptr || subscriber.peer == only)
                m_deliveries.push_back(Delivery{subscriber, i});
        }
    }
    std::sort(m_deliveries.begin(), m_deliveries.end(),
              [](const Delivery& a, const Delivery& b) { return a.subscriber < b.subscriber; });
    int sent = 0;
    for (const Delivery& delivery : m_deliveries) {
        // A send may drop a peer (reported later), which lets go of its bindings: the matches
        // keep their arguments, and the peer itself lives until the event loop comes round.
        if (!delivery.subscriber.peer->IsOpen())
            continue;
        const std::vector<std::string>& arguments = matches[delivery.match].arguments;
        m_views.assign(arguments.begin(), arguments.end());
        ivy::FormatMsgInto(m_line, delivery.subscriber.id, m_views);
        delivery.subscriber.peer->SendLine(m_line);
        ++sent; // one Msg line per matching binding, as the C library counts
    }
    ivy::ClearBuffer(m_line);
    for (const ivy::CExpressionTable::Overrun& overrun : overruns) {
        if (overrun.subscriber.peer->IsOpen())
            overrun.subscriber.peer->RefuseOverrun(overrun.subscriber.id, overrun.source, overrun.error);
    }
    for (ivy::CPeer* peer : overspenders) {
        if (!peer->IsOpen())
            continue;
        ReportProblem("agent '" + peer->Name() + "' dropped: its bindings took more than " +
                      std::to_string(kPeerMatchBudgetMs) + " ms to match each of " +
                      std::to_string(ivy::kBudgetStrikes) + " messages in a row");
        peer->Expel("bindings too slow to match, connection closed");
    }
    return sent;
}

void CIvyCore::OnPeerConnected(ivy::CPeer* peer)
{
    if (ivy::CPeer* twin = FindTwin(peer); twin != nullptr && twin->IsConnected()) {
        // Two agents that start together each hear the other and connect twice. Once both
        // connections are complete, one is retired, the same one at both ends when the other
        // agent does this too; an agent that does not just sees that connection end. The agent
        // was reported, and given our ready message, when its first connection completed.
        if (ivy::CPeer* duplicate = ChooseDuplicate(peer, twin)) {
            ivy::CPeer* kept = duplicate == peer ? twin : peer;
            kept->SetReported(kept->Reported() || duplicate->Reported());
            duplicate->SetReported(false);
            m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), duplicate), m_peers.end());
            m_retired.emplace_back(duplicate);
            duplicate->Retire();
            return;
        }
    }
    if (peer->Reported())
        return; // inherited from another connection to the same agent, which has ended
    peer->SetReported(true);
    const QPointer<CIvyCore> self(this);
    if (m_callback != nullptr)
        m_callback->OnApplicationConnected(peer);
    if (self.isNull() || !peer->IsOpen())
        return; // the program left the bus from its callback
    if (!m_readyMessage.empty() && m_readyMessage.find('\n') == std::string::npos)
        SendMatching(m_readyMessage, peer);
}

void CIvyCore::OnPeerMessage(ivy::CPeer* peer, long long bindingId, std::string_view payload)
{
    const auto found = m_bindings.find(static_cast<int>(bindingId));
    if (bindingId < 0 || bindingId > INT32_MAX || found == m_bindings.end())
        return; // not one of ours (any more): ignored, as both libraries do
    // Our own copy: a callback that runs the event loop may let the peer's buffer move. Kept
    // from one message to the next, but a delivery inside a callback has copies of its own.
    if (m_delivering) {
        const std::string copy(payload);
        const std::vector<std::string_view> texts = ivy::SplitArguments(copy);
        found->second.callback->OnMessageTexts(peer, texts);
        return;
    }
    m_delivering = true;
    m_payload.assign(payload);
    ivy::SplitArgumentsInto(m_payload, m_texts);
    const QPointer<CIvyCore> self(this);
    found->second.callback->OnMessageTexts(peer, m_texts);
    if (self.isNull())
        return; // the program left the bus from its callback
    m_delivering = false;
    ivy::ClearBuffer(m_payload);
}

void CIvyCore::OnPeerDirectMessage(ivy::CPeer* peer, long long number, std::string_view text)
{
    if (!m_directHandler)
        return;
    const std::string copy(text);
    const int clipped = static_cast<int>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
    m_directHandler(peer, clipped, copy.c_str());
}

void CIvyCore::OnPeerDie(ivy::CPeer*)
{
    Stop(); // Bye to every peer, the one that asked included
    QTimer::singleShot(0, this, [this] {
        if (m_dieHandler)
            m_dieHandler();
    });
}

ivy::CPeer* CIvyCore::FindTwin(const ivy::CPeer* peer) const
{
    // The same agent: one connection each way, the same name, address and listening port, and
    // that port is the one the connection we opened reached, so no other agent can pass for it.
    if (!peer->GotStart())
        return nullptr;
    for (ivy::CPeer* other : m_peers) {
        if (other == peer || !other->IsOpen() || !other->GotStart() || other->IsOutgoing() == peer->IsOutgoing() ||
            other->StartPort() != peer->StartPort() || other->Name() != peer->Name() ||
            other->PeerIPv4() != peer->PeerIPv4())
            continue;
        const ivy::CPeer* outgoing = peer->IsOutgoing() ? peer : other;
        if (outgoing->StartPort() == outgoing->PeerPort())
            return other;
    }
    return nullptr;
}

ivy::CPeer* CIvyCore::ChooseDuplicate(ivy::CPeer* peer, ivy::CPeer* twin) const
{
    // Both ends keep the connection opened by the agent with the lower (address, port).
    const std::pair<quint32, long long> ours(peer->LocalIPv4(), m_tcpPort);
    const std::pair<quint32, long long> theirs(peer->PeerIPv4(), peer->StartPort());
    if (ours == theirs)
        return nullptr;
    const bool keepOurs = ours < theirs;
    ivy::CPeer* incoming = peer->IsOutgoing() ? twin : peer;
    ivy::CPeer* outgoing = peer->IsOutgoing() ? peer : twin;
    return keepOurs ? incoming : outgoing;
}

void CIvyCore::OnPeerClosed(ivy::CPeer* peer)
{
    m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), peer), m_peers.end());
    if (!peer->Reported())
        return;
    if (ivy::CPeer* twin = FindTwin(peer)) {
        twin->SetReported(true); // the agent is still reached through its other connection
        return;
    }
    if (m_callback != nullptr)
        m_callback->OnApplicationDisconnected(peer);
}

} // namespace tarlo
