// CRecogniserSession: one recogniser on the bus, as the window and tarlo-cli serve both run it.
// It holds the network, the bus agent under its name, answers other agents' requests
// ("NAME Recognize ...") with the current network, and names and announces each finished stroke
// it is handed: "NAME Gesture=<name>" for a named one, then "NAME GestureInfo ..." for every one.
// It knows strokes and texts, not windows: Qt Core and Network only (through the agent).
#pragma once

#include "bus/BusAgent.h"
#include "gesture/Point.h"
#include "service/GestureInfo.h"
#include "service/RecognizeRequest.h"
#include "stroke/StrokeCapture.h"
#include "training/GestureNetwork.h"
#include "training/StrokeRecognition.h"
#include "training/TrainingPreparation.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarlo {

// A stroke drawn to its end, as its capture gathered it; or a gesture of several strokes.
struct CFinishedStroke {
    std::span<const CPoint> points;          // as stored (at most the store's capacity), before resampling
    const CStrokeBox* box = nullptr;         // every position's box and count, thinned ones included
    std::span<const std::uint32_t> breaks;   // where each stroke after the first begins; none for one stroke
    std::int64_t positions = -1;             // positions captured, when not box's count (several strokes)
    std::int64_t offsetX = 0, offsetY = 0;   // where the points' (0, 0) is on the screen
    std::int64_t pressMs = 0, releaseMs = 0; // milliseconds since the Unix epoch
};

class CRecogniserSession {
public:
    // Joins the bus at busAddress ("domain[,domain...]:port") as `name` and answers the requests
    // to that name with network.
    CRecogniserSession(const std::string& busAddress, std::string name, std::unique_ptr<CGestureNetwork> network);
    ~CRecogniserSession(); // leaves the bus

    CRecogniserSession(const CRecogniserSession&) = delete;
    CRecogniserSession& operator=(const CRecogniserSession&) = delete;

    CBusAgent& Agent() { return m_agent; }
    const CBusAgent& Agent() const { return m_agent; }

    // The network that names strokes and answers requests. SetNetwork replaces it (a new one).
    const CGestureNetwork& Network() const { return *m_network; }
    CGestureNetwork& Network() { return *m_network; }
    void SetNetwork(std::unique_ptr<CGestureNetwork> network) { m_network = std::move(network); }

    // The network's files: its weights loaded into it or saved from it (as CGestureNetwork's
    // LoadNetwork and SaveNetwork: nothing changes after a failure), and a training run prepared
    // from the set and examples files (PrepareTraining, with the session's network as the one to
    // keep): after it the session holds the network to train, or its own again after a failure.
    bool LoadNetwork(const char* path, CNetworkFileFailure* failure = nullptr)
    {
        return m_network->LoadNetwork(path, nullptr, failure);
    }
    bool SaveNetwork(const char* path, CNetworkFileFailure* failure = nullptr) const
    {
        return m_network->SaveNetwork(path, nullptr, failure);
    }
    CPreparedTraining PrepareTraining(const CTrainingFiles& files);
    // The set of the gesture set file as last read (ReadFileSet, or PrepareTraining): the default
    // set when it is missing or cannot be read. What the next training run uses.
    const CGestureSet& FileSet() const { return m_fileSet; }
    void ReadFileSet(const char* path);

    // Strokes whose score is below score (0..1, or kNetworkMinScore, the default: the network's
    // own) are left unnamed: no "Gesture=" text, "name=?" in their GestureInfo and in the answers
    // to requests. So is every stroke a blank network (never trained nor loaded) is handed.
    void SetMinScore(float score) { m_minScore = score; }
    float MinScore() const { return m_minScore; }

    // Names stroke (CStrokeRecogniser::RecogniseGesture) and announces it; a stroke of fewer
    // than 2 points is no stroke: nothing sent.
    // The recogniser keeps its resampled points and scores until the next stroke.
    CRecognition OnStroke(const CFinishedStroke& stroke);
    const CStrokeRecogniser& Recogniser() const { return m_recogniser; }

private:
    CBusAgent m_agent;
    std::unique_ptr<CGestureNetwork> m_network;
    float m_minScore = kNetworkMinScore;
    CGestureSet m_fileSet;
    CStrokeRecogniser m_recogniser;  // the strokes handed over
    CRequestAnswerer m_answerer;     // other agents' requests, apart from any stroke
    std::uint64_t m_strokesSent = 0; // GestureInfo ids so far
};

} // namespace tarlo
