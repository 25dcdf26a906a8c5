// Naming a gesture of several strokes: for a set with multistroke gestures, the taught examples'
// stroke sets; for any other, the strokes joined as one and named as a stroke.
#include "training/GestureNetwork.h"

#include "gesture/GestureTables.h"
#include "stroke/StrokeFeatures.h"

#include <algorithm>
#include <cmath>

namespace tarlo {

// Rebuilds the matcher's shapes from the taught examples. The old state is cleared first, so when
// no example has several strokes the function leaves an empty matcher and a typical size of 0.
void CGestureNetwork::SetStrokeSets()
{
    m_strokeSets.Clear();
    m_typicalSize = 0;
    if (std::none_of(m_taughtExamples.begin(), m_taughtExamples.end(),
                     [](const CExample& example) { return !example.breaks.empty(); }))
        return;
    const std::size_t count = m_set.Count();
    std::vector<bool> taught(count, false);
    std::vector<double> sizes;
    for (const CExample& example : m_taughtExamples) {
        // The class is used as an index into taught, and the box below dereferences the extreme
        // points, so an example outside the set or without points must be passed over.
        if (example.gestureClass < 0 || static_cast<std::size_t>(example.gestureClass) >= count ||
            example.points.empty())
            continue;
        taught[static_cast<std::size_t>(example.gestureClass)] = true;
        const auto [minX, maxX] = std::minmax_element(example.points.begin(), example.points.end(),
                                                      [](CPoint a, CPoint b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(example.points.begin(), example.points.end(),
                                                      [](CPoint a, CPoint b) { return a.y < b.y; });
        // An example's size is the longer side of its box: x from 10 to 110 and y from 20 to 60
        // give 100. The subtraction is done in double because the difference of two 32-bit
        // coordinates may not fit in 32 bits.
        sizes.push_back(std::max(double(maxX->x) - minX->x, double(maxY->y) - minY->y));
        m_strokeSets.Add(static_cast<std::size_t>(example.gestureClass), StrokeSetShapeOf(example.Strokes()));
    }
    // Only the middle element needs its sorted place. With an even count this is the upper middle
    // one, the third smallest of four.
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    m_typicalSize = sizes[sizes.size() / 2]; // one example at least has several strokes
    // A built-in gesture nobody taught keeps its template, drawn 100 pixels a unit.
    for (std::size_t c = 0; c < count; ++c) {
        if (taught[c] || !m_set.IsBuiltIn(c))
            continue;
        CPointArray path;
        for (const CPathPoint& p : TemplatePath(m_set.BuiltInClass(c)))
            path.push_back(CPoint{static_cast<std::int32_t>(std::lround(p.x * 100.0)),
                                  static_cast<std::int32_t>(std::lround(p.y * 100.0))});
        m_strokeSets.Add(c, StrokeSetShapeOf(CStrokesView{path, {}}));
    }
    m_strokeSets.SetEitherDirection(count - 1, false); // every output known to the matcher
    m_strokeSets.SetEitherDirectionByExamples();
    m_strokeSets.MeasureSpreads();
}

// Without multistroke gestures the scores come from Recognize and there are no distances, so the
// caller's vector is emptied rather than left with old values. Otherwise the scores are computed
// from the matcher's distances, one for each entry it returns.
void CGestureNetwork::RecognizeGesture(const CStrokesView& gesture, CFloatArray& scores,
                                       std::vector<double>* distances) const
{
    if (!HasMultistrokeGestures()) {
        if (distances != nullptr)
            distances->clear();
        CPointArray points(gesture.points.begin(), gesture.points.end());
        std::int32_t nPoints = static_cast<std::int32_t>(points.size());
        CFloatArray segCos(kSegmentCount), segSin(kSegmentCount), features(kFeatureCount);
        ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, features);
        Recognize(gesture.points, features, scores);
        return;
    }
    std::vector<double> own;
    std::vector<double>& nearest = distances != nullptr ? *distances : own;
    m_strokeSets.Nearest(StrokeSetShapeOf(gesture), m_set.Count(), nearest);
    scores.resize(nearest.size());
    // The score halves with every kStrokeSetHalfScore of distance: 1 at distance 0, 0.5 at one
    // such step, 0.25 at two. A distance that is not finite scores 0.
    for (std::size_t c = 0; c < nearest.size(); ++c)
        scores[c] = std::isfinite(nearest[c]) ? static_cast<float>(std::exp2(-nearest[c] / kStrokeSetHalfScore)) : 0.0f;
}

// The second opinion judges a lone stroke against an output that is not multistroke, and then
// distance is not used. In the other cases the confidence rests on distance.
double CGestureNetwork::GestureConfidence(std::size_t output, const CStrokesView& gesture, double distance) const
{
    if (gesture.breaks.empty() && !m_strokeSets.Multistroke(output) && HasSecondOpinion() && output < OutputCount())
        return m_opinion.ConfidenceOf(output, gesture.points);
    return m_strokeSets.Confidence(output, distance);
}

} // namespace tarlo
