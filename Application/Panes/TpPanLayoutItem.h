#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {
class MouseEvent;
}

/// A pane item that reports presses through a signal and can be disabled
/// (no longer interactive, its look in the disabled state). It takes every
/// mouse event a pane forwards to it.
/// Threads: UI thread only.
class TpPanLayoutItem : public ktUI::WindowLayoutItem {
public:
    explicit TpPanLayoutItem(const ktString::CString& name);
    ~TpPanLayoutItem() override;

    /// Emitted for every mouse event that reaches the item while a button
    /// is held: the press and each drag step, not the final release.
    ktRTB::SignalOf<TpPanLayoutItem*, ktUI::MouseEvent&> pressed;

    bool onMouse(ktUI::MouseEvent& event) override;

    void setDisabled(bool disabled);
    /// The item's look is in the disabled state (false without a look).
    bool isDisabled() const;
};

/// A pane item showing four named state pictures.
class TpPanImageItem : public TpPanLayoutItem {
public:
    explicit TpPanImageItem(const ktString::CString& name);
    ~TpPanImageItem() override;

    /// Gives the item a picture look named after it when it has none, resets
    /// it and sets the four names (normal, over, pressed, disabled).
    void setStateImageNames(const ktString::IString& normal, const ktString::IString& over,
                            const ktString::IString& down, const ktString::IString& disabled);
};
