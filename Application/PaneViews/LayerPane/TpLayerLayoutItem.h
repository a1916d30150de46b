#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {
class MouseEvent;
class WindowLayoutItemRep;
} // namespace ktUI

/// A small item of a layer row that reports every mouse event it receives
/// through pointerEvent and takes it; toggled serves the two-state kind.
/// Threads: UI thread only.
class TpLayerLayoutItem : public ktUI::WindowLayoutItem {
public:
    explicit TpLayerLayoutItem(const ktString::CString& name);
    ~TpLayerLayoutItem() override;

    ktRTB::SignalOf<bool> toggled;
    ktRTB::SignalOf<ktUI::MouseEvent&> pointerEvent;

    bool onMouse(ktUI::MouseEvent& event) override;
    bool onLeave() override;
};

/// A toggle of a layer row (the eye, the transparency lock): two looks,
/// the on look in state 0 and the off look in state 1. A press flips it
/// and emits toggled (true when it has just come back on).
class TpLayerDoubleStateLayoutItem : public TpLayerLayoutItem {
public:
    explicit TpLayerDoubleStateLayoutItem(const ktString::CString& name);
    ~TpLayerDoubleStateLayoutItem() override;

    /// Keeps the look; an item without a look takes it, normal.
    void setOnRep(ktUI::WindowLayoutItemRep* rep);
    void setOffRep(ktUI::WindowLayoutItemRep* rep);
    /// The off look for a state other than 0, else the on look.
    void setState(int state);
    int state() const { return state_; }
    void toggle() { setState(state_ == 0 ? 1 : 0); }

    bool onMouse(ktUI::MouseEvent& event) override;
    bool onLeave() override;

private:
    kt::RefPtr<ktUI::WindowLayoutItemRep> onRep_;
    kt::RefPtr<ktUI::WindowLayoutItemRep> offRep_;
    int state_ = 0;
};
