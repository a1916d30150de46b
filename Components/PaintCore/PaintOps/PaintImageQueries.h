#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;
class ilSmartImage;

/// What the paint operations ask of any image beyond its attributes: whether
/// it is a paged smart image, the box of its valid data and the box a smart
/// image is held to. Threads: the painting thread.

/// Image kind code of the copy-on-write paged image.
inline constexpr int kSmartImageKind = 100;

/// True for a paged smart image (its kind code), false for null.
bool isSmartImage(ilImage* image);

/// The image as the copy-on-write smart image of the paged store, or null
/// (also for other images that answer the smart kind code).
ilSmartImage* smartImageOf(ilImage* image);

/// The box of valid data: a smart image answers its data bounds, any other
/// image (0, 0, 0, x size, y size, 1). The image is validated first.
ImageBox imageDataBounds(ilImage* image);

/// True, with the box, while a smart image's hold flag pins its data bounds;
/// false for every other image.
bool imageHeldBounds(ilImage* image, ImageBox& held);
