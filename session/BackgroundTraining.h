// CBackgroundTraining: the training run that follows a change the user taught, on a worker thread,
// so that the window keeps drawing and naming strokes with the network it has until the new one
// is ready. One run at a time: a new one asked for while another is on stops that one (its network
// is never handed over) and starts once it has stopped. Qt Core.
#pragma once

#include "training/GestureNetwork.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tarlo {

class CBackgroundTraining {
public:
    // done is called on the thread that made this object, from its event loop, with each network
    // a run finished training (with the menu's run: kTrainingIterations, no curve).
    explicit CBackgroundTraining(std::function<void(std::unique_ptr<CGestureNetwork>)> done);
    ~CBackgroundTraining(); // stops a run and waits for it; nothing is handed over after

    CBackgroundTraining(const CBackgroundTraining&) = delete;
    CBackgroundTraining& operator=(const CBackgroundTraining&) = delete;

    // Trains network (prepared: its set, taught strokes and taught examples given) in the
    // background, in place of any run still on or waiting.
    void Start(std::unique_ptr<CGestureNetwork> network);
    // Stops the run that is on and drops the one waiting: no network is handed over until the
    // next Start.
    void Cancel();
    // Whether a run is on or waiting.
    bool Busy() const { return m_worker.joinable() || m_waiting != nullptr; }

private:
    void Launch(std::unique_ptr<CGestureNetwork> network);
    void Finished(std::unique_ptr<CGestureNetwork> network);

    std::function<void(std::unique_ptr<CGestureNetwork>)> m_done;
    QObject m_context; // the queued hand-overs go through it, on its thread
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop; // the running run's
    std::unique_ptr<CGestureNetwork> m_waiting;
};

} // namespace tarlo
