// The error measure of a training run: root-mean-square difference between the network's outputs
// on the N gestures' unperturbed templates and their one-hot targets, over all N x N outputs.
//
// A training run measures it at every iteration (29 forward passes each for the default set,
// 203,000 in a run of 7000), so the passes run in batches (CPerceptron::ForwardBatch, bit for bit
// separate passes); the default set's templates never change and their batch is built once.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>

namespace tarlo {

namespace {

// Lane `lane` of a batch of inputCount inputs: the features of the first inputCount / 2 of
// angles, then zeros, as TemplateErrorOneByOne builds one pass's input.
void FillLane(CBatchValues& lanes, std::size_t inputCount, std::size_t lane, const float* angles)
{
    const std::size_t angleCount = inputCount / 2u;
    CFloatArray row(inputCount, 0.0f);
    AnglesToFeatures(std::span<const float>(angles, angleCount), std::span<float>(row).first(2 * angleCount));
    for (std::size_t k = 0; k < inputCount; ++k)
        lanes[k * kBatchLanes + lane] = row[k];
}

// The default set's 29 templates as one batch for the 32-input network, lane c for class c.
const CBatchValues& DefaultTemplateInputs()
{
    static_assert(static_cast<std::size_t>(kClassCount) <= kBatchLanes, "one batch holds the default set");
    static const CBatchValues lanes = [] {
        CBatchValues result(std::size_t{kFeatureCount} * kBatchLanes, 0.0);
        for (std::size_t c = 0; c < static_cast<std::size_t>(kClassCount); ++c)
            FillLane(result, kFeatureCount, c, GestureTemplates[c]);
        return result;
    }();
    return lanes;
}

double SquaredError(float output, float target)
{
    const double difference = static_cast<double>(output) - static_cast<double>(target);
    return difference * difference;
}

} // namespace

float CGestureNetwork::TemplateError() const
{
    const std::size_t classCount = OutputCount();
    const std::size_t inputCount = InputCount();
    assert(classCount <= m_set.Count() && inputCount / 2u <= static_cast<std::size_t>(kSegmentCount));
    const bool defaultTemplates = m_set.IsDefault() && inputCount == static_cast<std::size_t>(kFeatureCount);

    CBatchValues own; // the templates of a set of the user's own
    const std::unique_ptr<double[]> outputs(new double[classCount * kBatchLanes]); // each written before read
    double sum = 0.0; // in class order, then output order, as one pass after another would add
    for (std::size_t first = 0; first < classCount; first += kBatchLanes) {
        const std::size_t count = std::min(kBatchLanes, classCount - first);
        if (!defaultTemplates) { // the default set's batch is built once; it fits one: first is 0
            own.assign(inputCount * kBatchLanes, 0.0);
            for (std::size_t t = 0; t < count; ++t)
                FillLane(own, inputCount, t, m_generator.ReferenceAngles(first + t));
        }
        m_perceptron.ForwardBatch(defaultTemplates ? DefaultTemplateInputs() : own, count,
                                  {outputs.get(), classCount * kBatchLanes});
        for (std::size_t t = 0; t < count; ++t)
            for (std::size_t o = 0; o < classCount; ++o)
                sum += SquaredError(static_cast<float>(outputs[o * kBatchLanes + t]),
                                    o == first + t ? m_perceptron.TargetHigh() : m_perceptron.TargetLow());
    }
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(classCount) * static_cast<double>(classCount))));
}

float CGestureNetwork::TemplateErrorOneByOne() const
{
    const std::size_t classCount = OutputCount();
    const std::size_t angleCount = InputCount() / 2u;
    assert(classCount <= m_set.Count() && angleCount <= static_cast<std::size_t>(kSegmentCount));

    CFloatArray input;
    CFloatArray output;
    double sum = 0.0;
    for (std::size_t c = 0; c < classCount; ++c) {
        // Rebuilt for every class: Forward leaves the hidden outputs in it.
        input.assign(InputCount(), 0.0f);
        AnglesToFeatures(std::span<const float>(m_generator.ReferenceAngles(c), angleCount),
                         std::span<float>(input).first(2 * angleCount));
        output.resize(classCount);
        m_perceptron.Forward(input, output);
        for (std::size_t o = 0; o < classCount; ++o)
            sum += SquaredError(output[o], o == c ? m_perceptron.TargetHigh() : m_perceptron.TargetLow());
    }
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(classCount) * static_cast<double>(classCount))));
}

} // namespace tarlo
