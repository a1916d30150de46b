#pragma once

#include "Application/Tools/Canvas/TpPuck.h"

/// The puck of the selection tools: inner disc scale (1), outer ring move
/// (3), close button (-1), and the middle ring split into four sectors
/// that resize one side: top 4, right 5, bottom 6, left 7.
///
/// Ownership: owned by its tool.
/// Threads: UI thread.
class TpSelectionPuck : public TpPuck {
public:
    TpSelectionPuck();
    ~TpSelectionPuck() override;

    void setAppearance(int32_t region) override;
    void hitTest() override;
    /// The layer transform tool's state when it is current, else that of
    /// the current selection, lasso or crop tool; false otherwise.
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
    ilImageRef resizeLeft_;
    ilImageRef resizeRight_;
    ilImageRef resizeTop_;
    ilImageRef resizeBottom_;
};
