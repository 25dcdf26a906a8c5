#include "training/StrokeRecognition.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"

namespace tarlo {

namespace {

const std::string kUnnamed = "?";

} // namespace

const std::string& CRecognition::Name(const CGestureNetwork& network) const
{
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
        m_points.clear();
        return recognition;
    }
    m_points.resize(static_cast<std::size_t>(nPoints));
    CGestureNetwork::CEvidence evidence;
    network.Recognize(stroke, m_features, m_scores, &evidence);
    recognition.stroke = true;
    recognition.winner = evidence.winner; // WinningClass(m_scores)
    recognition.score = static_cast<float>(network.Confidence(evidence));
    recognition.blank = network.IsBlank();
    const float threshold = minScore < 0.0f ? network.DefaultMinScore() : minScore;
    recognition.named = !recognition.blank && !(recognition.score < threshold);
    return recognition;
}

} // namespace tarlo
