#include "session/BackgroundTraining.h"

#include "net/RandomSource.h"
#include "training/TrainingDefaults.h"

#include <QMetaObject>

namespace tarlo {

namespace {

// No curve: a canvas of no width trains fully and draws nothing.
class CNoCurve final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return CRect{}; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

// The network of a run that can be stopped: once asked to, it gives no more examples, which ends
// the run at its next iteration.
class CStoppableNetwork final : public CGestureNetwork {
public:
    CStoppableNetwork(CGestureNetwork&& network, std::shared_ptr<std::atomic<bool>> stop)
        : CGestureNetwork(std::move(network)), m_stop(std::move(stop))
    {
    }
    bool GetExample(std::uint16_t iteration, CFloatArray& input, CFloatArray& target) override
    {
        return !m_stop->load(std::memory_order_relaxed) && CGestureNetwork::GetExample(iteration, input, target);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_stop;
};

} // namespace

CBackgroundTraining::CBackgroundTraining(std::function<void(std::unique_ptr<CGestureNetwork>)> done)
    : m_done(std::move(done))
{
}

CBackgroundTraining::~CBackgroundTraining()
{
    Cancel();
    if (m_worker.joinable())
        m_worker.join(); // its hand-over, still queued, goes with m_context
}

void CBackgroundTraining::Start(std::unique_ptr<CGestureNetwork> network)
{
    if (m_worker.joinable()) {
        m_stop->store(true, std::memory_order_relaxed);
        m_waiting = std::move(network); // started once the run on has stopped
        return;
    }
    Launch(std::move(network));
}

void CBackgroundTraining::Cancel()
{
    if (m_stop != nullptr)
        m_stop->store(true, std::memory_order_relaxed);
    m_waiting.reset();
}

void CBackgroundTraining::Launch(std::unique_ptr<CGestureNetwork> network)
{
    m_stop = std::make_shared<std::atomic<bool>>(false);
    auto run = std::make_shared<CStoppableNetwork>(std::move(*network), m_stop);
    m_worker = std::thread([this, run] {
        // The run's own source, from its start: the process's generator belongs to its main thread.
        CLinearCongruentialSource source;
        SetRandomSource(&source);
        CNoCurve canvas;
        run->Train(canvas, kTrainingIterations, kLearningRate, kMomentum); // prepared: never refused
        SetRandomSource(nullptr);
        auto trained = std::make_shared<CGestureNetwork>(std::move(*run));
        QMetaObject::invokeMethod(
            &m_context, [this, trained] { Finished(std::make_unique<CGestureNetwork>(std::move(*trained))); },
            Qt::QueuedConnection);
    });
}

void CBackgroundTraining::Finished(std::unique_ptr<CGestureNetwork> network)
{
    m_worker.join(); // it has handed over: it ends at once
    const bool stopped = m_stop->load(std::memory_order_relaxed);
    if (m_waiting != nullptr) {
        Launch(std::move(m_waiting));
        return;
    }
    if (!stopped)
        m_done(std::move(network));
}

} // namespace tarlo
