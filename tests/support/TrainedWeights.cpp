/*
 * Writes weights files for tests to load, one from a real training run and one from weights set by
 * hand, each built in a network local to the call.
 */
#include "tests/support/TrainedWeights.h"

#include "tests/support/NullCanvas.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <utility>

namespace tarlo::test {

bool SaveMenuTrainedWeights(const char* path, std::vector<float>* weights, std::string* error)
{
    CGestureNetwork network;
    CNullCanvas canvas;
    // Save is not reached when Train fails, and either step reports through the same error
    // pointer.
    if (!network.Train(canvas, kTrainingIterations, kLearningRate, kMomentum, error) ||
        !network.Perceptron().Save(path, error))
        return false;
    if (weights != nullptr)
        *weights = network.Perceptron().Weights();
    return true;
}

void MakeUniform(CPerceptron& network)
{
    CFloatArray weights(network.Weights().size(), 0.0f);
    weights.at(0) = 1.0f;
    network.SetWeights(std::move(weights));
}

bool SaveUniformWeights(const char* path)
{
    CGestureNetwork network;
    MakeUniform(network.Perceptron());
    return network.Perceptron().Save(path);
}

} // namespace tarlo::test
