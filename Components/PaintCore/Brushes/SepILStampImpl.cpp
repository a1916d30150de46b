/*
 * Paints a stamp as two separate images: a coverage mask, which the base class makes from a
 * private copy of the stamp with a constant source, and a colour image laid through that mask.
 * setStamp and the observer callbacks keep the copy and the colour sources in step with the
 * caller's stamp. render fetches the mask, shifts a small one by the fraction of a pixel, prepares
 * the colour and hands both to rect_copy. In the smearing paint modes the colour comes from
 * carried_ instead, which beginSmearStroke resets or keeps before the first stamp of a stroke.
 */
#include "Components/PaintCore/Brushes/SepILStampImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

namespace {

// Source modes: with 2 the colour is read at the stamp's own position plus an offset, with 1 the
// image in sourceImage_ is used unscaled.
constexpr int32_t kSepSourceUnderStamp = 2;
constexpr int32_t kSourceAsIs = 1;
/// Side of the image the colour image is scaled or sampled into.
constexpr int32_t kScaledSide = 512;
/// Masks from this size on are placed on whole pixels.
constexpr int32_t kShiftLimit = 128;
constexpr int kSepOne = 1, kSepSrcAlpha = 6;

// Null without a stamp or a paint source, which the callers take as having no colour image.
ilImage* colourImageOf(const Stamp* stamp) {
    ImagePaintObj* source = stamp ? stamp->paintSource() : nullptr;
    return source ? source->imageFor(0, 0) : nullptr;
}

bool isOnePixel(ilImage* image) {
    image->validate();
    return image->getWidth() == 1 && image->getHeight() == 1;
}

ilDKMemoryImg* newMemoryImage(int32_t w, int32_t h, int32_t channels) {
    auto* image = new (std::nothrow)
        ilDKMemoryImg(ilSize(w, h, 1, channels), DataType::UChar, DimensionOrder::Interleaved);
    if (image)
        image->validate();
    return image;
}

// Takes null and then returns null, so callers may pass an empty reference without testing it
// first. An image that fails to validate gives null too.
uint8_t* pixelsOf(ilImage* image) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    if (!memory || memory->validate() != 0)
        return nullptr;
    return static_cast<uint8_t*>(memory->getBuffer());
}

/// The colour image as bytes the resampling kernels can read (1 or 4
/// channels of unsigned bytes), without touching the caller's image: a
/// memory image over its pixels, or over a copy of them.
class ResamplingView {
public:
    // view_ stays null when the channel count is neither 1 nor 4, the size is empty or the pixels
    // cannot be read, so get() has to be tested.
    explicit ResamplingView(ilImage* colour) {
        colour->validate();
        w_ = colour->getWidth();
        h_ = colour->getHeight();
        c_ = colour->getChannels();
        if ((c_ != 1 && c_ != 4) || w_ <= 0 || h_ <= 0)
            return;
        auto* memory = dynamic_cast<ilMemoryImg*>(colour);
        const bool inPlace = memory && memory->getBuffer() && colour->dataType == DataType::UChar &&
                             colour->order == DimensionOrder::Interleaved && colour->sizeZ == 1;
        if (!inPlace) {
            copy_.assign(size_t(w_) * size_t(h_) * size_t(c_), 0);
            const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, c_);
            if (colour->readRegion(0, 0, 0, w_, h_, 1, copy_.data(), 0, 0, 0, w_, h_, 1, &layout) !=
                0)
                return;
        }
        // An in-place view borrows the colour image's pixels, so that image must outlive this
        // object; otherwise copy_ owns them.
        void* pixels = inPlace ? memory->getBuffer() : copy_.data();
        view_ = new ilDKMemoryImg(pixels, ilSize(w_, h_, 1, c_), DataType::UChar,
                                  DimensionOrder::Interleaved);
        view_->ref();
        view_->setMinFilter(1);
        view_->setMagFilter(1);
    }
    ~ResamplingView() {
        // The view goes here, before copy_, whose bytes it may point to: members are destroyed
        // after this body.
        if (view_)
            view_->unref();
    }
    ResamplingView(const ResamplingView&) = delete;
    ResamplingView& operator=(const ResamplingView&) = delete;

    ilDKMemoryImg* get() const { return view_; }
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }

private:
    int32_t w_ = 0, h_ = 0, c_ = 0;
    std::vector<uint8_t> copy_;
    ilDKMemoryImg* view_ = nullptr;
};

} // namespace

// The base class starts with no stamp, because the one it has to work on is the mask copy that
// setStamp builds.
SepILStampImpl::SepILStampImpl(Stamp* stamp, PaintOps* softOps)
    : ILStampImpl(nullptr, softOps), softOps_(softOps) {
    setStamp(stamp);
}

SepILStampImpl::~SepILStampImpl() {
    if (sourceStamp_)
        sourceStamp_->removeObserver(this);
    sourceStamp_ = nullptr;
    releaseMaskStamp();
    unrefResource(maskSource_);
}

// The base class lets go of the mask stamp while the reference held here still keeps it alive;
// only then is that reference dropped.
void SepILStampImpl::releaseMaskStamp() {
    ILStampImpl::setStamp(nullptr);
    unrefResource(maskStamp_);
    maskStamp_ = nullptr;
}

// Compares with the caller's stamp, as the base class was given the mask copy and not this one.
bool SepILStampImpl::usesStamp(Stamp* stamp) {
    return stamp == sourceStamp_;
}

bool SepILStampImpl::setStamp(Stamp* stamp) {
    // Setting the same stamp again rebuilds nothing, since its changes arrive through
    // observableChanged. A null stamp goes on and clears the present one.
    if (stamp && stamp == sourceStamp_)
        return isReady();
    if (sourceStamp_)
        sourceStamp_->removeObserver(this);
    releaseMaskStamp();
    // Not counted: observableDestroyed clears the pointer when the stamp goes. It is set before
    // the two calls below, which read the colour image through it.
    sourceStamp_ = stamp;
    if (stamp) {
        stamp->addObserver(this);
        refreshMaskSource();
        prepareSources(-1);
        maskStamp_ = new Stamp(*stamp);
        maskStamp_->ref();
        // The copy's own source and mode give way to the constant and mode 0, so that its images
        // hold coverage and no colour.
        maskStamp_->setPaintSource(maskSource_);
        maskStamp_->setSourceMode(0);
        ILStampImpl::setStamp(maskStamp_);
    }
    return isReady();
}

// Returns true when maskSource_ was replaced, since the mask stamp must then be given the new one.
// The present constant is kept only while there is a colour image of the same data type and none
// of the four paint modes tested here is on. Without a colour image the new constant is 255 in
// unsigned bytes.
bool SepILStampImpl::refreshMaskSource() {
    ilImage* colour = colourImageOf(sourceStamp_);
    if (maskSource_) {
        ilImage* current = maskSource_->image();
        const bool specialMode =
            softOps_ && (softOps_->isPaintMode1() || softOps_->isPaintMode2() ||
                         softOps_->isPaintMode3() || softOps_->isPaintMode4());
        if (!colour || !current ||
            (colour->validate(), colour->dataType != current->getDataType()) || specialMode) {
            maskSource_->unref();
            maskSource_ = nullptr;
        }
    }
    if (maskSource_)
        return false;
    // A one-channel constant of the colour's largest sample value: the mask
    // stamp's image is then pure coverage.
    const int32_t type = colour ? (colour->validate(), colour->dataType) : DataType::UChar;
    PixelValue full(type, 1);
    full.setChannel(colour ? dataTypeMax(type) : 255.0, 0);
    maskSource_ = new ImagePaintObj(new ilConstImg(full));
    maskSource_->ref();
    return true;
}

// Chooses where the colour comes from and allocates its buffers. A size of -1 takes the side from
// the stamp's largest radius; another value is the side that render needs at the moment.
void SepILStampImpl::prepareSources(int32_t size) {
    if (!sourceStamp_)
        return;
    ilImage* colour = colourImageOf(sourceStamp_);
    const int32_t mode = sourceStamp_->sourceMode();
    if (mode == kSourceAsIs)
        return;
    // Allocates the scaled image and remembers the colour only; its pixels are written by render
    // for each stamp, as they depend on the stamp's place or shape.
    auto prepareScaled = [&] {
        if (!colour) {
            scaledSource_.reset();
            sourceImage_.reset();
            return;
        }
        colour->validate();
        if (scaledSource_ && scaledSource_->getChannels() != colour->getChannels())
            scaledSource_.reset();
        if (!scaledSource_)
            scaledSource_ = newMemoryImage(kScaledSide, kScaledSide, colour->getChannels());
        sourceImage_ = colour;
    };
    // The colour changes with the stamp's position here, so even a one-pixel image takes the
    // scaled way and no constant square is kept.
    if (mode == kSepSourceUnderStamp) {
        stampSourceIsConstant = 0;
        constantSource_.reset();
        constantOf_ = nullptr;
        prepareScaled();
        return;
    }
    scaledSource_.reset();
    // Leaves room for the extra column and row of a shifted mask: a largest radius of 10.3 gives 2
    // * 11 + 2 = 24, and a size of 40 gives 42.
    const int32_t n = size == -1 ? 2 * int32_t(std::ceil(sourceStamp_->maxRadius())) + 2 : size + 2;
    // A single pixel needs no scaling: it is repeated over a square that rect_copy can read
    // directly.
    if (colour && isOnePixel(colour)) {
        const bool reuse = size == -1 && constantSource_ && constantSource_->getWidth() == n &&
                           constantSource_->getHeight() == n;
        if (!reuse || constantOf_ != colour)
            makeConstantSource(colour, n);
        // Null after a failed makeConstantSource, and render then returns -1.
        sourceImage_ = constantSource_;
        stampSourceIsConstant = 1;
        return;
    }
    stampSourceIsConstant = 0;
    constantSource_.reset();
    constantOf_ = nullptr;
    prepareScaled();
}

// Fills an n x n square with the colour's one pixel, writing into the present square when its size
// and channels match. If there are no bytes to write to, both the square and the note of its
// colour are dropped, so a later call does not take it for a valid one.
void SepILStampImpl::makeConstantSource(ilImage* colour, int32_t n) {
    colour->validate();
    const int32_t c = colour->getChannels();
    // Starts at zero, so a failed read gives a square of zeros and not of undefined bytes.
    std::vector<uint8_t> pixel(size_t(std::max(c, int32_t(1))), 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, c);
    (void)colour->readRegion(0, 0, 0, 1, 1, 1, pixel.data(), 0, 0, 0, 1, 1, 1, &layout);
    ilDKMemoryImg* square = nullptr;
    if (constantSource_ && constantSource_->getWidth() == n && constantSource_->getHeight() == n &&
        constantSource_->getChannels() == c)
        square = static_cast<ilDKMemoryImg*>(constantSource_.get());
    else
        square = newMemoryImage(n, n, c);
    uint8_t* bytes = square ? pixelsOf(square) : nullptr;
    if (!bytes) {
        constantSource_.reset();
        constantOf_ = nullptr;
        return;
    }
    for (int64_t i = 0; i < int64_t(n) * n; ++i)
        std::memcpy(bytes + i * c, pixel.data(), size_t(c));
    // The bytes were written through a raw pointer, so the image has to be told that its content
    // changed.
    square->markAltered(ilChange::Content);
    constantSource_ = square;
    constantOf_ = colour;
}

// Moves the mask right and down by the fractions of x and y, which spreads it over one more column
// and row. The result lives in shiftedMask_ and is overwritten by the next call; when that has no
// pixels, the mask comes back unshifted.
ilImage* SepILStampImpl::shiftMask(ilImage* mask, int32_t w, int32_t h, float x, float y) {
    // floor keeps the fraction positive left of zero as well: x = -0.25 gives 0.75 and ax = 191.
    const int32_t ax = int32_t((x - std::floor(x)) * 255.0f);
    const int32_t ay = int32_t((y - std::floor(y)) * 255.0f);
    const int32_t tw = w + 2;
    // One buffer for every stamp of a stroke: tiny stamps come by the
    // thousand, and an allocation each cost as much as the mixing.
    std::vector<uint8_t>& t = shiftScratch_;
    // The mask is read into this buffer one pixel in from each side. The empty rim lets the edge
    // pixels fade into 0 and keeps r0[i + 1] and r1[i + 1] inside the buffer at i = w and j = h.
    t.assign(size_t(tw) * size_t(h + 2), 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 1);
    (void)mask->readRegion(0, 0, 0, w, h, 1, t.data(), -1, -1, 0, tw, h + 2, 1, &layout);
    if (!shiftedMask_ || shiftedMask_->getWidth() != w + 1 || shiftedMask_->getHeight() != h + 1)
        shiftedMask_ = newMemoryImage(w + 1, h + 1, 1);
    uint8_t* out = shiftedMask_ ? pixelsOf(shiftedMask_.get()) : nullptr;
    if (!out)
        return mask;
    // Each output pixel mixes the four mask pixels around it, weighted by
    // the fraction of the position (1/256 .. 256/256 on each axis).
    const int32_t a0 = ax + 1, a1 = 255 - ax, b0 = ay + 1, b1 = 255 - ay;
    for (int32_t j = 0; j <= h; ++j) {
        const uint8_t* r0 = &t[size_t(j) * size_t(tw)];
        const uint8_t* r1 = r0 + tw;
        uint8_t* o = out + size_t(j) * size_t(w + 1);
        for (int32_t i = 0; i <= w; ++i)
            o[i] = uint8_t(
                ((r0[i] * a0 + r0[i + 1] * a1) * b0 + (r1[i] * a0 + r1[i + 1] * a1) * b1) >> 16);
    }
    shiftedMask_->markAltered(ilChange::Content);
    return shiftedMask_.get();
}

// Writes the colour image, scaled to the stamp's diameter and aspect and turned with it, into the
// top left w x h pixels of scaledSource_, as far as they fit in its 512 x 512.
void SepILStampImpl::scaleColourImage(int32_t w, int32_t h) {
    ilImage* colour = sourceImage_.get();
    uint8_t* target = pixelsOf(scaledSource_.get());
    if (!colour || !target || !sourceStamp_)
        return;
    const int32_t c = scaledSource_->getChannels();
    colour->validate();
    const int32_t sw = colour->getWidth(), sh = colour->getHeight();
    if (sw <= 0 || sh <= 0)
        return;
    const float d = 2.0f * sourceStamp_->radius();
    const float e = d * sourceStamp_->aspect();
    float fx = d / float(sw), fy = e / float(sh);
    const float rotation = sourceStamp_->rotation();
    // Rounds the rotation to the nearest multiple of 3: 10 becomes 9, -5 becomes -6, and 1 becomes
    // 0, which takes the shorter unturned way below.
    const float angle =
        3.0f * std::trunc(rotation * 0.33333334f + (rotation < 0.0f ? -0.5f : 0.5f));
    // An exact fit is copied as it is, without the cost and blur of resampling.
    if (fx == 1.0f && fy == 1.0f && angle == 0.0f) {
        (void)scaledSource_->copyRegionFrom(0, 0, 0, std::min(w, kScaledSide),
                                            std::min(h, kScaledSide), 1, colour, 0, 0, 0, nullptr,
                                            true);
        return;
    }
    ResamplingView view(colour);
    if (!view.get())
        return;
    // A flipped stamp (negative aspect) takes the colour image unflipped.
    fy = std::fabs(fy);
    // Without a turn the zoom follows the mask's size and not the diameter, ending just under it:
    // w = 20 over sw = 100 gives 0.19501, or 19.501 pixels.
    if (angle == 0.0f) {
        fx = (float(w) - 0.499f) / float(sw);
        fy = (float(h) - 0.499f) / float(sh);
        // Small targets are cleared first; a pixel that the resampling leaves unwritten would
        // otherwise show the previous stamp's colour.
        if (w < 16 || h < 16)
            for (int32_t row = 0; row < std::min(h, kScaledSide); ++row)
                std::memset(target + size_t(row) * kScaledSide * c, 0,
                            size_t(std::min(w, kScaledSide)) * c);
        view.get()->setZoom(fx, fy);
        (void)view.get()->resampleRect(0.0f, 0.0f, float(sw), float(sh), target, 0, 0, kScaledSide,
                                       kScaledSide);
        return;
    }
    // Scaled and turned in one resampling, then centred on the stamp.
    view.get()->setRotZoom(fx, fy, angle, 0.0f, 0.0f);
    int32_t ow = 0, oh = 0, left = 0, top = 0;
    view.get()->getTransformedBounds(0, 0, sw, sh, &ow, &oh, &left, &top);
    // Limits the temporary image to 1048576 pixels, four times the target. The product is taken in
    // 64 bits so that large bounds cannot overflow it.
    if (ow <= 0 || oh <= 0 || int64_t(ow) * oh > int64_t(kScaledSide) * kScaledSide * 4)
        return;
    std::vector<uint8_t> turned(size_t(ow) * size_t(oh) * size_t(c), 0);
    (void)view.get()->resampleRect(0.0f, 0.0f, float(sw), float(sh), turned.data(), 0, 0, ow, oh);
    const int32_t ox = int32_t(float(w - ow) / 2.0f), oy = int32_t(float(h - oh) / 2.0f);
    for (int32_t row = 0; row < oh; ++row) {
        const int32_t ty = oy + row;
        if (ty < 0 || ty >= kScaledSide)
            continue;
        // Cuts the row to the target's width. A turned image 140 wide on a mask 100 wide has ox =
        // -20, so columns 20 to 139 land at 0 to 119.
        const int32_t from = std::max(0, -ox), to = std::min(ow, kScaledSide - ox);
        if (from >= to)
            continue;
        std::memcpy(target + (size_t(ty) * kScaledSide + size_t(ox + from)) * c,
                    turned.data() + (size_t(row) * size_t(ow) + size_t(from)) * c,
                    size_t(to - from) * c);
    }
}

// Returns -1 when a needed part is missing, otherwise the status of rect_copy. The changed box may
// be null and is written only when that status is 0.
int SepILStampImpl::render(float x, float y, ImageBox* changed) {
    if (!isReady() || !softOps_ || !paintOps || !sourceImage_)
        return -1;
    ilImage* mask = nullptr;
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    if (!getStampImage(x, y, mask, x0, y0, w, h))
        return -1;
    const int32_t mode = sourceStamp_ ? sourceStamp_->sourceMode() : 0;
    int32_t outW = w, outH = h;
    // Small masks follow the position between pixels and grow by one column and row. In mode 0
    // with a scaled colour image the mask stays unshifted and keeps the w x h that
    // scaleColourImage fills.
    if (w < kShiftLimit && h < kShiftLimit && (!scaledSource_ || mode != 0)) {
        mask = shiftMask(mask, w, h, x, y);
        outW = w + 1;
        outH = h + 1;
    }
    // Widens the constant square when the mask outgrows it. This comes before sourceImage_ is read
    // below, because prepareSources replaces it.
    if (constantSource_ &&
        (constantSource_->getWidth() < outW || constantSource_->getHeight() < outH))
        prepareSources(std::max(outW, outH));

    ilImage* source = sourceImage_.get();
    int32_t sourceX = 0, sourceY = 0;
    if (smearing()) {
        // The carried colour, its centre under the stamp's centre. A stamp
        // larger than it (the pressure grew) widens it around the centre;
        // the new rim is loaded as a fresh stroke's colour would be.
        const int32_t oldW = carried_ ? carried_->getWidth() : 0;
        const int32_t oldH = carried_ ? carried_->getHeight() : 0;
        if (oldW < outW || oldH < outH) {
            // Each axis grows on its own: 30 x 20 carried under a stamp of 24 x 26 becomes 30 x
            // 26, with its left edge (30 - 24) / 2 = 3 pixels left of x0. While a fill is still
            // pending the new image is only zeroed, since fillCarried writes all of it below.
            const int32_t nw = std::max(outW, oldW), nh = std::max(outH, oldH);
            if (!growCarried(nw, nh, !carriedNeedsFill_, x0 - (nw - outW) / 2,
                             y0 - (nh - outH) / 2))
                return -1;
            // The low bytes of the carried colour cover it again, from zero.
            if (auto* soft = dynamic_cast<SoftPaintOps*>(softOps_))
                soft->resetStampBuffer(nw, nh);
        }
        sourceX = (carried_->getWidth() - outW) / 2;
        sourceY = (carried_->getHeight() - outH) / 2;
        // The first load waits until here because the size and position it reads from are known
        // only with the first stamp.
        if (carriedNeedsFill_) {
            fillCarried(x0 - sourceX, y0 - sourceY);
            carriedNeedsFill_ = false;
        }
        source = carried_.get();
    } else if (scaledSource_ && sourceStamp_) {
        // Takes the piece of the colour image that lies under the stamp, moved by the stamp's
        // offset, and no more than 512 pixels a side.
        if (mode == kSepSourceUnderStamp) {
            (void)scaledSource_->copyRegionFrom(
                0, 0, 0, std::min(outW, kScaledSide), std::min(outH, kScaledSide), 1,
                sourceImage_.get(), sourceStamp_->sourceOffsetX() + x0,
                sourceStamp_->sourceOffsetY() + y0, 0, nullptr, true);
            source = scaledSource_.get();
        } else if (mode != kSourceAsIs) {
            scaleColourImage(w, h);
            source = scaledSource_.get();
        }
    }
    if (!source)
        return -1;

    // The blend function and the coverage mask are set for this one copy and put back whatever its
    // status, so that later operations on paintOps do not inherit them.
    int a = 0, b = 0;
    (void)paintOps->getBlendFunc(&a, &b);
    if (a == kSepOne)
        (void)paintOps->setBlendFunc(kSepSrcAlpha, b);
    mask->validate();
    paintOps->setCoverageMask(mask);
    const int status = paintOps->rect_copy(x0, y0, mask->getWidth(), mask->getHeight(), source,
                                           sourceX, sourceY, nullptr, 1.0f, 1.0f);
    if (status == 0 && changed)
        *changed = scaledBox(x0, y0, outW, outH);
    paintOps->setCoverageMask(nullptr);
    (void)paintOps->setBlendFunc(a, b);
    return status;
}

// Paint modes 2 to 4 carry colour from stamp to stamp, and only in source mode 0; otherwise render
// uses the sources set up by prepareSources.
bool SepILStampImpl::smearing() const {
    if (!softOps_ || !sourceStamp_ || sourceStamp_->sourceMode() != 0)
        return false;
    const int mode = softOps_->getPaintMode();
    return mode >= 2 && mode <= 4;
}

// Makes carried_ at least w x h and never smaller than it was. Returns false, with carried_
// unchanged, when the new image has no pixels. left and top place the new image's corner on the
// target and matter only when load is set.
bool SepILStampImpl::growCarried(int32_t w, int32_t h, bool load, int32_t left, int32_t top) {
    const int32_t oldW = carried_ ? carried_->getWidth() : 0;
    const int32_t oldH = carried_ ? carried_->getHeight() : 0;
    if (carried_ && oldW >= w && oldH >= h)
        return true;
    const int32_t nw = std::max(w, oldW), nh = std::max(h, oldH);
    ilImageRef grown(newMemoryImage(nw, nh, 4));
    uint8_t* to = pixelsOf(grown.get());
    if (!to)
        return false;
    if (load)
        loadCarried(to, nw, nh, left, top);
    else
        std::memset(to, 0, size_t(nw) * size_t(nh) * 4);
    // Runs after the load, so that the colour already carried replaces the fresh one in the
    // middle: 20 pixels in 26 start at column 3.
    if (const uint8_t* from = pixelsOf(carried_.get())) {
        const int32_t ox = (nw - oldW) / 2, oy = (nh - oldH) / 2;
        for (int32_t row = 0; row < oldH; ++row)
            std::memcpy(to + (size_t(oy + row) * size_t(nw) + size_t(ox)) * 4,
                        from + size_t(row) * size_t(oldW) * 4, size_t(oldW) * 4);
    }
    grown->markAltered(ilChange::Content);
    // The old image has to live until here, as the copy above reads from its pixels.
    carried_ = grown;
    return true;
}

void SepILStampImpl::loadCarried(uint8_t* bytes, int32_t w, int32_t h, int32_t left,
                                 int32_t top) const {
    const size_t count = size_t(w) * size_t(h);
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    // Zeroed first, so the colour stays empty when there are no paint operations or no target, or
    // when a read fails.
    std::memset(bytes, 0, count * 4);
    if (!softOps_)
        return;
    if (softOps_->getPaintMode() == 3) {
        // Synthetic paint: a full load of the brush colour.
        if (ilImage* colour = colourImageOf(sourceStamp_)) {
            colour->validate();
            uint8_t pixel[4] = {0, 0, 0, 0};
            // The middle pixel stands for the whole image. Giving cx, cy as the buffer's origin
            // too puts it at the start of pixel.
            const int32_t cx = colour->getWidth() / 2, cy = colour->getHeight() / 2;
            if (colour->readRegion(cx, cy, 0, 1, 1, 1, pixel, cx, cy, 0, 1, 1, 1, &four) == 0)
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(bytes + i * 4, pixel, 4);
        }
    } else if (ilImage* target = softOps_->getTarget()) {
        // Smudge and blender: the layer under the stamp, where it has
        // pixels. A blender that started dry would lay its emptiness over
        // the first stretch of the stroke and thin the paint there.
        (void)target->readRegion(left, top, 0, w, h, 1, bytes, left, top, 0, w, h, 1, &four);
    }
}

void SepILStampImpl::fillCarried(int32_t left, int32_t top) {
    if (uint8_t* bytes = pixelsOf(carried_.get())) {
        loadCarried(bytes, carried_->getWidth(), carried_->getHeight(), left, top);
        carried_->markAltered(ilChange::Content);
    }
}

// Hands a copy of the image over as the carried colour of the next stroke. It has to come before
// beginSmearStroke, which uses carriedHanded_ once and clears it. A null or empty image changes
// nothing.
void SepILStampImpl::copyStampImage(ilImage* image) {
    if (!image)
        return;
    image->validate();
    const int32_t w = image->getWidth(), h = image->getHeight();
    if (w <= 0 || h <= 0)
        return;
    // growCarried never shrinks an image, so one of another size is dropped first and the new one
    // gets exactly w x h.
    if (!carried_ || carried_->getWidth() != w || carried_->getHeight() != h)
        carried_.reset();
    if (!growCarried(w, h, false, 0, 0))
        return;
    uint8_t* bytes = pixelsOf(carried_.get());
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    std::memset(bytes, 0, size_t(w) * size_t(h) * 4);
    (void)image->readRegion(0, 0, 0, w, h, 1, bytes, 0, 0, 0, w, h, 1, &four);
    carried_->markAltered(ilChange::Content);
    carriedNeedsFill_ = false;
    carriedHanded_ = true;
}

// Not counted and possibly null; the pointer goes stale once a larger stamp or a new stroke
// replaces carried_.
ilImage* SepILStampImpl::stampImage() const {
    return carried_.get();
}

// Also cancels a pending fill, so the next stamp of the stroke starts from the emptied colour and
// does not load it again.
void SepILStampImpl::clearStampImage() {
    if (uint8_t* bytes = pixelsOf(carried_.get())) {
        std::memset(bytes, 0, size_t(carried_->getWidth()) * size_t(carried_->getHeight()) * 4);
        carried_->markAltered(ilChange::Content);
        carriedNeedsFill_ = false;
    }
}

void SepILStampImpl::beginSmearStroke() {
    // Without an image handed over, the stroke starts from nothing of the
    // last one: its first stamp makes and loads the carried colour at its
    // own size, so a stroke paints alike whatever was painted before.
    if (!carriedHanded_)
        carried_.reset();
    // A handed-over image serves one stroke: it needs no fill now, and clearing the flag makes the
    // following stroke start afresh.
    carriedNeedsFill_ = !carriedHanded_;
    carriedHanded_ = false;
}

int32_t SepILStampImpl::stampImageWidth() const {
    return carried_ ? carried_->getWidth() : 0;
}

int32_t SepILStampImpl::stampImageHeight() const {
    return carried_ ? carried_->getHeight() : 0;
}

// Carries changes of the caller's stamp over to the mask copy and the colour sources; notices from
// any other object go to the base class.
void SepILStampImpl::observableChanged(Observable* observable) {
    if (!sourceStamp_ || observable != static_cast<Observable*>(sourceStamp_)) {
        ILStampImpl::observableChanged(observable);
        return;
    }
    const Stamp& s = *sourceStamp_;
    Stamp* m = maskStamp_;
    if (!m)
        return;
    // A shape change that the mask copy takes over itself leaves the colour sources alone; render
    // widens the constant square later if it has become too small.
    if (m->followShapeChange(s, s.changeCode()))
        return;
    switch (s.changeCode()) {
    case Stamp::kPaintSourceChanged:
    case Stamp::kSecondarySourceChanged:
        // The mask copy is touched only when its constant was really replaced.
        if (refreshMaskSource())
            m->setPaintSource(maskSource_);
        prepareSources(-1);
        break;
    case Stamp::kSourceModeChanged:
        prepareSources(-1);
        break;
    case Stamp::kEverythingChanged:
        refreshMaskSource();
        prepareSources(-1);
        // One change for the mask stamp, which never samples an image.
        m->beginChanges();
        m->assign(s);
        // Set after assign, so that the constant and mode 0 hold whatever assign copied, and
        // before endChanges, so that they belong to the same change.
        m->setPaintSource(maskSource_);
        m->setSourceMode(0);
        m->endChanges();
        break;
    default:
        break;
    }
}

// Only the pointer is cleared, as the stamp is going away. The mask copy and the colour sources
// stay, and render then takes the source mode as 0.
void SepILStampImpl::observableDestroyed(Observable* observable) {
    if (sourceStamp_ && observable == static_cast<Observable*>(sourceStamp_)) {
        sourceStamp_ = nullptr;
        return;
    }
    ILStampImpl::observableDestroyed(observable);
}
