#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

/// Paints a curve guide's picture.
/// Ownership: the guide keeps it and shows the images it answers.
/// Threads: UI thread.
class ICurveRenderer {
public:
    virtual ~ICurveRenderer() = default;
    /// The picture of the curve, or null when there is none to paint.
    virtual ilImageRef render() = 0;
    /// The outline-only copy of the last full picture (null before one).
    virtual ilImageRef outlineImage() const = 0;
    /// Fast pictures (while a handle is dragged): a coarser outline and no
    /// template picture.
    virtual void setFastMode(bool fast) = 0;
    /// Loads the current shape's template picture again.
    virtual void loadTexture() = 0;
};
