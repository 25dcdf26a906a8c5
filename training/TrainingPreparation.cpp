#include "training/TrainingPreparation.h"

#include "training/ExampleAngles.h"

#include <utility>
#include <vector>

namespace tarlo {

namespace {

CPreparedTraining Failed(CPreparedTraining prepared, CPreparedTraining::EFailure failure,
                         std::unique_ptr<CGestureNetwork> current)
{
    prepared.failure = failure;
    prepared.network = std::move(current);
    return prepared;
}

} // namespace

CPreparedTraining PrepareTraining(const CTrainingFiles& files, std::unique_ptr<CGestureNetwork> current)
{
    using EFailure = CPreparedTraining::EFailure;
    CPreparedTraining prepared;
    if (files.gestureSet != nullptr) {
        CGestureSet set;
        const bool read = ReadGestureSetFile(files.gestureSet, set, nullptr, &prepared.error, &prepared.setFailure);
        prepared.set = set; // the default set when it cannot be read
        if (!read)
            return Failed(std::move(prepared), EFailure::GestureSet, std::move(current));
    }
    std::vector<CExample> examples;
    if (files.examples != nullptr &&
        !ReadExamplesFile(files.examples, prepared.set, examples, &prepared.error, &prepared.examplesFailure))
        return Failed(std::move(prepared), EFailure::Examples, std::move(current));

    // A network of another set is a new one; the default set's keeps its object (and so the
    // momentum an earlier run left, as it always has).
    const bool keep = current != nullptr && prepared.set == current->GestureSet();
    std::unique_ptr<CGestureNetwork> network =
        keep ? std::move(current) : std::make_unique<CGestureNetwork>(prepared.set);
    std::vector<CExampleAngles> taught;
    taught.reserve(examples.size());
    for (const CExample& example : examples)
        taught.push_back(ExampleAnglesOf(example));
    network->SetTaughtStrokes(std::move(taught));
    if (const int untaught = network->UntrainableGesture(); untaught >= 0) {
        prepared.untaughtGesture = untaught;
        prepared.error = "cannot train: the new gesture '" + network->GestureName(static_cast<std::size_t>(untaught)) +
                         "' has no example";
        return Failed(std::move(prepared), EFailure::Untaught, keep ? std::move(network) : std::move(current));
    }
    for (CExample& example : examples) { // what the network file keeps of them: gesture and points
        example.name.clear();
        example.line = 0;
    }
    network->SetTaughtExamples(std::move(examples));
    prepared.network = std::move(network);
    return prepared;
}

} // namespace tarlo
