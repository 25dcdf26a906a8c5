// From the examples file to the training run: each taught stroke is resampled to 17 points as
// the window resamples a drawn stroke, once, and kept as its 16 segment directions. Qt-free.
#pragma once

#include "training/ExamplesFile.h"
#include "training/GestureNetwork.h"

#include <string>
#include <vector>

namespace tarlo {

// The 16 directions (degrees, [0, 360)) of example's stroke after resampling, with its class.
CExampleAngles ExampleAnglesOf(const CExample& example);

// Reads the examples file at path (ReadExamplesFile: a missing file holds none) and turns every
// example into a taught stroke. False with the reason, and strokes empty, for a bad file.
bool LoadExampleAngles(const char* path, std::vector<CExampleAngles>& strokes, std::string* error = nullptr,
                       CExamplesFailure* failure = nullptr);
// The same for the gestures of set: each stroke's gesture is its index in set (ReadExamplesFile
// with set: a built-in the set leaves out is skipped, any other name outside it refused).
bool LoadExampleAngles(const char* path, const CGestureSet& set, std::vector<CExampleAngles>& strokes,
                       std::string* error = nullptr, CExamplesFailure* failure = nullptr);

} // namespace tarlo
