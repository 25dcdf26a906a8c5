// What the bus benchmarks share: a message callback made of a lambda, and an application
// callback that counts the peers that connected and those that left (from any thread).
#pragma once

#include "bus/Ivy.h"

#include <atomic>
#include <memory>

namespace tarlo::bench {

template <typename F>
struct Lambda : IvyMessageCallback {
    explicit Lambda(F f) : m_f(std::move(f)) {}
    void OnMessage(IvyApplication*, int argc, const char** argv) override { m_f(argc, argv); }
    F m_f;
};
template <typename F>
std::unique_ptr<IvyMessageCallback> Call(F f)
{
    return std::make_unique<Lambda<F>>(std::move(f));
}

struct Counter : IvyApplicationCallback {
    std::atomic<int> connected{0}, disconnected{0};
    void OnApplicationConnected(IvyApplication*) override { ++connected; }
    void OnApplicationDisconnected(IvyApplication*) override { ++disconnected; }
};

} // namespace tarlo::bench
