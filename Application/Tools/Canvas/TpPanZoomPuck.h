#pragma once

#include "Application/Tools/Canvas/TpPuck.h"

/// The puck of the pan/zoom tool: a drag started on the inner disc zooms,
/// on the ring pans, and (with turning on) on the lower cap of the inner
/// disc, more than 17 pixels below the centre, turns the view.
///
/// Regions: -1 close, 1 zoom, 2 pan, 3 turn.
/// Ownership: owned by the pan/zoom tool.
/// Threads: UI thread.
class TpPanZoomPuck : public TpPuck {
public:
    explicit TpPanZoomPuck(bool rotate);
    ~TpPanZoomPuck() override;

    void setAppearance(int32_t region) override;
    void hitTest() override;
    /// The pan/zoom tool's state (tool 5).
    bool isSuppressed() const override;
    void releaseImages() override;

    /// Switches the turning cap on or off; the other picture set is loaded
    /// at the next appearance.
    void setRotateEnabled(bool on);
    bool rotateEnabled() const { return rotateEnabled_; }
    /// Loads the picture set when it is not loaded.
    void loadImages();
    int32_t imageCount() const { return imageCount_; }

private:
    ilImageRef outline_;
    ilImageRef zoom_;
    ilImageRef pan_;
    ilImageRef close_;
    ilImageRef rotate_;
    int32_t imageCount_ = 0;
    bool rotateEnabled_ = false;
};
