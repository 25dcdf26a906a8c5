#include "bus/BusAgent.h"

#include "bus/BusMessageCallback.h"
#include "bus/IvyWire.h"

#include <cstring>
#include <utility>

namespace tarlo {

namespace {

constexpr const char* kSubscriptionPattern = "(.*)";
constexpr std::size_t kMaxEarlyProblems = 16; // a socket failing over and over must not fill memory

} // namespace

void CBusMessageCallback::OnMessage(IvyApplication* application, int argc, const char** argv)
{
    (m_agent->*m_handler)(application, argc, argv);
}

// Hands each delivery's texts, joined again by the ETX that parted them, to a request handler.
class CRequestCallback : public IvyMessageCallback {
public:
    using Answer = std::function<std::string(std::string_view)>;
    CRequestCallback(Answer answer, std::function<void(std::string_view)> send)
        : m_answer(std::move(answer)), m_send(std::move(send))
    {
    }
    void OnMessage(IvyApplication*, int, const char**) override {} // every delivery comes as texts
    void OnMessageTexts(IvyApplication*, std::span<const std::string_view> texts) override
    {
        // The request's text is kept from one request to the next, unless one comes while an
        // answer is being made (from an event loop it runs).
        std::string nested;
        std::string& text = m_answering ? nested : m_text;
        text.clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                text += '\x03';
            text.append(texts[i]);
        }
        const bool outer = !m_answering;
        m_answering = true;
        const std::string answer = m_answer(text);
        if (outer) {
            m_answering = false;
            ivy::ClearBuffer(m_text);
        }
        if (!answer.empty())
            m_send(answer);
    }

private:
    bool m_answering = false;
    std::string m_text;
    Answer m_answer;
    std::function<void(std::string_view)> m_send;
};

CBusAgent::CBusAgent(const std::string& busAddress, std::string name) : m_name(std::move(name))
{
    m_ivy = std::make_unique<Ivy>(m_name.c_str(), (m_name + " Ready").c_str(), this, false);
    // Set before start, which can already report a problem while it announces the agent; no
    // owner's handler exists yet, so OnProblem stores it.
    m_ivy->SetProblemHandler([this](const std::string& problem) { OnProblem(problem); });
    m_ivy->start(busAddress.c_str());
    m_joinError = m_ivy->GetError();
    m_joinErrorNumber = m_ivy->GetErrorNumber();
}

CBusAgent::~CBusAgent()
{
    Close(); // a no-op after Close; otherwise Ivy would outlive the callback it calls
}

const std::string& CBusAgent::JoinError() const { return m_joinError; }

int CBusAgent::JoinErrorNumber() const { return m_joinErrorNumber; }

void CBusAgent::OnProblem(const std::string& problem)
{
    if (m_problemHandler)
        m_problemHandler(problem);
    else if (m_earlyProblems.size() < kMaxEarlyProblems)
        m_earlyProblems.push_back(problem);
}

void CBusAgent::SetProblemHandler(std::function<void(const std::string&)> handler)
{
    m_problemHandler = std::move(handler);
    if (!m_problemHandler)
        return;
    std::vector<std::string> early;
    // The member is emptied before the handler runs, so a stored problem is handed over only once.
    // An empty handler has returned above and left the list for the next one.
    early.swap(m_earlyProblems);
    for (const std::string& problem : early)
        m_problemHandler(problem);
}

int CBusAgent::SubscribeAll()
{
    if (m_ivy == nullptr)
        return -1;
    return m_ivy->BindMsg(kSubscriptionPattern, std::make_unique<CBusMessageCallback>(this, &CBusAgent::OnBusMessage));
}

int CBusAgent::Send(std::string_view text)
{
    if (m_ivy == nullptr)
        return -1;
    return m_ivy->SendText(text);
}

void CBusAgent::Close() { m_ivy.reset(); }

void CBusAgent::Leave()
{
    // m_ivy is kept, unlike in Close, so that IsFlushed can still ask about the peers being left.
    if (m_ivy != nullptr)
        m_ivy->stop();
}

bool CBusAgent::IsFlushed() const { return m_ivy == nullptr || m_ivy->IsFlushed(); }

int CBusAgent::ServeRequests(const std::string& expression, std::function<std::string(std::string_view)> answer)
{
    if (m_ivy == nullptr)
        return -1;
    // Send stays safe after a Close: it then sends nothing.
    auto send = [this](std::string_view text) { Send(text); };
    return m_ivy->BindMsg(expression.c_str(), std::make_unique<CRequestCallback>(std::move(answer), send));
}

void CBusAgent::OnBusMessage(void*, int argc, const char** argv)
{
    m_lastMessage.clear();
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        // strnlen: a text far beyond the room is never read to its end.
        const std::size_t room = kMaxMessageLength - m_lastMessage.size();
        // With 1000 characters held, room is 23 and a text of 100 adds 23; the next has room 0 and
        // adds nothing.
        m_lastMessage.append(argv[i], strnlen(argv[i], room));
    }
}

void CBusAgent::SetDieHandler(std::function<void()> handler)
{
    if (m_ivy != nullptr)
        m_ivy->SetDieHandler(std::move(handler));
}

void CBusAgent::OnApplicationConnected(IvyApplication*) {}
void CBusAgent::OnApplicationDisconnected(IvyApplication*) {}

} // namespace tarlo
