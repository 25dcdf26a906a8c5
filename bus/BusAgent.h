// CBusAgent: the program's membership of the Ivy bus. It joins under its name ("Tarlo" for the
// window) with the ready message "NAME Ready", subscribes to every message, keeps the last one
// received, sends the texts its owner gives it and answers the requests its owner serves. It
// knows text, not gestures.
#pragma once

#include "bus/Ivy.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo {

// The name the window joins under, and the first word of every message it sends.
inline constexpr const char* kAgentName = "Tarlo";

class CBusAgent : public IvyApplicationCallback {
public:
    // busAddress: "domain[,domain...]:port"; the agent joins the whole text. name: the agent's
    // name on the bus (free of blanks).
    explicit CBusAgent(const std::string& busAddress, std::string name = kAgentName);
    ~CBusAgent() override; // closes the agent if Close was not called

    CBusAgent(const CBusAgent&) = delete;
    CBusAgent& operator=(const CBusAgent&) = delete;

    // The two application notifications: nothing to do for a peer coming or going.
    void OnApplicationConnected(IvyApplication* application) override;
    void OnApplicationDisconnected(IvyApplication* application) override;

    int SubscribeAll(); // binds "(.*)"; result of BindMsg
    // Sends `text` as it stands, as data (never a format): the number of Msg lines sent; -1 for
    // a text holding LF, which cannot travel, and after Close.
    int Send(std::string_view text);
    void Close(); // leaves the bus; safe to call more than once
    // Leaves the bus as Close does, but keeps what is queued going out: IsFlushed() tells when
    // it has gone, and the process may end.
    void Leave();
    bool IsFlushed() const;
    // Replaces the last message by the delivered texts run together, cut at
    // kMaxMessageLength characters in all.
    void OnBusMessage(void* application, int argc, const char** argv);
    // The last message received ("" before the first).
    const std::string& LastMessage() const { return m_lastMessage; }
    static constexpr std::size_t kMaxMessageLength = 1023;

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
    // The system's error number behind JoinError (EADDRINUSE, EACCES ...), 0 when none was given.
    int JoinErrorNumber() const;
    // Problems that leave the agent on its bus (an announcement not sent, a socket error): those
    // met so far, from the construction on, are handed to `handler` at once, later ones as they come.
    void SetProblemHandler(std::function<void(const std::string& problem)> handler);

    std::unique_ptr<Ivy> m_ivy;

private:
    void OnProblem(const std::string& problem);

    std::string m_name;
    std::string m_lastMessage;
    std::string m_joinError; // kept after Close
    int m_joinErrorNumber = 0;
    std::function<void(const std::string&)> m_problemHandler;
    std::vector<std::string> m_earlyProblems; // met before a handler was set, the first few
};

} // namespace tarlo
