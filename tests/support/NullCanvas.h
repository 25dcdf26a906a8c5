// A learning-curve canvas that draws nothing: a training run on it trains fully (width 0).
#pragma once

#include "training/CurveCanvas.h"

namespace tarlo::test {

class CNullCanvas final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {}; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

} // namespace tarlo::test
