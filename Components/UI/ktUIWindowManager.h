#pragma once

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktTreeMap.h"

namespace ktUI {

class Window;

/// The process-wide record of realized windows: all of them in
/// registration order, and the windows of each owner in registration order
/// (panes are grouped under the main window). It holds no references;
/// windows register when they are realized and leave in their destructors.
///
/// Made on first use and destroyed at static destruction; a window dying
/// after that finds no manager (existing() answers null) and skips it.
/// Threads: UI thread only.
class WindowManager {
public:
    virtual ~WindowManager();

    static WindowManager& instance();
    /// The manager when it exists and is not yet destroyed, else null.
    static WindowManager* existing();

    /// Nothing when the window is registered already; otherwise appends it
    /// to its owner's group (when it has an owner) and to the list of all.
    void registerWindow(Window* window);
    /// Removes every entry of the window from its owner's group (an emptied
    /// group stays) and from the list of all; harmless for a window never
    /// registered.
    void unregisterWindow(Window* window);
    bool isRegistered(Window* window);
    /// Replaces the list's contents with the owner's windows in order and
    /// answers how many that is; 0, leaving the list as it is, for an owner
    /// that never had a window registered.
    int windowsOf(Window* owner, ktDynArrayOf<Window*>& list);
    /// All registered windows.
    int count() const { return windows_.size(); }
    /// Appends every registered window to the list.
    void allWindows(ktDynArrayOf<Window*>& list);

private:
    WindowManager() = default;

    ktDListOf<Window*> windows_;
    ktTreeMapOf<Window*, ktDListOf<Window*>> groups_;
};

} // namespace ktUI
