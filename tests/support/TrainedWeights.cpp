/*
 * Trains on a canvas that draws nothing, then saves; a failed training writes no file, and
 * *weights is filled only once both steps have succeeded.
 */
#include "tests/support/TrainedWeights.h"

#include "tests/support/NullCanvas.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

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

} // namespace tarlo::test
