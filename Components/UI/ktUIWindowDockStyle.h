#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktTreeMap.h"
#include "Components/UI/ktUIDockAttribute.h"

namespace ktUI {

/// Where a window may dock: an entry (mode and sides) per allowed target,
/// and the magnet distance in pixels within which a dragged edge jumps onto
/// a target's edge (8). Panes fill it once when they are set up.
/// Threads: UI thread only.
class WindowDockStyle : public kt::ReferenceCount {
public:
    WindowDockStyle();
    ~WindowDockStyle() override;

    /// Allows docking to the factory's main window (the tool pane: top and
    /// bottom; the brush pane: left and right).
    void addMainWindowTarget(int mode, int sides);
    /// Allows docking to the factory's screen object.
    void addScreenTarget(int mode, int sides);
    /// Adds or replaces the entry of the target.
    void addTarget(Window* target, int mode, int sides);
    bool hasTargets() const { return !entries_.empty(); }
    bool allows(Window* target) const { return entries_.contains(target); }
    bool allowsMainWindow() const;
    bool allowsScreen() const;

    int snapDistance() const { return snapDistance_; }
    void setSnapDistance(int pixels) { snapDistance_ = pixels; }

    /// The entries, ordered by target identity.
    const ktTreeMapOf<Window*, kt::RefPtr<DockAttribute>>& entries() const { return entries_; }

private:
    ktTreeMapOf<Window*, kt::RefPtr<DockAttribute>> entries_;
    int snapDistance_ = 8;
};

} // namespace ktUI
