// The training run: fresh random weights in [-0.25, 0.25], the logistic activation, then N
// iterations of example, template error, now and then one learning-curve column, and one
// back-propagation step. The curve's columns are k = N / width + 1 iterations apart, so at most
// `width` columns fit the drawing area; each column is 10 times the errors summed since the last.
#include "training/GestureNetwork.h"

#include <cmath>

namespace tarlo {

namespace {

// Iterations between two curve columns, or 0 when the drawing area has no width (no curve).
std::uint32_t ColumnSpacing(std::uint32_t iterations, const CRect& box)
{
    const int width = box.right - box.left;
    if (width <= 0)
        return 0;
    return iterations / static_cast<std::uint32_t>(width) + 1;
}

// One column: a vertical line up from the baseline, 10 * errorSum device units (truncated) high.
void DrawColumn(ICurveCanvas& canvas, int column, int baseline, float errorSum)
{
    const int height = static_cast<int>(std::trunc(10.0 * static_cast<double>(errorSum)));
    canvas.MoveTo(column, baseline);
    canvas.LineTo(column, baseline - height);
}

} // namespace

bool CGestureNetwork::Train(ICurveCanvas& canvas, std::uint32_t iterations, double learningRate, double momentum,
                            std::string* error)
{
    if (iterations > kMaxTrainingIterations) {
        if (error != nullptr)
            *error = "cannot train for " + std::to_string(iterations) + " iterations: at most " +
                     std::to_string(kMaxTrainingIterations);
        return false;
    }
    if (const int untrainable = UntrainableGesture(); untrainable >= 0) {
        if (error != nullptr)
            *error = "cannot train: the new gesture '" + GestureName(static_cast<std::size_t>(untrainable)) +
                     "' has no example";
        return false;
    }

    const CRect box = canvas.GetClipBox();
    const int baseline = box.bottom - box.top;

    // Keeps the last changes of an earlier run as the momentum of this one's first step.
    m_perceptron.PrepareTraining();

    m_perceptron.Randomize(-0.25f, 0.25f);
    m_perceptron.UseSigmoid();

    CFloatArray input(InputCount());
    CFloatArray target(OutputCount());
    m_perceptron.SetIterationCount(iterations);
    const std::uint32_t spacing = ColumnSpacing(iterations, box);
    // The default set's curve sums the error of every iteration, as it always has. Another set
    // (up to 256 outputs, each error a pass per output) measures it at each column's iteration
    // and counts it for the iterations of the column, which costs a run almost nothing.
    const bool everyIteration = GestureSet().IsDefault();
    // The errors after the last column's iteration would be summed into no column: only what is
    // drawn is measured (nothing at all without a drawing area).
    const std::uint32_t measured = spacing == 0 || iterations == 0 ? 0 : (iterations - 1) / spacing * spacing + 1;
    float errorSum = 0.0f;
    int column = 0;
    for (std::uint32_t i = 0; i < iterations; ++i) {
        const auto iteration = static_cast<std::uint16_t>(i);
        if (!GetExample(iteration, input, target))
            return true; // the provider ends the run; the weights keep what they reached
        const bool columnDue = spacing != 0 && i % spacing == 0;
        if (everyIteration && i < measured)
            errorSum = static_cast<float>(static_cast<double>(errorSum) + static_cast<double>(TemplateError()));
        else if (columnDue)
            errorSum = static_cast<float>(TemplateError() * static_cast<double>(i == 0 ? 1 : spacing));
        if (columnDue) {
            DrawColumn(canvas, column, baseline, errorSum);
            errorSum = 0.0f;
            ++column;
        }
        m_perceptron.TrainStep(input, target, learningRate, momentum);
        canvas.Progress(i + 1, iterations);
    }
    return true;
}

} // namespace tarlo
