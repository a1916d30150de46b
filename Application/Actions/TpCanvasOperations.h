#pragma once

#include <cstdint>

struct ImageBox;
namespace ktUndo {
class Group;
}
namespace ktUtil {
class TaskProgress;
}

/// The operations that change the canvas of the current layer stack: its
/// size, its place among the layers, its scale and its orientation. Each
/// builds one named undo group: the application command that changes what
/// the paint core does not record itself (the canvas size, the stack origin
/// and the view transform) and the paint core's records of the layers, which
/// join the group while it is the open undo group. Without an undo manager
/// they change nothing and answer false.
///
/// Boxes are canvas boxes (z 0, depth 1) in stack coordinates.
/// Threads: UI thread.

/// Moves the current stack's view transform so that the canvas shown does
/// not move when the stack origin moves by (dx, dy): tx -= sx dx,
/// ty -= sy dy.
void shiftViewTransform(int32_t dx, int32_t dy);
/// The current stack's origin becomes (origin x - dx, origin y - dy).
void shiftStackOrigin(int32_t dx, int32_t dy);
/// Clears the pixels outside the canvas of every layer of the stack, each
/// layer with a paint-core record; the stack and the layer that were current
/// are current again afterwards.
void clearOutsideCanvas(int32_t stack);
/// Sets the canvas of the stack without an undo step: the view and origin
/// follow the new corner, the display takes the size, the layers are
/// cleared outside and the view refits.
void setCanvasBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stack);
/// Marks the current stack's canvas dirty and redraws it.
void redrawCurrentCanvas();

/// Crops or extends the canvas to the new box (group "CropCommand" unless a
/// group is given). The new box is cut to the old one unless keepNewBox is
/// set; a size beyond the image limits is held to 6400 per side. The layers
/// are cleared outside the new canvas.
bool cropCanvas(const ImageBox& oldBox, const ImageBox& newBox, bool keepNewBox,
                ktUndo::Group* group);
/// Grows the canvas to the new box (group "GrowCanvasCommand"): every layer
/// is first cleared outside the old canvas, the view is shown at 100 %.
bool growCanvas(const ImageBox& oldBox, const ImageBox& newBox);
/// Scales the image to the new box and resolution (group
/// "ScaleCanvasCommand" unless a group is given): every layer is resampled
/// about the canvas centre, the display is held until the end and the
/// view refits once. Equal boxes change only the resolution. False without
/// a view controller.
bool scaleCanvas(const ImageBox& oldBox, float oldResolution, int32_t oldUnit,
                 const ImageBox& newBox, float newResolution, int32_t newUnit,
                 ktUndo::Group* group);
/// Resamples every layer of the stack by (sx, sy) about the canvas centre,
/// each layer recorded first; the progress (may be null) goes to 1.
void scaleLayers(float sx, float sy, int32_t stack, ktUtil::TaskProgress* progress);
/// Flips the current layer, or the whole image (every layer and its place),
/// vertically or horizontally (group "FlipCommand"); the layers are first
/// cleared outside the canvas.
bool flipImage(bool vertical, bool layerOnly);
/// Turns the canvas a quarter to the right (clockwise) or left (group
/// "Rotate"): the layers are cleared outside the canvas and turned, the
/// display takes the turned size.
bool rotateCanvas(bool clockwise);
/// The layer work of `rotateCanvas`.
void rotateLayers(bool clockwise, ktUtil::TaskProgress* progress);

/// The resampling filters a scale by sx uses: minify 2 below 0.5, else 1;
/// magnify 1 below 2, else 2.
struct TpResampleFilters {
    int32_t minify = 1;
    int32_t magnify = 1;
};
TpResampleFilters resampleFiltersForScale(float sx);
