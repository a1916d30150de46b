#pragma once

#include "Components/PaintCore/Manager/PntUndoLS.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// The record of any change to the pixels of one layer (strokes, fills,
/// clears, flips, colour adjustments, selection edits). Building it gives
/// the layer new copy-on-write snapshots of its colour and stencil images,
/// which read through to the images the layer held (their seeds) until a
/// page is written; the change then goes into the snapshots while the seeds
/// keep the state before it. Undo puts the seeds back into the layer, redo
/// the snapshots. The layer's offset goes back and forth with them, as
/// whole numbers truncated toward zero.
///
/// When the database drops the oldest stroke record of a layer, its
/// snapshot's own pages are folded into its seed, which becomes the seed of
/// the layer's next snapshot: the chain of images stays one shorter than
/// the live records.
class PntUndoStroke : public PntUndoLayer {
public:
    /// The images must be smart images (either may be null).
    PntUndoStroke(PaintManager* manager, int32_t stackHandle, int32_t position, LayerStack* stack,
                  Layer* layer, ilImage* colorImage, ilImage* stencilImage, const char* name);
    ~PntUndoStroke() override;

    bool undo(bool* changed) override;
    bool redo(bool* changed) override;
    int32_t byteSize() override { return kByteSize + payloadSize(); }
    void release(PntUndoDatabase* database) override;

    /// Puts the images into the layer (and the paint chain when the layer
    /// is current) and places the layer at the offset; false, changing
    /// nothing, when the record's slot holds another stack now.
    bool install(ilImage* colorImage, ilImage* stencilImage, float x, float y, bool first);

    ilImage* colorSnapshot() const { return colorSnapshot_.get(); }
    ilImage* stencilSnapshot() const { return stencilSnapshot_.get(); }
    bool isUndone() const { return undone_; }

    static constexpr int32_t kByteSize = 200;

private:
    void afterExchange(bool installed, bool* changed);

    ilImageRef colorSnapshot_;
    ilImageRef stencilSnapshot_;
    float x0_ = 0, y0_ = 0;
    float x1_ = 0, y1_ = 0;
    bool undone_ = false;
};
