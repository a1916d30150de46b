#pragma once

#include "Application/Overlays/Pads/TpViewListeners.h"

/// Joins the colour pad to the application's current colour: colour changes
/// made elsewhere reach the pad (`setColor` with their source), a colour
/// chosen on the pad becomes a colour change with the controller as its
/// source, which the controller then does not answer, and the palette's
/// picker button hands the pen to the eye dropper.
/// Ownership: one per process (`getColorPadController`). Threads: UI thread.
class TpColorPadController : public OnClickListener, public IColorPadListener {
public:
    virtual ~TpColorPadController() = default;
    /// Nothing when the change came from the controller itself.
    void setColor(const ktColor& color, const void* source);
    void setColorFromAnywhere(const ktColor& color);
    void onClick(TpView* view) override;
    void onPadColorChanged(const ktColor& color) override;
};

TpColorPadController* getColorPadController();
