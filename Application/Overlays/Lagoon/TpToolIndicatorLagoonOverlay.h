#pragma once

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

/// A lagoon button made of an icon (`setImage`) shown alone while resting
/// and centred on a background (`setOverImageCopy`) while rolled over or
/// pressed: the current-tool indicator and the notification button. UI
/// thread only.
class TpToolIndicatorLagoonOverlay : public TpLagoonOverlay {
public:
    TpToolIndicatorLagoonOverlay(int32_t x, int32_t y);

    /// The background's size with the icon centred (the odd pixel of a
    /// width to the right, of a height downward); null while hidden or
    /// without an icon or background.
    ilImageRef image() override;

private:
    ilImageRef composite_;
};
