// CCommandFailure: a network command of the view that did nothing, as data: which command, the
// full path of the file it was about, and why, field by field. The view only reports it; the
// window words it for its user (in French) and shows it.
#pragma once

#include "net/Perceptron.h"
#include "training/ExamplesFile.h"
#include "training/GestureSetFile.h"
#include "training/NetworkFile.h"

#include <string>

namespace tarlo {

struct CCommandFailure {
    enum class ECommand {
        Load,       // "Charger un  réseau": the weights file could not be read
        Save,       // "Sauvegarder le réseau": the weights file could not be written
        Train,      // "Apprendre du réseau": the examples file could not be read (examples says why),
                    // or a new gesture has no example (untaughtGesture names it)
        GestureSet, // "Apprendre du réseau": gestures.txt could not be read (gestureSet says why)
        Teach,      // a gesture name of the context menu: the example could not be added
        Forget,     // "Oublier le dernier exemple": the last example could not be removed
    };
    ECommand command = ECommand::Load;
    std::string path; // absolute, as the user can find the file
    CWeightsFileFailure reason;
    // For the examples commands (Train, Teach, Forget): why, line and column included; when its
    // kind is File, examples.file (which is also in reason) tells why the file failed.
    CExamplesFailure examples;
    // Load: what was wrong in a self-describing network file (network.kind None or File: see reason).
    CNetworkFileFailure network;
    // GestureSet: why gestures.txt could not be read.
    CGestureSetFailure gestureSet;
    // Train: the new gesture of the set that has no example, when that stopped the run.
    std::string untaughtGesture;
};

} // namespace tarlo
