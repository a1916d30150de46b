#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ResampleTable.h"

/// The placement that the image-warp operations attach to a smart image:
/// zoom tables, offset, rotation, filters and colour transform, the same
/// fields as the placement of a memory image. Owned by its smart image.
struct SmartImagePlacement {
    /// Scale 1 and filters 1 on both tables, no offset or rotation, the
    /// identity colour transform.
    SmartImagePlacement();
    /// Resets both tables.
    ~SmartImagePlacement();
    SmartImagePlacement(const SmartImagePlacement&) = delete;
    SmartImagePlacement& operator=(const SmartImagePlacement&) = delete;

    ResampleTable resampleX;
    ResampleTable resampleY;
    float offsetX = 0, offsetY = 0;
    float centerX = 0, centerY = 0;
    float angle = 0;
    float cosAngle = 1, sinAngle = 0;
    int32_t minFilter = 1;
    int32_t magFilter = 1;
    uint32_t colorScale = 0xFFFFFFFF;
    uint32_t colorBias = 0;
    bool zoomOnly = true;
};
