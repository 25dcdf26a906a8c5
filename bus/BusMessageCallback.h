// CBusMessageCallback: the small object through which Ivy delivers the messages of the agent's
// binding. It forwards each delivery, unchanged, to a member operation of the agent; Ivy owns
// it from BindMsg on and releases it with the binding.
#pragma once

#include "bus/Ivy.h"

namespace tarlo {

class CBusAgent;

class CBusMessageCallback : public IvyMessageCallback {
public:
    using Handler = void (CBusAgent::*)(void* application, int argc, const char** argv);

    CBusMessageCallback(CBusAgent* agent, Handler handler) : m_agent(agent), m_handler(handler) {}
    ~CBusMessageCallback() override = default;

    void OnMessage(IvyApplication* application, int argc, const char** argv) override;

    CBusAgent* m_agent;
    Handler m_handler; // always &CBusAgent::OnBusMessage
};

} // namespace tarlo
