#pragma once

#include "Components/Base/Utility/ktRefPtr.h"

class ImageBlender;
class ilImage;

/// Drawing of toolkit images: every pixel the toolkit paints goes through
/// the paint core's ImageBlender into image memory. The blend mode is the
/// blender's: 0 replaces the target pixels, 1 composites the (premultiplied)
/// source over them. Coordinates are the image library's pixel coordinates.
///
/// Functions that take a target image make their own blender for the one
/// call; the others draw through the caller's blender and its mode.
/// Threads: UI thread only.
namespace ktUI {

class Color;
class Image;
class Rectangle;

/// Composites the whole source with its origin at (x, y) of the target.
/// Nothing is drawn without a source image; true otherwise.
bool drawImageAt(Image* target, Image* source, int x, int y);
/// Composites the source tiled over the rectangle of the target.
bool drawImage(Image* target, Image* source, const Rectangle& rectangle);
/// Tiles the source over the rectangle of the target, replacing the pixels
/// under it when replace is set, else compositing over them.
bool tileIlImage(::ilImage* target, ::ilImage* source, const Rectangle& rectangle, bool replace);
/// Tiles the source from the rectangle's origin (rounded: + 0.5, truncated)
/// in whole copies, the last column and row clipped (never scaled). False,
/// drawing nothing, for a missing or empty source.
bool tileImage(ImageBlender* blender, const Rectangle& rectangle, ::ilImage* source);
/// Copies the whole source to (x, y) through the blender.
void blendImageAt(ImageBlender* blender, ::ilImage* source, int x, int y);
/// Copies the rectangle of the source (origin and size truncated toward
/// zero) to (x + its x, y + its y).
void drawImageRegion(ImageBlender* blender, ::ilImage* source, int x, int y,
                     const Rectangle& rectangle);
/// Fills the rectangle (each coordinate + 0.5, rounded down) with the
/// colour's packed ARGB pixel.
void fillRect(ImageBlender* blender, Color* color, const Rectangle& rectangle);
/// fillRect into the target, replacing or compositing.
bool fillImageRect(Image* target, Color* color, const Rectangle& rectangle, bool replace);
/// fillImageRect over the whole target.
bool fillImage(Image* target, Color* color, bool replace);
/// A memory image of width x height, 4 interleaved 8-bit channels, over the
/// caller's pixels (used in place, not copied, not freed) or cleared to 0
/// when none are given, wrapped at scale 1.
kt::RefPtr<Image> imageFromPixels(int width, int height, void* pixels);

} // namespace ktUI
