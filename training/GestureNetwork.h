// CGestureNetwork: the system's perceptron together with what it learns from: the synthetic
// example generator (noisy template angles), the training run with its learning curve, and the
// error measure on the clean templates. The network itself stays in net/.
#pragma once

#include "net/Perceptron.h"
#include "training/CurveCanvas.h"

#include <cstdint>
#include <string>

namespace tarlo {

class CGestureNetwork : public CPerceptron {
public:
    // The system's network: 32 inputs, 32 hidden units, 29 outputs.
    CGestureNetwork();

    // A noisy example of a random gesture class: draws the class, then per angle a decision and,
    // for about half of them, an offset, from the process random source, in that order.
    bool GetExample(int reserved, std::uint16_t iteration, CFloatArray& input, CFloatArray& target) override;

    // The training run: random weights in [-0.25, 0.25], Sigmoid, then N iterations of
    // example, TemplateError, curve column now and then, TrainStep, canvas.Progress(i + 1, N).
    // N above 65535 is refused (false, reason in *error) before anything changes; a canvas of
    // width <= 0 trains fully and draws nothing. An example provider answering false ends the
    // run early (still true).
    bool Train(ICurveCanvas& canvas, std::uint32_t iterations, double learningRate, double momentum,
               std::string* error = nullptr);

    // Root-mean-square error over the 29 x 29 outputs on the unperturbed templates.
    // The 32-32-29 network with unit gain and bias input runs the 29 passes side by side on
    // cached template features; any other network takes TemplateErrorOneByOne. Same bits.
    float TemplateError() const;
    // The same measure by 29 separate Forward passes, for any network of at most 32 inputs and
    // 29 outputs.
    float TemplateErrorOneByOne() const;
};

// The noise rule: with i and N as 16-bit values, theta unchanged for a decision draw with
// remainder mod 100 <= 50, else shifted uniformly in [-A, A], A = 45 e^(-2i/N) degrees, folded to [0, 360].
double PerturbAngle(std::uint16_t iteration, std::uint16_t iterationCount, double theta);

} // namespace tarlo
