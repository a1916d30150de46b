#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/PaintOps/ProfileSelection.h"

class ImagePaintObj;

/// How the next stroke or shape paints: colour, brush profile, paint sources,
/// radius and opacity ranges and the three paint-mode parameters. The brush
/// tool builds one from the brush parameters, the paint manager keeps the
/// current one and applies it, each shape keeps one for its fill and one for
/// its stroke, and dialogs copy, change and hand it back. It only holds,
/// copies and compares values; it paints nothing.
///
/// A value type; the two paint sources hold one reference each (counted
/// through BrushResourceHooks), which copies add and destruction drops.
/// Threads: one thread at a time.
class PaintParams {
public:
    PaintParams() = default;
    PaintParams(const PaintParams& other);
    PaintParams& operator=(const PaintParams& other);
    ~PaintParams();

    /// Replaces source 1 (nothing when it is the current one), moving the
    /// reference.
    void setSource1(ImagePaintObj* source);
    void setSource2(ImagePaintObj* source);

    /// True when a field that shapes the rendered stamp differs: the source
    /// offsets, useTargetSource, sourceLayer, useLayerSource, the radius
    /// range, then the profile. Float fields compare with IEEE equality, so a
    /// NaN always differs. Colour, sources, opacities and mode parameters do
    /// not count.
    bool shapeDiffers(const PaintParams& other) const;
    /// True unless the four colour components are pairwise equal.
    bool colorDiffers(const PaintParams& other) const;

    ktColor color;
    ProfileSelection profile;
    ImagePaintObj* source1 = nullptr;
    ImagePaintObj* source2 = nullptr;
    float sourceOffsetX = 0;
    float sourceOffsetY = 0;
    int32_t sourceLayer = -1;
    bool useLayerSource = false;
    bool useTargetSource = false;
    float radiusMin = 0;
    float radiusMax = 0;
    float opacityMin = 0;
    float opacityMax = 0;
    float modeParam1 = 0;
    float modeParam2 = 0;
    float modeParam3 = 0;

private:
    void copyValues(const PaintParams& other);
};
