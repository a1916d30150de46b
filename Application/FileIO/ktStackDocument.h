#pragma once

#include "Application/FileIO/ImageFileInfo.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class LayerStack;
class ilImage;
struct ktDocumentImage;
struct ktLayeredDocument;

/// The conversion between a layer stack and the layered document that the
/// file formats read and write, both ways and attribute for attribute:
/// every layer bottom first (name, opacity, blend mode, visibility, lock,
/// preserve transparency, kind, flag word, colour label, offset, overlay
/// colour and opacity, note, text object and shrink-wrapped pixels), the
/// current layer, the paper colour, the stack's note and the canvas size.
///
/// The canvas is the box the stack's display shows. Files count canvas
/// pixels from its lower left corner, so a stack whose origin has moved
/// still saves its picture at (0, 0); offsets are kept as they are and the
/// pixels move instead. A layer's own stencil (the pixels painting into the
/// stencil leaves) is not kept by any format: a loaded layer gets a fresh,
/// open one.
/// Threads: the thread that drives the stack (for a save, the worker while
/// the UI thread waits).
namespace ktStackDocument {

/// A box of the stack's coordinates whose corner is canvas pixel (0, 0).
struct Canvas {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

/// The stack of a paint-manager handle (-2: the current stack), or null.
LayerStack* resolve(int32_t stackHandle);

/// The canvas the stack's display shows; a stack without a display has the
/// fallback size at (0, 0).
Canvas canvasOf(LayerStack& stack, int32_t fallbackWidth, int32_t fallbackHeight);

/// Fills `document` with everything of the stack that the formats keep,
/// `info`'s texts and resolution (may be null) and the composite of the
/// canvas. A layer whose pixels are not transparent outside their box (an
/// inverted mask) is saved over the whole canvas as well. False with a
/// message when a layer holds pixels no file can keep (not 8-bit, or other
/// than 1 or 4 channels) or memory runs out. The stack changes only in that
/// its layers' images are shrink-wrapped.
/// How `fromStack` gives the composite: as pixels (`composite`), or as
/// rows read from the stack's own sparse picture while a writer walks them
/// (`compositeRows`), so that a save touches no canvas-sized memory.
enum class CompositeForm { Pixels, Rows };

bool fromStack(LayerStack& stack, const Canvas& canvas, const ImageFileInfo* info,
               ktLayeredDocument& document, ktString::CString& error,
               CompositeForm form = CompositeForm::Pixels);

/// The picture of the stack as its canvas shows it, without the paper:
/// its visible layers over transparency, 4 channels, of the canvas's size.
/// Empty when memory runs out.
ktDocumentImage composite(LayerStack& stack, const Canvas& canvas);
/// `composite` made straight into `pixels` (canvas width x height x 4
/// bytes, rows from the bottom). False, with `pixels` untouched, when the
/// stack cannot make its picture.
bool compositeInto(LayerStack& stack, const Canvas& canvas, uint8_t* pixels);

/// A document of one layer holding the image (8-bit samples, 1 or 4
/// channels, row 0 at the bottom), which is also its picture; `info` may be
/// null. False with a message for other images or when memory runs out.
bool fromImage(ilImage* image, const ImageFileInfo* info, ktLayeredDocument& document,
               ktString::CString& error);

/// Replaces the stack's layers by the document's, bottom first, and takes
/// its current layer (the top one when it names none), paper colour and
/// note. Every layer is built before the stack is touched: when one cannot
/// be made (no memory, a layer placed beyond the coordinates a stack can
/// hold) the answer is false with a message and the stack is as it was.
/// The stack's composites are dropped and its paint chain and paint mask
/// made again for the new current layer. Nothing is announced or redrawn;
/// the caller refreshes the views. A layer whose pixels came in pages
/// shares them (copy on write) when the canvas puts them where they are,
/// and copies them to their place otherwise.
bool replaceLayers(LayerStack& stack, const ktLayeredDocument& document, ktString::CString& error);

} // namespace ktStackDocument
