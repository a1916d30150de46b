#pragma once

#include <cstdint>
#include <vector>

#include "Components/PaintCore/Brushes/ILStampImpl.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class ImagePaintObj;
class PaintOps;

/// The separated-source renderer: a stamp is painted as a coverage mask
/// (the stamp image of a private copy of the stamp whose colour is a
/// constant full value, taken from the stamp image cache) through which the
/// paint operations copy a colour source into the target. The colour source
/// is the stamp's one colour spread over a square, its colour image scaled
/// and turned to the stamp's size, or (source mode 2) the part of the paint
/// source image under the stamp, displaced by the source offset. Masks under
/// 128 x 128 are moved by the fraction of the position with an 8-bit
/// bilinear shift. The colour never enters a cached image, so colour changes
/// cost no stamp image rebuilds.
///
/// In the smear paint modes (2 smudge, 3 synthetic paint, 4 colourless
/// blender) the colour source is the carried colour instead: the renderer's
/// own stamp image, a square of 4-channel pixels that travels with the
/// stamp. Each stamp deposits it through the mask and lets it pick up the
/// canvas under the stamp (the blend dispatcher does both), so colour is
/// carried along the stroke. At a stroke's start it holds what the host
/// handed over (a capture of the canvas for smudge, the wet paint of the
/// last stroke for the blender); without such an image, the first stamp
/// fills it: smudge with the layer under it, synthetic paint with the brush
/// colour, the blender with nothing (transparent). The stamp sits at its
/// centre, so a stamp that grows or shrinks with the pressure keeps its
/// colour where it was; a stamp larger than the square grows it around the
/// centre.
/// Ownership: the caller's stamp is observed, not counted; the mask stamp,
/// its source and the images are owned. Threads: the painting thread.
class SepILStampImpl : public ILStampImpl {
public:
    SepILStampImpl(Stamp* stamp, PaintOps* softOps);
    ~SepILStampImpl() override;

    int render(float x, float y, ImageBox* changed) override;
    bool usesStamp(Stamp* stamp) override;
    bool setStamp(Stamp* stamp) override;

    /// Makes a new mask source when none fits the colour source (or a
    /// special paint mode is on); true when it did.
    bool refreshMaskSource();
    /// Prepares the colour source for stamps up to size pixels across (-1:
    /// the stamp's largest).
    void prepareSources(int32_t size);

    // The renderer's own stamp image (the carried colour of the smear modes).
    /// Copies the image's whole extent into it, centred (nothing for null);
    /// the next stroke starts with that colour.
    void copyStampImage(ilImage* image);
    /// The stamp image, null before the first smear stroke; not counted.
    ilImage* stampImage() const;
    /// Fills it with zero (a carried colour of nothing).
    void clearStampImage();
    /// A smear stroke starts: unless an image was handed over since the last
    /// stroke, the first stamp fills the carried colour.
    void beginSmearStroke();
    int32_t stampImageWidth() const;
    int32_t stampImageHeight() const;

    void observableChanged(Observable* observable) override;
    void observableDestroyed(Observable* observable) override;

    Stamp* sourceStamp() const { return sourceStamp_; }
    Stamp* maskStamp() const { return maskStamp_; }
    ImagePaintObj* maskSource() const { return maskSource_; }
    ilImage* sourceImage() const { return sourceImage_.get(); }
    ilImage* constantSource() const { return constantSource_.get(); }
    ilImage* scaledSource() const { return scaledSource_.get(); }

protected:
    PaintOps* softOps_;

private:
    void releaseMaskStamp();
    /// The shifted (w + 1) x (h + 1) copy of the mask.
    ilImage* shiftMask(ilImage* mask, int32_t w, int32_t h, float x, float y);
    /// Fills scaledSource from the colour image for a w x h stamp.
    void scaleColourImage(int32_t w, int32_t h);
    void makeConstantSource(ilImage* colour, int32_t n);
    /// Whether the paint operations run a smear mode on a plain colour source.
    bool smearing() const;
    /// Makes the carried colour at least w x h, its old pixels kept around
    /// the centre and the rest loaded (when asked) as a first stamp's
    /// square with its corner on (left, top) would be, else empty; false
    /// when it cannot be had.
    bool growCarried(int32_t w, int32_t h, bool load, int32_t left, int32_t top);
    /// A first stamp's carried colour, w x h with its corner on (left, top)
    /// of the target: smudge and blender the layer there, synthetic paint
    /// the brush colour.
    void loadCarried(uint8_t* bytes, int32_t w, int32_t h, int32_t left, int32_t top) const;
    /// Loads the whole carried colour, its corner on (left, top).
    void fillCarried(int32_t left, int32_t top);

    Stamp* sourceStamp_ = nullptr;
    Stamp* maskStamp_ = nullptr;
    ImagePaintObj* maskSource_ = nullptr;
    ilImageRef sourceImage_;
    ilImageRef constantSource_;
    /// The pixel constantSource_ spreads, and the image it was taken from.
    ilImage* constantOf_ = nullptr;
    ilImageRef scaledSource_;
    ilImageRef shiftedMask_;
    /// The mask with a one-pixel border, read for the sub-pixel shift.
    std::vector<uint8_t> shiftScratch_;
    ilImageRef carried_;
    /// The first stamp of the stroke fills carried_.
    bool carriedNeedsFill_ = true;
    /// An image was handed over for the coming stroke.
    bool carriedHanded_ = false;
};
