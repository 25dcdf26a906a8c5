#include "tests/support/TrainedWeights.h"

#include "tests/support/NullCanvas.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <algorithm>

namespace tarlo::test {

bool SaveMenuTrainedWeights(const char* path, std::vector<float>* weights, std::string* error)
{
    CGestureNetwork network;
    CNullCanvas canvas;
    if (!network.Train(canvas, kTrainingIterations, kLearningRate, kMomentum, error) || !network.Save(path, error))
        return false;
    if (weights != nullptr)
        *weights = network.m_weights;
    return true;
}

void MakeUniform(std::vector<float>& weights)
{
    std::fill(weights.begin(), weights.end(), 0.0f);
    weights.at(0) = 1.0f;
}

bool SaveUniformWeights(const char* path)
{
    CGestureNetwork network;
    MakeUniform(network.m_weights);
    return network.Save(path);
}

} // namespace tarlo::test
