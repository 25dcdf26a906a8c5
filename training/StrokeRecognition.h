// Naming a stroke with a network: the one rule that the window, the answers to other agents'
// requests, tarlo-cli recognize and tarlo-cli serve all follow. The stroke as stored is brought to
// 17 points, its 32 features go through the network (with the taught strokes' second opinion, for
// a set of the user's own), the first highest output wins, and it is named only when its
// score reaches the minimum score. Qt-free.
#pragma once

#include "gesture/Point.h"
#include "gesture/Strokes.h"
#include "training/GestureNetwork.h"

#include <span>
#include <string>
#include <vector>

namespace tarlo {

// The minimum score when the user gives none: the network's own (CGestureNetwork::DefaultMinScore),
// which refuses strokes unlike every gesture of a set of the user's own and names every
// stroke with any other network.
inline constexpr float kNetworkMinScore = -1.0f;

// What a stroke was recognised as.
struct CRecognition {
    bool stroke = false; // false for fewer than 2 points (a click without a move): nothing was named
    int winner = -1;     // the winning output: the first highest score
    float score = 0.0f;  // how sure the recogniser is of the winner, 0..1 (CGestureNetwork::Confidence)
    bool named = false;  // score reached the minimum score: the stroke is the winner's gesture
    bool blank = false;  // the network was never trained nor loaded (IsBlank): it names nothing
    // The winner's name, or "?" when the stroke is left unnamed (or is none).
    const std::string& Name(const CGestureNetwork& network) const;
};

// Holds the buffers a recognition needs, so that naming a stroke allocates nothing once warm; one
// per caller, as the last stroke's points and scores stay here until the next.
class CStrokeRecogniser {
public:
    CStrokeRecogniser();

    // Names stroke (its points as stored, before any resampling) with network; minScore: 0..1, or
    // kNetworkMinScore. A blank network names no stroke.
    CRecognition Recognise(const CGestureNetwork& network, std::span<const CPoint> stroke, float minScore);

    // Names a gesture of one or more strokes (CGestureNetwork::RecognizeGesture): one stroke, with
    // a set without multistroke gestures, exactly as Recognise; otherwise Resampled() is empty.
    CRecognition RecogniseGesture(const CGestureNetwork& network, const CStrokesView& gesture, float minScore);

    // The `count` outputs of highest confidence (CGestureNetwork::ConfidenceOf; the winner's is the
    // recognition's score) for stroke (its points as stored), best first (the lowest output among
    // equals), each with that confidence; none for a blank network or for no stroke. The last stroke's points and
    // scores become stroke's.
    struct CGuess {
        int output = -1;
        float confidence = 0.0f;
    };
    std::vector<CGuess> Guesses(const CGestureNetwork& network, std::span<const CPoint> stroke, std::size_t count);
    // The same for a gesture of one or more strokes: one stroke, with a set without multistroke
    // gestures, exactly as above; otherwise the outputs of highest confidence
    // (CGestureNetwork::GestureConfidence), in the same order.
    std::vector<CGuess> Guesses(const CGestureNetwork& network, const CStrokesView& gesture, std::size_t count);

    // The last stroke's 17 points, and every output's score for it (in the network's output order).
    const CPointArray& Resampled() const { return m_points; }
    const CFloatArray& Scores() const { return m_scores; }

private:
    // The last gesture's confidence that it is output's (CGestureNetwork::GestureConfidence).
    double Confidence(const CGestureNetwork& network, const CStrokesView& gesture, std::size_t output) const;

    CPointArray m_points;
    CFloatArray m_segCos, m_segSin, m_features, m_scores;
    std::vector<double> m_distances; // the last gesture's, for a set with multistroke gestures
};

} // namespace tarlo
