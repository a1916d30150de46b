#pragma once

#include "Components/UI/ktUIWindowPosAlg.h"

namespace ktUI {

class Rectangle;

/// Keeps a dragged window inside a limiting rectangle, by default the main
/// window's usable rectangle (mainWindowRect): a move that would take the
/// window out stops it on the limit's edge; a window already partly outside
/// is brought back in; a window larger than the limits cannot move. No
/// window of this program installs one; subclasses supply other limits
/// through limits / secondaryLimits and their moves.
/// Threads: UI thread only.
class WindowPosLimitedAlg : public IWindowPosAlg {
public:
    WindowPosLimitedAlg();
    ~WindowPosLimitedAlg() override;

    /// False for a minimized or hidden window; otherwise the move limited by
    /// limits, else by secondaryLimits, else free.
    bool adjustMove(Window* window, double& dx, double& dy) override;
    /// Not a docking algorithm: false.
    virtual bool dockTo(Window* window, Window* target, int mode, int sides);
    /// The main window's usable rectangle.
    virtual bool limits(Rectangle& out);
    /// None here.
    virtual bool secondaryLimits(Rectangle& out);
    /// Limits the displacement of the window rectangle to the limits; false
    /// when the window cannot fit in them. The edges of the limits count as
    /// inside.
    virtual bool limitMove(const Rectangle& limits, const Rectangle& window, double& dx,
                           double& dy);
    /// True, the displacement unchanged.
    virtual bool secondaryLimitMove(const Rectangle& limits, const Rectangle& window, double& dx,
                                    double& dy);
};

} // namespace ktUI
