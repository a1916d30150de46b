#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktTreeMap.h"
#include "Components/UI/ktUIDockAttribute.h"

namespace ktUI {

/// A set of docking relations of one window, one per other window, ordered
/// by window identity. Every window owns two: the windows it is docked to
/// (an attribute's target is the target) and the windows docked to it (an
/// attribute's target is the docked window, with the offset that carries
/// it along). Each relation added or changed is announced with true, each
/// one removed with false.
/// Threads: UI thread only.
class WindowDockTargets : public kt::ReferenceCount {
public:
    WindowDockTargets();
    ~WindowDockTargets() override;

    ktRTB::SignalOf<DockAttribute*, bool> changed;

    /// The relation to the window with the mode and sides: an existing one
    /// with the same mode and sides is answered as it is, silently;
    /// otherwise it is made or changed and announced.
    DockAttribute* set(Window* window, int mode, int sides);
    /// Announces the end of the relation, then forgets it.
    void remove(Window* window);
    /// set for each position of the three lists in order, then remove for
    /// every window not in the list.
    void setAll(const ktDynArrayOf<Window*>& windows, const ktDynArrayOf<int>& modes,
                const ktDynArrayOf<int>& sides);
    DockAttribute* find(Window* window) const;
    /// The windows and their relations in order; answers their number.
    int list(ktDynArrayOf<Window*>& windows, ktDynArrayOf<DockAttribute*>& attributes) const;
    int count() const { return entries_.size(); }

    DockAttribute* dockToMainWindow(int mode, int sides);
    void undockFromMainWindow();
    DockAttribute* dockToScreen(int mode, int sides);
    void undockFromScreen();

private:
    ktTreeMapOf<Window*, kt::RefPtr<DockAttribute>> entries_;
};

} // namespace ktUI
