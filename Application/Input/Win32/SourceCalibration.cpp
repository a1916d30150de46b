/*
 * Folds the ratios of each accepted sample into a running mean for both axes, so earlier samples
 * need not be kept.
 */
#include "Application/Input/Win32/SourceCalibration.h"

bool SourceCalibration::addSample(int32_t pixelX, int32_t pixelY, int32_t himetricX,
                                  int32_t himetricY, int32_t originX, int32_t originY) {
    if (samples >= kSamples)
        return false;
    const int64_t dx = int64_t(pixelX) - originX;
    const int64_t dy = int64_t(pixelY) - originY;
    if (dx == 0 || dy == 0)
        return false;
    const float sx = static_cast<float>(himetricX) / static_cast<float>(dx);
    const float sy = static_cast<float>(himetricY) / static_cast<float>(dy);
    const float n = static_cast<float>(samples);
    // With one sample counted, a mean of 26 and a new ratio of 28 give (26 * 1 + 28) / 2 = 27.
    himetricPerPixelX = (himetricPerPixelX * n + sx) / (n + 1.0f);
    himetricPerPixelY = (himetricPerPixelY * n + sy) / (n + 1.0f);
    ++samples;
    return true;
}
