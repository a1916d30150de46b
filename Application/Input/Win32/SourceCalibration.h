#pragma once

#include <cstdint>

/// The ratio of HIMETRIC units to screen pixels of one pointer source
/// device, learnt from its first 25 samples: a running mean of HIMETRIC
/// location ÷ (pixel location − virtual screen origin) on each axis. The
/// HIMETRIC location keeps the sub-pixel part the pixel location has lost,
/// so a position computed back from it through the ratio carries its
/// fraction.
///
/// A sample whose pixel location lies on the virtual screen's origin (the
/// left or top edge) has nothing to divide by: it is skipped and does not
/// count toward the 25. Until one sample counted there is no ratio, and
/// positions take the pixel location.
/// Threads: UI thread.
struct SourceCalibration {
    static constexpr int32_t kSamples = 25;

    float himetricPerPixelX = 0.0f;
    float himetricPerPixelY = 0.0f;
    int32_t samples = 0;

    /// Takes a sample (pixel and HIMETRIC location, virtual screen origin)
    /// while fewer than 25 counted; true when it changed the ratios.
    bool addSample(int32_t pixelX, int32_t pixelY, int32_t himetricX, int32_t himetricY,
                   int32_t originX, int32_t originY);
    /// Whether a usable ratio exists on both axes.
    bool hasRatio() const { return himetricPerPixelX > 0.0f && himetricPerPixelY > 0.0f; }
};
