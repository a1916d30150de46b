#pragma once

#include "Application/Overlays/Pads/TpView.h"

#include <vector>

/// An on-canvas view that owns child views and routes the pen to them,
/// topmost (last added) first; the child that takes a pen-down keeps the
/// drags and the pen-up. Moving the group moves its children with it.
/// Ownership: owns its children. Threads: UI thread.
class TpViewGroup : public TpView {
public:
    TpViewGroup(const TpViewPosition& position, int32_t id);
    ~TpViewGroup() override;

    bool onHover(const TpPenEvent& event) override;
    bool onPenDrag(const TpPenEvent& event) override;
    bool onPenDown(const TpPenEvent& event) override;
    bool onPenUp(const TpPenEvent& event) override;
    void releaseImages() override;
    void update() override;
    void setPosition(const TpViewPosition& position) override;
    void onShownChanged(bool shown) override;

    /// Takes ownership.
    void addChild(TpView* child);
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    TpView* childAtIndex(int32_t index) const;
    TpView* findChild(int32_t id) const;
    /// Delete the child; false for a bad index or a view not a child.
    bool removeChildAt(int32_t index);
    bool removeChild(TpView* child);
    /// The topmost child the event hits, or null.
    TpView* childAtPoint(const TpPenEvent& event) const;
    TpView* captured() const { return captured_; }

protected:
    std::vector<TpView*> children_;
    TpView* captured_ = nullptr;
};
