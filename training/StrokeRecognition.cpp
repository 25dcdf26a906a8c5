/*
 * Turns a stroke, or a gesture of several strokes, into a winning output, a score and a decision
 * whether to name it. A lone stroke, with a network that holds no multistroke gestures, goes
 * through feature extraction and Recognize; anything else goes to RecognizeGesture, which fills
 * m_distances as well as m_scores. Both forms of Guesses first run the matching recognition and
 * then read the buffers it left behind, so one recogniser must finish with a stroke before it is
 * given the next.
 */
#include "training/StrokeRecognition.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"

#include <algorithm>

namespace tarlo {

namespace {

// A named object, since Name returns a reference that has to outlive the call.
const std::string kUnnamed = "?";

// Keeps the `count` guesses of highest confidence, best first, the lowest output among equals.
void SortBestFirst(std::vector<CStrokeRecogniser::CGuess>& guesses, std::size_t count)
{
    // Clamping keeps begin() + count inside the vector: asking for 10 guesses of 4 sorts and keeps
    // 4.
    count = std::min(count, guesses.size());
    std::partial_sort(guesses.begin(), guesses.begin() + static_cast<std::ptrdiff_t>(count), guesses.end(),
                      [](const CStrokeRecogniser::CGuess& a, const CStrokeRecogniser::CGuess& b) {
                          // std::partial_sort does not preserve the order of equal elements, so
                          // the tie on output is what makes the list repeatable.
                          return a.confidence > b.confidence || (a.confidence == b.confidence && a.output < b.output);
                      });
    guesses.resize(count);
}

} // namespace

const std::string& CRecognition::Name(const CGestureNetwork& network) const
{
    // winner is -1 until a recognition succeeds, so it may serve as an index only once named is
    // true.
    return named ? network.GestureName(static_cast<std::size_t>(winner)) : kUnnamed;
}

CStrokeRecogniser::CStrokeRecogniser() : m_segCos(kSegmentCount), m_segSin(kSegmentCount), m_features(kFeatureCount) {}

CRecognition CStrokeRecogniser::Recognise(const CGestureNetwork& network, std::span<const CPoint> stroke,
                                          float minScore)
{
    CRecognition recognition;
    m_points.assign(stroke.begin(), stroke.end());
    std::int32_t nPoints = static_cast<std::int32_t>(m_points.size());
    if (!ExtractFeatures(m_points, nPoints, kPointCount, m_segCos, m_segSin, m_features)) {
        // m_scores is not touched on this path, so a caller has to check stroke before reading
        // Scores().
        m_points.clear();
        return recognition;
    }
    m_points.resize(static_cast<std::size_t>(nPoints));
    CGestureNetwork::CEvidence evidence;
    // Feature extraction worked on the copy in m_points, so stroke still holds the points as
    // stored, which Recognize takes beside the features.
    network.Recognize(stroke, m_features, m_scores, &evidence);
    recognition.stroke = true;
    recognition.winner = evidence.winner; // WinningClass(m_scores)
    recognition.score = static_cast<float>(network.Confidence(evidence));
    recognition.blank = network.IsBlank();
    // Any negative minScore selects the network's own threshold. A score equal to the threshold
    // still names the stroke, as 0.6 < 0.6 is false.
    const float threshold = minScore < 0.0f ? network.DefaultMinScore() : minScore;
    recognition.named = !recognition.blank && !(recognition.score < threshold);
    return recognition;
}

CRecognition CStrokeRecogniser::RecogniseGesture(const CGestureNetwork& network, const CStrokesView& gesture,
                                                 float minScore)
{
    if (gesture.breaks.empty() && !network.HasMultistrokeGestures())
        return Recognise(network, gesture.points, minScore);
    // The stroke sets name it, whatever the network's weights; its score is its confidence.
    CRecognition recognition;
    // Nothing is resampled on this route, and leftover points would pass for this gesture's in
    // Resampled().
    m_points.clear();
    if (gesture.points.size() < 2)
        return recognition;
    network.RecognizeGesture(gesture, m_scores, &m_distances);
    recognition.stroke = true;
    recognition.winner = WinningClass(m_scores);
    // Has to follow RecognizeGesture, since Confidence reads the m_distances and m_scores just
    // filled.
    recognition.score = static_cast<float>(Confidence(network, gesture, static_cast<std::size_t>(recognition.winner)));
    recognition.blank = !network.HasMultistrokeGestures() && network.IsBlank();
    const float threshold = minScore < 0.0f ? network.DefaultMinScore() : minScore;
    recognition.named = !recognition.blank && !(recognition.score < threshold);
    return recognition;
}

double CStrokeRecogniser::Confidence(const CGestureNetwork& network, const CStrokesView& gesture,
                                     std::size_t output) const
{
    return output < m_distances.size() ? network.GestureConfidence(output, gesture, m_distances[output])
                                       : m_scores[output]; // the joined strokes' score, as Recognize's
}

std::vector<CStrokeRecogniser::CGuess> CStrokeRecogniser::Guesses(const CGestureNetwork& network,
                                                                  const CStrokesView& gesture, std::size_t count)
{
    if (gesture.breaks.empty() && !network.HasMultistrokeGestures())
        return Guesses(network, gesture.points, count);
    std::vector<CGuess> guesses;
    // The call is made for the buffers it fills; only the stroke flag of its result is used, so
    // the minimum score has no effect on the list.
    if (!RecogniseGesture(network, gesture, 0.0f).stroke)
        return guesses;
    for (std::size_t c = 0; c < m_scores.size(); ++c)
        guesses.push_back(CGuess{static_cast<int>(c), static_cast<float>(Confidence(network, gesture, c))});
    SortBestFirst(guesses, count);
    return guesses;
}

std::vector<CStrokeRecogniser::CGuess> CStrokeRecogniser::Guesses(const CGestureNetwork& network,
                                                                  std::span<const CPoint> stroke, std::size_t count)
{
    std::vector<CGuess> guesses;
    const CRecognition recognition = Recognise(network, stroke, 0.0f);
    if (!recognition.stroke || recognition.blank)
        return guesses;
    // Ordered by the confidence each is shown with, not by the score that names the stroke: the
    // two differ with a second opinion, and a list is read from its top. Without one they are the
    // same.
    for (std::size_t c = 0; c < m_scores.size(); ++c) {
        // Reusing recognition.score keeps the winner's entry equal to what Recognise reports.
        const float confidence = c == static_cast<std::size_t>(recognition.winner)
                                     ? recognition.score
                                     : static_cast<float>(network.ConfidenceOf(c, stroke, m_scores[c]));
        guesses.push_back(CGuess{static_cast<int>(c), confidence});
    }
    SortBestFirst(guesses, count);
    return guesses;
}

} // namespace tarlo
