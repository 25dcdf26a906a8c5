// CPerceptron: a fully connected layered perceptron. It owns its weights (float32, layout below),
// its layer sizes and its training scratch arrays; it knows nothing of gestures, strokes or
// drawing. Its owner brings the examples to TrainStep.
//
// Weight layout (also the weights file's order; changing it breaks every saved file): layers in
// order from layer 1; within a layer, neurons in order; within a neuron, its bias weight, then its
// weights on values 0, 1, ... of the layer below. For 32-32-29: 0-1055 hidden, 1056-2012 output.
#pragma once

#include "fileio/FileFailure.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tarlo {

namespace test {
class CPerceptronPeer; // lets the tests reach inside: the stages of a training step, the raw fields
}

using CFloatArray = std::vector<float>;
using CCountArray = std::vector<std::uint16_t>;
// An activation (of a net input) or its derivative (of a neuron's output), in double.
using ActivationFunction = double (*)(float);

// 1 / (1 + e^-x) in double; in [0, 1] for every finite x.
double Sigmoid(float x);
// (1 - y) * y of a neuron's output y, in double.
double SigmoidDerivative(float y);
// 1 / (1 + e^-x) in float: the float forward pass's logistic.
float LogisticFloat(float x);

// The values of one layer for a batch of up to kBatchLanes examples side by side, one lane per
// example: value u of lane t is at [u * kBatchLanes + t], a float held in a double.
inline constexpr std::size_t kBatchLanes = 32;
using CBatchValues = std::vector<double>;
// One layer of a batch pass: `neurons` neurons on `inputs` values of below, their weights from
// `weights` on, outputs into out (neuron j's lanes at out + j * kBatchLanes). Each network picks
// the one for each of its layers once (BatchLayerFor): one compiled for its width, if any.
using CBatchLayerFunction = void (*)(const double* below, std::size_t inputs, const float* weights, std::size_t neurons,
                                     ActivationFunction activation, std::size_t count, double* out);
CBatchLayerFunction BatchLayerFor(std::size_t inputs);

// Why a weights file could not be loaded or saved (the failure of any file read or replaced).
using CWeightsFileFailure = CFileFailure;

class CPerceptron {
public:
    // Layer sizes, input layer first, each cut to 16 bits. All weights 0.0, no activation.
    explicit CPerceptron(std::initializer_list<unsigned> layerSizes);
    explicit CPerceptron(const std::vector<unsigned>& layerSizes);

    std::uint16_t InputCount() const;  // n_0
    std::uint16_t OutputCount() const; // n_{L-1}

    // input: InputCount values, used as the buffer between layers (returns holding the outputs
    // of layer L-2); output: resized to OutputCount values.
    void Forward(CFloatArray& input, CFloatArray& output) const;
    // input unchanged; result: the outputs of every non-input layer, layer 1 first.
    void ForwardAll(const CFloatArray& input, CFloatArray& result) const;
    // Forward on lanes 0 .. count - 1 at once (count <= kBatchLanes), for callers that run many
    // examples on the same weights. input: InputCount() values per lane; output: room for
    // OutputCount() values per lane. Each lane's outputs are bit for bit those of Forward on its input; lanes from
    // count on hold nothing meaningful.
    void ForwardBatch(const CBatchValues& input, std::size_t count, std::span<double> output) const;

    // The last layer's net inputs (before its activation) for input, by Forward's formula with
    // every sum and every hidden layer's logistic in float (LogisticFloat), each neuron's terms
    // added 8 at a time: several times faster than Forward's double sums on a large network, and
    // within a few units in the last place of them; the logistic, which keeps their order, is
    // left to the caller. Only for unit gain and bias input, the Sigmoid activation and hidden
    // layers of at most 256 neurons: false (netInputs untouched) for any other network.
    bool ForwardFloatNetInputs(const CFloatArray& input, CFloatArray& netInputs) const;

    // Every weight, index 0 first, from one draw of the process random source each.
    void Randomize(float lo, float hi);

    // Sizes the training scratch: m_deltas to the non-input neuron count (summed in 16 bits),
    // m_weightChanges to the weight count. Resizing keeps what is there and adds zeros, so the
    // last changes of an earlier run stay as the momentum of the next one's first step.
    void PrepareTraining();
    // One back-propagation step with momentum. Preconditions: PrepareTraining called since the
    // construction, activation and derivative set (the training run does both). input and
    // target are not modified.
    void TrainStep(const CFloatArray& input, const CFloatArray& target, double learningRate, double momentum);

    // Weights file: the weights as little-endian float32 in layout order, 4 * W bytes, no header.
    // Load is all or nothing: it accepts only a regular file of at least 4 * W bytes (bytes
    // beyond are ignored); on success it also installs Sigmoid and SigmoidDerivative, since a
    // saved network was trained with them. Save replaces the file with ReplaceFileContents
    // (old or new contents whole, links followed, permissions and owner kept, non-regular
    // targets and read-only files refused). Both return false with a reason in *error;
    // *failure, when given, tells the same reason field by field.
    bool Load(const char* path, std::string* error = nullptr, CWeightsFileFailure* failure = nullptr);
    bool Save(const char* path, std::string* error = nullptr, CWeightsFileFailure* failure = nullptr) const;
    // True when some weight is a NaN or an infinity: such a file loads bit for bit, but every
    // output it computes is NaN or saturated, so callers warn that it names no stroke usefully.
    bool HasNonFiniteWeights() const;

    // The weights, in the layout above; the layer sizes, input layer first.
    const CFloatArray& Weights() const { return m_weights; }
    const CCountArray& LayerSizes() const { return m_layerSizes; }
    // Replaces every weight at once: weights holds as many as the network has, in layout order.
    void SetWeights(CFloatArray weights);

    // The activation of every non-input neuron (none: the net input itself) and its derivative,
    // which training needs.
    ActivationFunction Activation() const { return m_activation; }
    ActivationFunction ActivationDerivative() const { return m_activationDerivative; }
    void SetActivation(ActivationFunction activation) { m_activation = activation; }
    // Installs Sigmoid and SigmoidDerivative, with which every network of the system is trained.
    void UseSigmoid();

    // The targets of an output that is not (low) or is (high) the example's gesture.
    float TargetLow() const { return m_targetLow; }
    float TargetHigh() const { return m_targetHigh; }
    // The factors of the forward pass's terms (Forward): 1 and 1 in every network of the system.
    float InputGain() const { return m_inputGain; }
    float BiasInput() const { return m_biasInput; }

    // The length of the training run under way, which the examples may depend on.
    std::uint32_t IterationCount() const { return m_iterationCount; }
    void SetIterationCount(std::uint32_t iterations) { m_iterationCount = iterations; }

    // The training scratch of the last step (PrepareTraining sizes it): each non-input neuron's
    // delta, and each weight's last change, the momentum of the next step.
    const CFloatArray& Deltas() const { return m_deltas; }
    const CFloatArray& WeightChanges() const { return m_weightChanges; }

private:
    CFloatArray m_weights;
    CCountArray m_layerSizes;
    ActivationFunction m_activation = nullptr;
    float m_targetLow = 0.0f;
    float m_targetHigh = 1.0f;
    float m_inputGain = 1.0f;
    float m_biasInput = 1.0f;
    std::uint32_t m_iterationCount = 0;
    CFloatArray m_deltas;
    CFloatArray m_weightChanges;
    ActivationFunction m_activationDerivative = nullptr;

    std::vector<CBatchLayerFunction> m_batchLayers; // layer l + 1's, chosen from its width
    friend class test::CPerceptronPeer;

    // One layer: out.size() neurons, each consuming below.size() + 1 weights from cursor on.
    void ForwardLayer(const CFloatArray& below, CFloatArray& out, std::uint16_t& cursor) const;
    // ForwardBatch through Forward, lane by lane: for a gain or bias input other than 1.
    void ForwardBatchOneByOne(const CBatchValues& input, std::size_t count, std::span<double> output) const;

    // The stages of TrainStep after its forward pass, in order.
    void ComputeDeltas(const CFloatArray& outputs, const CFloatArray& target);
    void ComputeWeightChanges(const CFloatArray& layerInputs, double momentum, double learningRate);
    void ApplyWeightChanges();

    // The offset in m_deltas (and in ForwardAll's result) of the first neuron of layer l >= 1.
    std::size_t NeuronOffset(std::size_t layer) const;
    // The index in m_weights of the first weight of layer l >= 1.
    std::size_t WeightOffset(std::size_t layer) const;
};

} // namespace tarlo
