#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// Picture helpers shared by the pads: masks from pictures and swatches
/// filled through masks.
/// Threads: UI thread.
namespace TpPadImages {

/// A one-channel 8-bit mask of the resource: its only channel, or the alpha
/// of a four-channel picture; empty when the resource is missing.
ilImageRef loadMask(const ktString::IString& name);
/// A transparent four-channel 8-bit picture of the image's size (empty for
/// none).
ilImageRef pictureLike(ilImage* image);
/// Fills the target with the colour packed for display, then keeps it only
/// where the mask covers it. Nothing without a target or a mask.
void fillMasked(ilImage* target, ilImage* mask, const ktColor& color);
/// Clears the picture to transparent.
void clear(ilImage* picture);
/// Blends the source over the target at (0, 0), over their common box.
void blendOver(ilImage* target, ilImage* source);
/// Blends the source with its lower-left corner at (x, y), clipped.
void blendOverAt(ilImage* target, ilImage* source, int32_t x, int32_t y);

} // namespace TpPadImages
