#pragma once

#include "Components/PaintCore/Memory/PixelValue.h"

class ktColor;

/// The colour as a 4-channel unsigned-byte pixel value: red, green, blue,
/// alpha, each trunc(c x 255 + 0.5) as ktColor::toRGBA32 packs them.
/// Answers out.
PixelValue* toPixelValue(const ktColor& color, PixelValue* out);
