#pragma once

#include <cstdint>

class ilImage;

/// Fills every pixel of the image (its whole width and height, depth 1)
/// with one 32-bit pixel, its bytes taken in memory order (lowest first),
/// through the image's region fill; 0 clears to transparent black. The
/// fill's status; -1 without an image or for one whose pixels are not at
/// most four 8-bit samples.
/// Threads: whoever owns the image.
int32_t fillWholeImage(ilImage* image, uint32_t pixel);
