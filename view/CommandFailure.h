// CCommandFailure: a network command of the view that did nothing, as data: which command, the
// full path of the file it was about, and why, field by field. The view only reports it; the
// window words it for its user (in French) and shows it.
#pragma once

#include "net/Perceptron.h"

#include <string>

namespace tarlo {

struct CCommandFailure {
    enum class ECommand {
        Load, // "Charger un  réseau": the weights file could not be read
        Save, // "Sauvegarder le réseau": the weights file could not be written
    };
    ECommand command = ECommand::Load;
    std::string path; // absolute, as the user can find the file
    CWeightsFileFailure reason;
};

} // namespace tarlo
