#pragma once

#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowPosAlg.h"

namespace ktUI {

/// The usable rectangle of the factory's main window: its frame less the
/// host's caption, menu and borders (the fake main window's insets). False,
/// with the raw frame in `out`, when the frame is lower than 51 pixels (or
/// there is no main window): then nothing docks and nothing is limited.
bool mainWindowRect(Rectangle& out);

/// Docking to the edges and corners of the main window. While a window is
/// dragged, an edge or corner that comes within the magnet distance of the
/// same edge or corner of the main window's usable rectangle jumps onto it,
/// and one already on it stays until the drag carries it more than that
/// distance away. After every move the window records which sides it is
/// docked to (a 1-pixel magnet), with its offset, in the target's docked
/// windows; when the target moves it carries its docked windows along.
///
/// Panes and the main window each install one in their position
/// algorithms. Only the main window is ever a target, so docking to other
/// windows has no zones.
/// Threads: UI thread only.
class WindowPosDockAlg : public IWindowPosAlg {
public:
    WindowPosDockAlg();
    ~WindowPosDockAlg() override;

    /// True, maybe with a snapped displacement; false for a minimized or
    /// hidden window.
    bool adjustMove(Window* window, double& dx, double& dy) override;
    /// Re-docks a window that moved on its own, then carries the windows
    /// docked to it. False for a minimized or hidden window, or while it
    /// is already at work.
    bool windowMoved(Window* window) override;
    /// Moves the window onto the side of the target (the first zone of the
    /// target among the sides, mode 0 only); false when it cannot.
    virtual bool dockTo(Window* window, Window* target, int mode, int sides);
    /// The rectangle of a target: the main window's usable rectangle for
    /// mode 0; false otherwise.
    virtual bool targetRect(Window* target, int mode, int side, Rectangle& out);

private:
    /// The magnet area of one side of a target (plain numbers, so that
    /// arrays move it bytewise).
    struct Zone {
        double x, y, width, height;
        int side;
        int mode;
        Window* target;
        Rectangle rect() const { return Rectangle(x, y, width, height); }
    };
    void buildZones(Window* window, int magnet, ktDynArrayOf<Zone>& zones);
    static bool snap(const Zone& zone, const Rectangle& window, double& dx, double& dy, bool force);

    bool busy_ = false;
};

} // namespace ktUI
