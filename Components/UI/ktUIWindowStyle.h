#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUI {

/// How a window's frame looks: the radii of its four corners (panes round
/// some of them), its opacity (0..1; the binding sends opacity x 255 + 0.5
/// to a layered window) and whether the native side drags it.
class WindowStyle : public kt::ReferenceCount {
public:
    int topLeftRadius = 0;
    int bottomLeftRadius = 0;
    int topRightRadius = 0;
    int bottomRightRadius = 0;
    float opacity = 1.0f;
    bool nativeDrag = false;
};

} // namespace ktUI
