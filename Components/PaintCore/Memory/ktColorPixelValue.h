#pragma once

#include "Components/PaintCore/Memory/PixelValue.h"

#include <cstdint>

class ktColor;

/// The colour as a 4-channel unsigned-byte pixel value: red, green, blue,
/// alpha, each trunc(c x 255 + 0.5) as ktColor::toRGBA32 packs them.
/// Answers out.
PixelValue* toPixelValue(const ktColor& color, PixelValue* out);

/// The process-wide display byte order: set at start-up when the program
/// keeps its pixels as blue, green, red, alpha (the order of the screen's
/// DIBs), so that colours packed for display swap red and blue.
void setDisplayByteOrder(bool blueFirst);
bool displayByteOrder();
/// The colour packed as a pixel word for display: with the display byte
/// order, blue in bits 0-7, green 8-15, red 16-23 (each trunc(c x 255 +
/// 0.5)), alpha 24-31; otherwise as ktColor::toRGBA32.
uint32_t packColorForDisplay(const ktColor& color);
