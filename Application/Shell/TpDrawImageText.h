#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ilDKMemoryImg;
class ilImage;
class LayerTextObj;
class TpDrawImage;
class TpWin32DrawImage;

/// Text layers and labels drawn into draw images, and the placement
/// arithmetic of transformed images. UI thread only.

/// Splits a text object at its line breaks: one new text object per line
/// (a break ends a line and is dropped; a piece that held only a break
/// becomes an empty run; what follows the last break is the last line),
/// each at scale 1 without rotation or offset and holding one reference.
/// `lineCount` is 1 plus the number of breaks. Release with
/// `deleteTextLines`.
LayerTextObj** splitTextLines(const LayerTextObj* textObject, int32_t& lineCount);
void deleteTextLines(LayerTextObj** lines, int32_t count);

/// Lays the text object out line by line and run by run at its scale (at
/// least 1; a text wider or taller than 4096 pixels is scaled down when it
/// was scaled up, else cut), draws it, and crops it to its pixels: the
/// cropped size, and when asked the cropped image (count 0) and the scale
/// it was drawn at. False when nothing could be drawn.
bool renderTextObject(const LayerTextObj* textObject, int32_t& width, int32_t& height,
                      TpWin32DrawImage** image, float* scale);

/// Draws the text object of the layer (a handle, -2 the current layer) as
/// the layer's pixels: rendered at the object's scale, then resampled to
/// any scale the rendering could not take and turned by its rotation. A
/// layer without a text object gets a blank canvas-sized image. A text
/// that draws nothing, or that would turn out wider or taller than 4096
/// pixels, leaves the layer as it was.
void rasterizeTextLayer(int32_t layerHandle);

/// Moves the text layer at the 1-based position of the current stack (-2
/// the current layer) so that its picture starts at the lower-left corner
/// of the text block (the text's drawn size at scale 1) scaled and turned
/// about its centre, the centre being the text's position. Whatever the
/// turn or scale, the text's position thus stays the middle of the layer.
/// A layer without a text object stays where it is. A text whose block
/// was never measured (pixel offset 0) is measured first.
void placeTextLayer(int32_t position);

/// A label: the text right-aligned in a framed box (frame and text
/// (92, 103, 109), fill (222, 230, 235), Arial at `size` points) on a
/// transparent image, made to fit the text when no image is given.
ilImage* renderLabel(TpDrawImage* image, const ktString::IString& text, float size,
                     int32_t alignment);
/// `renderLabel` at 18 points times the scale, right-aligned.
ilImage* renderLabelImage(TpDrawImage* image, const ktString::IString& text, float scale);

/// A new image (count 0) holding the image scaled by (sx, sy) and turned
/// by the angle (radians) about the pivot, with the origin its bounds take;
/// null when the result would be wider or taller than 4096 pixels. The
/// source's placement is reset afterwards.
ilDKMemoryImg* transformImage(ilDKMemoryImg* image, float sx, float sy, float radians, float pivotX,
                              float pivotY, float& originX, float& originY);

/// The bounds of the rectangle (position, size) scaled and turned (radians)
/// about the pivot: its lower-left corner and size.
void transformedBounds(const float position[2], const float size[2], const float scale[2],
                       float radians, const float pivot[2], float origin[2], float outSize[2]);
