#pragma once

#include "Application/Tools/Canvas/TpPuck.h"

/// The puck of the layer transform tool, also used by the selection tools:
/// inner disc scale (1), middle ring turn (2) with its upper sector, 92
/// degrees wide about the upward direction, scale along one axis (4), outer
/// ring move (3), close button (-1).
///
/// Ownership: owned by its tool.
/// Threads: UI thread.
class TpTransformPuck : public TpPuck {
public:
    TpTransformPuck();
    ~TpTransformPuck() override;

    void setAppearance(int32_t region) override;
    void hitTest() override;
    /// The layer transform tool's state when it is current, else the
    /// selection tool's, else the lasso's; false otherwise.
    bool isSuppressed() const override;
    ilImage* fadeImage() override;
    void releaseImages() override;
    /// Loads the pictures when they are not loaded.
    void loadImages();

private:
    ilImageRef close_;
    ilImageRef move_;
    ilImageRef outline_;
    ilImageRef scale_;
    ilImageRef rotate_;
    ilImageRef scaleOneAxis_;
};
