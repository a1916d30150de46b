#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

/// Paints one straight guide line across the canvas window.
/// Ownership: its owner keeps it and shows the images it answers.
/// Threads: UI thread.
class IRulerRenderer {
public:
    virtual ~IRulerRenderer() = default;
    /// The painted image (a new reference), or null with nothing to paint.
    virtual ilImageRef render() = 0;
    virtual ilImageRef currentImage() const = 0;
    virtual void setMode(int mode) = 0;
    /// A point of the line (view pixels, y down) and its slope
    /// (3.4028235e38 for a vertical line).
    virtual void setLine(float x, float y, float slope) = 0;
};
