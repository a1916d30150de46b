#pragma once

#include "Components/PaintCore/Layers/LayerStack.h"

// Helpers shared by the paint manager's source files.
namespace managerpriv {

/// Ends the stack's proxy mode when it is in one.
inline void endStackProxy(LayerStack* stack) {
    if (stack)
        stack->endRunningProxy();
}

} // namespace managerpriv
