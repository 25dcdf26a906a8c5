// One of our agents on a test's bus, as the other side of a tarlo-cli process: it records the
// texts it receives and the agents that come and go, and sends what the test gives it.
#pragma once

#include "bus/Ivy.h"

#include "tests/support/BusPort.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarlo::test {

struct CBusTester : IvyApplicationCallback {
    struct Forward : IvyMessageCallback {
        explicit Forward(CBusTester* t) : tester(t) {}
        void OnMessage(IvyApplication*, int, const char** argv) override { tester->texts.emplace_back(argv[0]); }
        CBusTester* tester;
    };
    explicit CBusTester(int port) : ivy("Tester", "Tester Ready", this, false)
    {
        ivy.BindMsg("(.*)", std::make_unique<Forward>(this));
        ivy.start(BusFor(port).c_str());
    }
    void OnApplicationConnected(IvyApplication* a) override { connected.push_back(a->GetName()); }
    void OnApplicationDisconnected(IvyApplication* a) override { disconnected.push_back(a->GetName()); }
    bool Knows(const std::string& name) const
    {
        return std::find(connected.begin(), connected.end(), name) != connected.end();
    }

    Ivy ivy;
    std::vector<std::string> texts, connected, disconnected;
};

} // namespace tarlo::test
