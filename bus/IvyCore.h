// The working part of Ivy: the TCP listener, discovery, the peers, our own bindings, and the
// matching of outgoing messages against every peer's bindings. Ivy is its public face.
#pragma once

#include "bus/BusAddress.h"
#include "bus/Ivy.h"
#include "bus/IvyDiscovery.h"
#include "bus/IvyExpressions.h"
#include "bus/IvyPeer.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo {

class CIvyCore : public QObject, private ivy::CPeerListener {
public:
    CIvyCore(std::string appName, std::string readyMessage, IvyApplicationCallback* callback, bool verbose);
    ~CIvyCore() override;

    void Start(const char* bus);
    void Stop();
    int Bind(const std::string& regexp, std::unique_ptr<IvyMessageCallback> callback);
    void Unbind(int bindingId);
    int Send(std::string_view text);

    bool IsFlushed() const;
    void SetPrefixIndex(bool on) { m_expressions.SetPrefixIndex(on); }

    void SetDieHandler(std::function<void()> handler) { m_dieHandler = std::move(handler); }
    void SetDirectHandler(std::function<void(IvyApplication*, int, const char*)> handler)
    {
        m_directHandler = std::move(handler);
    }
    void SetProblemHandler(std::function<void(const std::string&)> handler) { m_problemHandler = std::move(handler); }

    bool IsRunning() const { return m_running; }
    const std::string& Error() const { return m_error; } // why the last Start failed
    int ErrorNumber() const { return m_errorNumber; }    // its errno when a system call said it, else 0
    int TcpPort() const { return m_tcpPort; }
    const std::string& ApplicationId() const { return m_applicationId; }

private:
    struct LocalBinding {
        std::string regexp;
        std::unique_ptr<IvyMessageCallback> callback;
    };

    bool Listen(bool loopbackOnly);
    void Announce();
    void OnAnnouncement(const QHostAddress& sender, const ivy::Announcement& announcement);
    // Whether a new connection may be made, after closing the oldest one still in its handshake
    // when too many are.
    bool MakeRoom();
    void OnNewConnection();
    void AddPeer(ivy::CPeer* peer);
    void Fail(const std::string& error, int systemError = 0);
    void ReportProblem(const std::string& problem); // to the handler, else stderr when verbose
    // Sends `text` to every peer binding it matches (only those of `only` unless it is null).
    int SendMatching(std::string_view text, const ivy::CPeer* only);
    void Broadcast(const std::string& line); // to every peer that has had our handshake
    ivy::CPeer* FindTwin(const ivy::CPeer* peer) const;
    ivy::CPeer* ChooseDuplicate(ivy::CPeer* peer, ivy::CPeer* twin) const;

    void OnPeerConnected(ivy::CPeer* peer) override;
    void OnPeerMessage(ivy::CPeer* peer, long long bindingId, std::string_view payload) override;
    void OnPeerDirectMessage(ivy::CPeer* peer, long long number, std::string_view text) override;
    void OnPeerDie(ivy::CPeer* peer) override;
    void OnPeerClosed(ivy::CPeer* peer) override;
    std::string HandshakeText() const override;
    ivy::CExpressionTable& Expressions() override { return m_expressions; }

    std::function<void()> m_dieHandler;
    std::function<void(IvyApplication*, int, const char*)> m_directHandler;
    std::function<void(const std::string&)> m_problemHandler;
    bool m_running = false;
    std::string m_error;
    int m_errorNumber = 0;
    int m_tcpPort = 0;
    std::string m_applicationId;

    std::string m_appName;
    std::string m_readyMessage;
    IvyApplicationCallback* m_callback;
    bool m_verbose;
    bool m_loopbackOnly = true;
    int m_problemsReported = 0; // since the last Start

    std::map<int, LocalBinding> m_bindings; // by our binding id
    int m_nextBindingId = 0;
    ivy::CExpressionTable m_expressions; // what the peers bound, each text compiled once

    QTcpServer* m_server = nullptr;
    ivy::CDiscovery* m_discovery = nullptr;
    std::vector<ivy::CPeer*> m_peers;            // open connections, oldest first
    std::vector<QPointer<ivy::CPeer>> m_leaving; // left, still sending what they hold
    std::vector<QPointer<ivy::CPeer>> m_retired; // second connections, heard until they close
    struct Delivery {
        ivy::Subscriber subscriber;
        std::size_t match; // index in the matches of the message
    };
    std::vector<Delivery> m_deliveries; // reused by SendMatching, as are these two
    std::vector<std::string_view> m_views;
    std::string m_line;
    bool m_delivering = false; // in a message callback
    std::string m_payload;     // the message being delivered, and its texts
    std::vector<std::string_view> m_texts;
};

} // namespace tarlo
