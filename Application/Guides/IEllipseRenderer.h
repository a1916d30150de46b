#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

/// Paints the ellipse guide's picture.
/// Ownership: the ellipse tool keeps it and shows the images it answers.
/// Threads: UI thread.
class IEllipseRenderer {
public:
    virtual ~IEllipseRenderer() = default;
    /// A new picture, or null with nothing to paint.
    virtual ilImageRef render() = 0;
    /// The line-only copy of the last full render.
    virtual ilImageRef currentImage() const = 0;
    /// 0 full (outline over the ellipse graphic), any other value the
    /// outline only.
    virtual void setMode(int mode) = 0;
};
