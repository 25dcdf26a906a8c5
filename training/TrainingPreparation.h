// From the files to a network ready to train: the gesture set file and the examples file read, the
// network chosen, its taught strokes (for the run) and taught examples (for its file and its
// second opinion) given to it. The window's "Apprendre du réseau" and tarlo-cli train both start
// here. Qt-free.
#pragma once

#include "training/ExamplesFile.h"
#include "training/GestureNetwork.h"
#include "training/GestureSetFile.h"

#include <memory>
#include <string>

namespace tarlo {

// The files a run learns from.
struct CTrainingFiles {
    const char* gestureSet = nullptr; // null: the 29 built-ins; a missing file is the default set too
    const char* examples = nullptr;   // null: nothing taught; a missing file teaches nothing
};

// A prepared run, or why there is none.
struct CPreparedTraining {
    enum class EFailure {
        None,
        GestureSet, // the set file cannot be read: setFailure
        Examples,   // the examples file cannot be read: examplesFailure
        Untaught,   // a new gesture of the set has no example: untaughtGesture
    };
    EFailure failure = EFailure::None;
    // The set read: the default set when its file is missing or cannot be read.
    CGestureSet set;
    CGestureSetFailure setFailure;
    CExamplesFailure examplesFailure;
    int untaughtGesture = -1; // an output of network
    // The failure in English, naming its file ("... has no example" for Untaught).
    std::string error;
    // The network to train; after a failure, the one given back (null if none was given), which
    // the files have not changed.
    std::unique_ptr<CGestureNetwork> network;
};

// Reads files and prepares the network to train on them: current itself when it names the set
// read (so that it keeps the momentum an earlier run left), else a new network of that set. A file
// that cannot be read trains nothing: the user's examples would be lost.
CPreparedTraining PrepareTraining(const CTrainingFiles& files, std::unique_ptr<CGestureNetwork> current);

} // namespace tarlo
