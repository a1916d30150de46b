#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class ilDKMemoryImg;

/// A byte copy of a 4-channel memory image (null for none).
ilImageRef guideImageCopy(ilImage* source);

/// Lays `src` under what `dst` already holds, with its lower-left corner
/// at (x, y) (y up): every destination byte gains the source's times what
/// the destination leaves uncovered (premultiplied colour; the blend
/// factors one-minus-destination-alpha and one). Pixels outside `dst` are
/// skipped.
void compositeGuideImageUnder(ilDKMemoryImg* dst, ilDKMemoryImg* src, int32_t x, int32_t y);
