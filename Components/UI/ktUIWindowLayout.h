#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {

/// A layout item holding an ordered list of children (one reference each),
/// placed in a row (orientation 0, left to right) or a column (any other
/// orientation, 1 by convention: bottom to top).
///
/// Layout runs only when its owner calls update (or measure, arrange):
/// measuring sums each visible, sized child's extent plus its margins along
/// the row or column and takes the largest across it, and stores the result
/// as the layout's own size; arranging walks a cursor along the row or
/// column, placing each child that has no position at the cursor plus its
/// leading margin. There is no stretching and no alignment. Because
/// measuring stores sizes and arranging stores positions, a second update
/// keeps them; an owner that wants them computed afresh unsets them.
///
/// A new layout is not interactive, so hit tests pass through it to its
/// children. Only a root layout adds its own margins to its measured size
/// and starts its cursor at them.
/// Threads: UI thread only.
class WindowLayout : public WindowLayoutItem {
public:
    enum Orientation : int { Horizontal = 0, Vertical = 1 };

    WindowLayout(const ktString::CString& name, int orientation);
    /// Releases every child first.
    ~WindowLayout() override;

    bool isLayout() const override;
    /// Skips the whole subtree for a hit outside the layout; enters the
    /// layout itself, then its children in order (hit points translated into
    /// the layout's coordinates), until the walk's continue flag clears.
    void enter(ILayoutItemVisitContext& context) override;
    virtual bool isRoot() const;
    /// Whether the context's point (rounded) lies outside the layout's
    /// rectangle; the root's rectangle is taken at (0, 0).
    virtual bool isOutside(WindowHitContext& context);

    /// Adds at the end (or the front), keeping a reference; returns it.
    WindowLayoutItem* append(WindowLayoutItem* child);
    WindowLayoutItem* prepend(WindowLayoutItem* child);
    /// Removes every entry of the child; false when it is not a child.
    bool remove(WindowLayoutItem* child);
    int childCount() const { return children_.size(); }
    WindowLayoutItem* childAt(int index) const { return children_[index].get(); }

    void setOrientation(int orientation) { orientation_ = orientation; }
    int orientation() const { return orientation_; }
    bool isHorizontal() const { return orientation_ == Horizontal; }

    /// measure, then arrange.
    void update();
    /// The natural size, also stored as the layout's size (a Geometry
    /// message); child layouts without a size are measured first.
    ktLinear::Pair2d measure();
    /// Places the children (and, recursively, the child layouts it places).
    void arrange();

private:
    ktDynArrayOf<kt::RefPtr<WindowLayoutItem>> children_;
    int orientation_;
};

} // namespace ktUI
