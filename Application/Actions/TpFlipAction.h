#pragma once

#include "Application/Actions/ktAction.h"

/// Flips the whole image, or only the current layer, vertically or
/// horizontally; one undo step ("FlipCommand"). Registered as
/// "FlipCanvas"; parameters "flipVertical" (bool, true) and "flipLayerOnly"
/// (bool, false). True.
/// Threads: UI thread.
class TpFlipAction : public ktAction {
public:
    TpFlipAction();
    TpFlipAction(bool flipVertical, bool flipLayerOnly);
    ~TpFlipAction() override;

    bool perform() override;
    const char* getName() const override { return "FlipCanvas"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool flipVertical = true;
    bool flipLayerOnly = false;
};
