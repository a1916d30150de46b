#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

class Layer;
class ilImage;

/// How a warp reaches the layer it reshapes: the current layer of the
/// current stack, its box in stack coordinates, and the two ways a warped
/// picture goes into it. UI thread.

/// The current layer of the current stack; null without a stack.
Layer* warpCurrentLayer();
/// The layer's data box moved by its whole-pixel offset.
ImageBox layerStackBounds(Layer* layer);
/// The current layer's box in stack coordinates, with its offset folded
/// into its pixels first (a warp works on pixels where they show); false
/// without a current layer.
bool warpCurrentLayerBounds(ImageBox& out);
/// Empties clearBox of the current layer's colour image and copies box of
/// image into it at the same place; both boxes are redrawn. Answers the
/// colour image, or null (nothing written) without an image, a layer, a
/// paged colour image or any layer content.
ilImage* writeToCurrentLayer(ilImage* image, const ImageBox& box, const ImageBox& clearBox);
/// Gives the current layer a new paged colour image of image's pixel type
/// holding box of image (clearBox empty), keeping the layer's offset; both
/// boxes are redrawn and the layer is marked changed. The old colour image
/// object is left as it is. False without a current stack or layer.
bool replaceCurrentLayerImage(ilImage* image, const ImageBox& box, const ImageBox& clearBox);
