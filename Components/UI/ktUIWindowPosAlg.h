#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUI {

class Window;

/// A position algorithm of a window: asked while the window is dragged
/// (adjustMove may change or refuse the proposed displacement) and told
/// after every change of its geometry (windowMoved). Docking and the
/// limiting algorithms are position algorithms.
class IWindowPosAlg : public kt::ReferenceCount {
public:
    ~IWindowPosAlg() override;

    /// May change the displacement (pixels, y up); false refuses the move.
    virtual bool adjustMove(Window* window, double& dx, double& dy) = 0;
    /// True when the algorithm handled the move; false here.
    virtual bool windowMoved(Window* window);
};

} // namespace ktUI
