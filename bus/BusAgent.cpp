#include "bus/BusAgent.h"

#include "bus/BusMessageCallback.h"

#include <cstdio>
#include <cstring>

namespace tarlo {

namespace {

constexpr const char* kAgentName = "Tarlo";
constexpr const char* kReadyMessage = "Tarlo Ready";
constexpr const char* kSubscriptionPattern = "(.*)";

} // namespace

void CBusMessageCallback::OnMessage(IvyApplication* application, int argc, const char** argv)
{
    (m_agent->*m_handler)(application, argc, argv);
}

CBusAgent::CBusAgent(const char* busAddress)
{
    const char* address = busAddress != nullptr ? busAddress : kAgentDefaultBus;
    // m_busAddress keeps the first 49 characters; the bus joined is always the whole text.
    std::snprintf(m_busAddress, sizeof m_busAddress, "%s", address);
    m_fullBusAddress = address;
    m_ivy = new Ivy(kAgentName, kReadyMessage, this, false);
    Connect();
}

CBusAgent::~CBusAgent()
{
    Close();  // a no-op after Close; otherwise Ivy would outlive the callback it calls
}

void CBusAgent::Connect()
{
    m_ivy->stop();
    m_ivy->start(m_fullBusAddress.c_str());
}

int CBusAgent::SubscribeAll()
{
    if (m_ivy == nullptr)
        return -1;
    return m_ivy->BindMsg(kSubscriptionPattern, new CBusMessageCallback(this, &CBusAgent::OnBusMessage));
}

int CBusAgent::Send()
{
    if (m_ivy == nullptr)
        return -1;
    // The buffer's text is data: never a format. strnlen keeps an unterminated buffer in bounds.
    return m_ivy->SendText(std::string(m_message, strnlen(m_message, sizeof m_message - 1)));
}

void CBusAgent::Close()
{
    delete m_ivy;
    m_ivy = nullptr;
}

void CBusAgent::OnBusMessage(void*, int argc, const char** argv)
{
    std::size_t used = 0;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        const std::size_t room = sizeof m_message - 1 - used;
        const std::size_t length = strnlen(argv[i], room);
        std::memcpy(m_message + used, argv[i], length);  // longer texts are cut at 1023 in all
        used += length;
    }
    m_message[used] = '\0';
}

void CBusAgent::SetDieHandler(std::function<void()> handler)
{
    if (m_ivy != nullptr)
        m_ivy->SetDieHandler(std::move(handler));
}

void CBusAgent::OnApplicationConnected(IvyApplication*) {}
void CBusAgent::OnApplicationDisconnected(IvyApplication*) {}

} // namespace tarlo
