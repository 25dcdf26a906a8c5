// Ivy: our own client of the Ivy software bus, speaking the wire protocol of the C and Python
// Ivy libraries. It lives on the event loop of the thread that creates it: every callback runs on
// that thread, from that loop. It owns the message callbacks given to BindMsg.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarlo {

class CIvyCore;

// Another agent on the bus, as the callbacks see it. Valid for the duration of a callback only.
class IvyApplication {
public:
    virtual ~IvyApplication() = default;
    virtual const char* GetName() const = 0; // the name from its StartRegexp line
    virtual const char* GetHost() const = 0; // its IP address, dotted
};

class IvyApplicationCallback {
public:
    // A peer finished its handshake: all its bindings are known.
    virtual void OnApplicationConnected(IvyApplication* application) = 0;
    // A peer that had connected is gone (Bye, end of stream, error, or dropped by us).
    virtual void OnApplicationDisconnected(IvyApplication* application) = 0;
    virtual ~IvyApplicationCallback() = default;
};

class IvyMessageCallback {
public:
    // A message matched the binding: argc captured texts (zero-terminated) in group order.
    virtual void OnMessage(IvyApplication* application, int argc, const char** argv) = 0;
    // The same delivery with each captured text's exact bytes, a NUL inside one included (as
    // C strings, it would end there). By default handed on to OnMessage.
    virtual void OnMessageTexts(IvyApplication* application, std::span<const std::string_view> texts);
    virtual ~IvyMessageCallback() = default;
};

class Ivy {
public:
    // appName: the name other agents see (keep it free of spaces); readyMessage: sent to each new
    // peer through its bindings (null or "" for none); callback may be null; verbose: report bus
    // problems (skipped domains, refused ports) on stderr, otherwise stay silent.
    Ivy(const char* appName, const char* readyMessage, IvyApplicationCallback* callback, bool verbose);
    virtual ~Ivy(); // leaves the bus (Bye to every peer)

    Ivy(const Ivy&) = delete;
    Ivy& operator=(const Ivy&) = delete;

    // Joins the bus "domain[,domain...]:port"; null or "" means $IVYBUS, else 127.255.255.255:2010.
    // A failure (bad address, port that cannot be bound) leaves the agent off the bus; GetError()
    // says why, and that the address came from IVYBUS when it did.
    void start(const char* bus);
    // Leaves the bus: Bye to every peer after what is queued for it, then closes. Safe when stopped.
    void stop();

    // Binds a regular expression (Perl-compatible, searching) for every peer, now and later, and
    // keeps `callback` as long as the binding. Returns the binding id (0, 1, ...); -1 for a null
    // argument or a text holding LF, which cannot travel (the callback is then released).
    int BindMsg(const char* regexp, std::unique_ptr<IvyMessageCallback> callback);
    void UnbindMsg(int bindingId);

    // Formats a message and sends it to every peer binding that matches it; returns the number
    // of Msg lines sent. A text containing LF cannot travel as one message: nothing is sent, -1.
    int SendMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int SendText(std::string_view text); // the same, with the text taken as data

    // Called (from the event loop) after a peer's Die made this agent leave the bus.
    void SetDieHandler(std::function<void()> handler);
    // Called for each problem that leaves the agent on the bus: an announcement that could not
    // be sent, a multicast group that could not be joined, an error of the UDP socket. Without
    // a handler they go to stderr when verbose.
    void SetProblemHandler(std::function<void(const std::string& problem)> handler);
    // Called for each direct message a peer sends; without a handler they are ignored.
    void SetDirectMessageHandler(std::function<void(IvyApplication*, int number, const char* text)> handler);

    bool IsRunning() const;              // on the bus (started, not stopped, not dead)
    const std::string& GetError() const; // why the last start failed; empty otherwise
    int GetErrorNumber() const;          // its errno (EADDRINUSE ...) when the system gave one, else 0
    int GetTcpPort() const;              // the announced TCP port; 0 when not running
    const std::string& GetApplicationId() const;
    // True when nothing written to a peer that has been left is still waiting to go out.
    bool IsFlushed() const;

    // On by default: a message is tried only on the peers' expressions that can match it, by
    // the literal text after their leading "^". Off tries every expression; for measurements.
    void SetPrefixIndex(bool on);

private:
    std::unique_ptr<CIvyCore> m_core;
};

} // namespace tarlo
