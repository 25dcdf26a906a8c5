// The error measure of a training run: root-mean-square difference between the network's outputs
// on the 29 unperturbed templates and their one-hot targets, over all 29 x 29 outputs.
//
// A training run measures it at every iteration (29 forward passes each, 203,000 in a run of
// 7000), so the 29 passes run as one batch (CPerceptron::ForwardBatch, bit for bit 29 separate
// passes) on the templates' features, which never change and are computed once.
#include "training/GestureNetwork.h"

#include "gesture/Angles.h"
#include "gesture/GestureTables.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <span>

namespace tarlo {

namespace {

static_assert(static_cast<std::size_t>(kClassCount) <= kBatchLanes, "one lane per template");

// The unperturbed templates' features as a batch, lane c for class c: for a network of
// inputCount inputs, the features of the first inputCount / 2 angles of each template, then
// zeros, as TemplateErrorOneByOne builds them one by one.
CBatchValues TemplateInputs(std::size_t inputCount)
{
    const std::size_t angleCount = inputCount / 2u;
    CBatchValues lanes(inputCount * kBatchLanes, 0.0);
    CFloatArray row(inputCount);
    for (std::size_t c = 0; c < static_cast<std::size_t>(kClassCount); ++c) {
        std::fill(row.begin(), row.end(), 0.0f);
        AnglesToFeatures(std::span<const float>(GestureTemplates[c], angleCount),
                         std::span<float>(row).first(2 * angleCount));
        for (std::size_t k = 0; k < inputCount; ++k)
            lanes[k * kBatchLanes + c] = row[k];
    }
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
    assert(classCount <= static_cast<std::size_t>(kClassCount) && inputCount / 2u <= static_cast<std::size_t>(kSegmentCount));
    static const CBatchValues systemInputs = TemplateInputs(kFeatureCount);
    CBatchValues input = inputCount == static_cast<std::size_t>(kFeatureCount) ? systemInputs : TemplateInputs(inputCount);
    CBatchValues outputs;
    ForwardBatch(input, classCount, outputs);

    double sum = 0.0; // in class order, then output order, as one pass after another would add
    for (std::size_t c = 0; c < classCount; ++c)
        for (std::size_t o = 0; o < classCount; ++o)
            sum += SquaredError(static_cast<float>(outputs[o * kBatchLanes + c]), o == c ? m_targetHigh : m_targetLow);
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(classCount) * static_cast<double>(classCount))));
}

float CGestureNetwork::TemplateErrorOneByOne() const
{
    const std::size_t classCount = OutputCount();
    const std::size_t angleCount = InputCount() / 2u;
    assert(classCount <= static_cast<std::size_t>(kClassCount) &&
           angleCount <= static_cast<std::size_t>(kSegmentCount));

    CFloatArray input;
    CFloatArray output;
    double sum = 0.0;
    for (std::size_t c = 0; c < classCount; ++c) {
        // Rebuilt for every class: Forward leaves the hidden outputs in it.
        input.assign(InputCount(), 0.0f);
        AnglesToFeatures(std::span<const float>(GestureTemplates[c], angleCount),
                         std::span<float>(input).first(2 * angleCount));
        output.resize(classCount);
        Forward(input, output);
        for (std::size_t o = 0; o < classCount; ++o)
            sum += SquaredError(output[o], o == c ? m_targetHigh : m_targetLow);
    }
    return static_cast<float>(std::sqrt(sum / (static_cast<double>(classCount) * static_cast<double>(classCount))));
}

} // namespace tarlo
