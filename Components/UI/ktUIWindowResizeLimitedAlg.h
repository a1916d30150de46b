#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUI {

class Window;

/// The resize counterpart of the limiting position algorithm: it allows a
/// resize of a window that is shown and not minimized, and applies no
/// limit. No window of this program installs one.
class WindowResizeLimitedAlg : public kt::ReferenceCount {
public:
    WindowResizeLimitedAlg();
    ~WindowResizeLimitedAlg() override;

    /// False for a minimized or hidden window; true otherwise.
    virtual bool allowResize(Window* window, double width, double height);
};

} // namespace ktUI
