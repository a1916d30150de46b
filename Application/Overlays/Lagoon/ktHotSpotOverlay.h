#pragma once

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

/// The outline of a hot spot's circle, shown over the lagoon while the
/// user asks to see where its buttons answer. UI thread only.
class ktHotSpotOverlay : public TpLagoonOverlay {
public:
    ktHotSpotOverlay(int32_t x, int32_t y, int32_t radius)
        : TpLagoonOverlay(x, y), radius_(radius) {}
    int32_t radius() const { return radius_; }

protected:
    int32_t radius_;
};
