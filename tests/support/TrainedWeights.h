// The weights file a user's Tarlo would find: the menu's training run with no curve drawn,
// saved. As the first run of a process it always gives the same weights. Qt-free.
#pragma once

#include "net/Perceptron.h"

#include <string>
#include <vector>

namespace tarlo::test {

// Trains a fresh network with the menu's run and saves it to path. True on success, with the
// weights in *weights when given; false with the reason in *error when given.
bool SaveMenuTrainedWeights(const char* path, std::vector<float>* weights = nullptr, std::string* error = nullptr);

// A network that is not blank (never trained nor loaded, which names nothing) but whose outputs
// are all those of a fresh one, alike, so that its first gesture wins every stroke: the first
// hidden unit's bias is 1, every weight after it 0. SaveUniformWeights writes the default one.
void MakeUniform(CPerceptron& network);
bool SaveUniformWeights(const char* path);

} // namespace tarlo::test
