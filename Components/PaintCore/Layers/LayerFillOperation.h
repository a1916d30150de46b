#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;

/// A tolerance flood fill over a source image: fill finds the region that
/// the seed reaches and keeps it as a coverage mask; applyFill then writes a
/// colour through that mask into a target, or applyTo the mask itself into
/// an image; getBounds answers the box of the pixels the fill changed. The paint manager provides the operation (the
/// stack makes one through PaintCoreContext::makeFloodFillOperation) and the
/// stack owns it: it keeps the last one while proxy mode is on.
/// Threads: the UI thread.
class LayerFillOperation {
public:
    virtual ~LayerFillOperation();

    /// Builds the fill mask from the seed (in the source's coordinates)
    /// within the tolerance (0..1).
    virtual void fill(int32_t x, int32_t y, float tolerance, ilImage* source) = 0;
    /// Blends the colour (premultiplied) into the target through the mask.
    virtual void applyFill(const ktColor& color, ilImage* target) = 0;
    /// Writes the mask over the filled box into the image at the same
    /// place (a one-channel image: the selection a magic wand makes).
    virtual void applyTo(ilImage* image) = 0;
    /// The box of the pixels the fill changed, in the source's coordinates.
    virtual ImageBox getBounds() const = 0;
};

/// The fill colour as the layers hold colours: a colour whose red, green or
/// blue exceeds its alpha by more than 0.002 is multiplied by its alpha
/// (alpha itself unchanged) and clamped to 0..1; any other colour is taken
/// as premultiplied already and returned as it is.
ktColor premultipliedFillColor(const ktColor& color);
