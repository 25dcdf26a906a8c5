// For the desktop benchmarks: the weights file a user's Tarlo would find, made by the menu's
// training run (7000 iterations, learning rate 0.9, momentum 0.5) with no curve drawn.
#pragma once

#include "training/CurveCanvas.h"
#include "training/GestureNetwork.h"

namespace tarlo::bench {

inline bool SaveTrainedWeights(const char* path)
{
    class CNoCanvas : public ICurveCanvas {
    public:
        CRect GetClipBox() const override { return {}; }
        void MoveTo(int, int) override {}
        void LineTo(int, int) override {}
    };
    CGestureNetwork network;
    CNoCanvas canvas;
    return network.Train(canvas, 7000, 0.9, 0.5) && network.Save(path);
}

} // namespace tarlo::bench
