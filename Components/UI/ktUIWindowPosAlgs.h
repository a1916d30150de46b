#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIWindowPosAlg.h"

namespace ktUI {

/// The position algorithms of one window, asked in the order they were
/// appended (null entries are skipped), and the leader: the window that is
/// carrying this one along at the moment, if any.
class WindowPosAlgs {
public:
    WindowPosAlgs();
    /// Releases every algorithm.
    virtual ~WindowPosAlgs();
    WindowPosAlgs(const WindowPosAlgs&) = delete;
    WindowPosAlgs& operator=(const WindowPosAlgs&) = delete;

    /// Each algorithm in turn may change the displacement for the ones after
    /// it; the first that refuses ends the walk with false. An empty list
    /// agrees.
    virtual bool adjustMove(Window* window, double& dx, double& dy);
    /// The first algorithm that handles the move ends the walk with true.
    virtual bool windowMoved(Window* window);

    /// Appends the algorithm with a reference (null allowed).
    void append(IWindowPosAlg* algorithm);
    int count() const { return algorithms_.size(); }
    IWindowPosAlg* at(int index) const { return algorithms_[index].get(); }
    /// Releases every algorithm.
    void clear() { algorithms_.clear(); }

    Window* leader() const { return leader_; }
    void setLeader(Window* leader) { leader_ = leader; }

private:
    ktDynArrayOf<kt::RefPtr<IWindowPosAlg>> algorithms_;
    Window* leader_ = nullptr;
};

} // namespace ktUI
