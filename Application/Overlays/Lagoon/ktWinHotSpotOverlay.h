#pragma once

#include "Application/Overlays/Lagoon/ktHotSpotOverlay.h"

/// A hot spot's circle drawn as a one-pixel opaque red outline in a square
/// of 2 x radius + 2 pixels, touching pixels 0 and 2 x radius of each axis.
/// UI thread only.
class ktWinHotSpotOverlay : public ktHotSpotOverlay {
public:
    ktWinHotSpotOverlay(int32_t x, int32_t y, int32_t radius);
    static ktWinHotSpotOverlay* create(int32_t x, int32_t y, int32_t radius);

    /// The same outline whatever the state.
    ilImageRef image() override;
};
