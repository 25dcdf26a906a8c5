// CBusAgent: the program's membership of the Ivy bus. It joins under the name "Tarlo" with the
// ready message "Tarlo Ready", subscribes to every message, keeps the last one received in
// m_message, and sends the texts its owner composes there. It knows text, not gestures.
#pragma once

#include "bus/Ivy.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo {

// The bus of an agent constructed with a null address (not the view's 2010).
inline constexpr const char* kAgentDefaultBus = "127.255.255.255:2110";
// The name the window joins under, and the first word of every message it sends.
inline constexpr const char* kAgentName = "Tarlo";

class CBusAgent : public IvyApplicationCallback {
public:
    // busAddress: "domain[,domain...]:port", or null for "127.255.255.255:2110"; name: the
    // agent's name on the bus (free of spaces), its ready message "NAME Ready".
    explicit CBusAgent(const char* busAddress, std::string name = kAgentName);
    ~CBusAgent() override;  // closes the agent if Close was not called

    CBusAgent(const CBusAgent&) = delete;
    CBusAgent& operator=(const CBusAgent&) = delete;

    // The two application notifications: nothing to do for a peer coming or going.
    void OnApplicationConnected(IvyApplication* application) override;
    void OnApplicationDisconnected(IvyApplication* application) override;

    int SubscribeAll();  // binds "(.*)"; result of BindMsg
    int Send();          // sends m_message unchanged, as data; result of SendMsg
    void Close();        // leaves the bus; safe to call more than once
    // Leaves the bus as Close does, but keeps what is queued going out: IsFlushed() tells when
    // it has gone, and the process may end.
    void Leave();
    bool IsFlushed() const;
    // Replaces m_message by the delivered texts run together, cut at 1023 characters in all.
    void OnBusMessage(void* application, int argc, const char** argv);

    // Requests and their answers: binds `expression` (one capture group, which must always take
    // part); for each message of another agent that matches it, `answer` gets the group's text
    // exactly as it was sent (an ETX in it, which split it into several texts on the wire,
    // restored) and what it returns, unless empty, is sent as a message. Result of BindMsg.
    int ServeRequests(const std::string& expression, std::function<std::string(std::string_view text)> answer);
    const std::string& Name() const { return m_name; }

    // Called once when a peer asks this agent to die, after it has left the bus.
    void SetDieHandler(std::function<void()> handler);

    // Why the agent could not join its bus (a bad address, a port it cannot bind), as the bus
    // library words it; empty when it joined. The agent then sends nothing and receives nothing.
    const std::string& JoinError() const;
    // Problems that leave the agent on its bus (an announcement not sent, a socket error): those
    // met so far, from the construction on, are handed to `handler` at once, later ones as they come.
    void SetProblemHandler(std::function<void(const std::string& problem)> handler);

    char m_busAddress[50] = {};
    char m_message[1024] = {};
    std::unique_ptr<Ivy> m_ivy;

private:
    void Connect();  // stop, then start on the whole address
    void OnProblem(const std::string& problem);

    std::string m_name;
    std::string m_fullBusAddress;  // m_busAddress may hold only its first 49 characters
    std::string m_joinError;       // kept after Close
    std::function<void(const std::string&)> m_problemHandler;
    std::vector<std::string> m_earlyProblems;  // met before a handler was set, the first few
};

} // namespace tarlo
