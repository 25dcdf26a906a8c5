// What every program of the system takes from the menu's training run and the weights file's
// name, so that the window, tarlo-cli and the benchmarks cannot drift apart: one training run
// gives the same weights wherever it is started.
#pragma once

#include <cstdint>

namespace tarlo {

// The menu's training run: 7000 iterations, learning rate 0.9, momentum factor 0.5.
inline constexpr std::uint32_t kTrainingIterations = 7000;
inline constexpr double kLearningRate = 0.9;
inline constexpr double kMomentum = 0.5;

// The weights file of the start-up, load and save commands, relative to the working directory;
// also tarlo-cli's default.
inline constexpr const char* kWeightsFileName = "test.dat";

} // namespace tarlo
