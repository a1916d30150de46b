#pragma once

#include "Components/UI/ktUIWindow.h"

namespace ktUI {

/// A floating panel (every pane is one): its native side is asked of the
/// global factory when it is opened. A factory without panel support makes
/// open do nothing: the panel stays unrealized and unregistered.
///
/// A panel may run modally: runModal shows it and hands control to the
/// implementation's nested loop until endModal gives a result; the panel
/// is hidden afterwards and the result returned.
class PanelWindow : public Window {
public:
    PanelWindow();
    ~PanelWindow() override;

    bool isPanel() const override;
    /// The factory's panel implementation, attached, then realize; nothing
    /// when the factory makes none.
    void open() override;
    /// With an implementation: shown, not minimized, and the implementation's
    /// modal run; then, in any case, hide. Answers the run's result (0
    /// without an implementation).
    virtual int runModal();
    /// Ends the modal run with the result.
    virtual void endModal(int result);

    /// A layered panel has per-pixel alpha; the binding reads this when it
    /// builds the native panel, so set it before open.
    bool isLayered() const { return layered_; }
    void setLayered(bool layered) { layered_ = layered; }

private:
    bool layered_ = false;
};

} // namespace ktUI
