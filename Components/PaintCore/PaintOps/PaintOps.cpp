/*
 * Passes each painting request down a chain of PaintOps objects until one does the work. An object
 * with an implementation attached forwards to it; one without answers from its own fields or with
 * a neutral value such as -1, false or null. Colours, scale, blend mode and opacity therefore end
 * up in the innermost object, and the outer copies go stale. setTarget swaps the implementation
 * while carrying its settings over. Changed boxes gather through addChangedBox and are read and
 * cleared through getChangedBounds.
 */
#include "Components/PaintCore/PaintOps/PaintOps.h"

#include <cmath>
#include <new>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"

namespace {

// One count for all PaintOps objects, so nested strokes on different objects add up.
int gStrokeDepth = 0;

// All four channels start enabled. Null when the allocation fails, which setTarget reads as all
// enabled.
int* newChannelEnables() {
    int* enables = static_cast<int*>(ktMalloc(4 * sizeof(int)));
    if (enables)
        enables[0] = enables[1] = enables[2] = enables[3] = 1;
    return enables;
}

// Clamps to 0..1; NaN becomes 0 so that no NaN reaches the byte packing.
float clampUnit(float v) {
    // Written as a negated test because every comparison with NaN is false, so NaN takes this
    // branch as well.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Component 0 lands in the lowest byte and fractions are cut off, not rounded: (1, 0.5, 0, 1)
// gives 255, 127, 0, 255, packed as 0xff007fff. The input must already lie in 0..1.
uint32_t packUnitColour(const float c[4]) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
        packed |= (static_cast<uint32_t>(c[i] * 255.0f) & 0xffu) << (8 * i);
    return packed;
}

} // namespace

int getStrokeDepth() {
    return gStrokeDepth;
}

PaintOps::PaintOps() = default;

// Only an object without an implementation gets its own channel enables; with one, the channel
// mask calls are forwarded.
PaintOps::PaintOps(ilImage* image, int withImplementation) : target(image) {
    if (withImplementation)
        attach(createImplementation(image), 1);
    else
        channelMask = newChannelEnables();
}

PaintOps::~PaintOps() {
    stampClip = ImageBox(0, 0, 0, 0, 0, 0);
    // Deletes the implementation if it is owned; an attached one that is not owned stays with its
    // owner.
    attach(nullptr, 0);
    if (channelMask) {
        ktFree(channelMask, -1);
        channelMask = nullptr;
    }
}

// Replaces the implementation and deletes the previous one only if it was owned. With owned 0 the
// caller must keep impl alive for as long as it is attached. Passing the one already held changes
// nothing, not even the ownership flag.
void PaintOps::attach(PaintOps* impl, int owned) {
    // Attaching the implementation already held would delete it and keep
    // the dangling pointer.
    if (impl && impl == implementation)
        return;
    if (ownsImplementation && implementation)
        delete implementation;
    implementation = impl;
    ownsImplementation = owned;
}

// Null when memory runs out; setTarget then keeps the old implementation.
PaintOps* PaintOps::createImplementation(ilImage* image) {
    return new (std::nothrow) SoftPaintOps(image);
}

// Hands the implementation to the caller, who must delete it if it was owned. The ownership flag
// stays set, which does no harm because attach also tests the pointer.
PaintOps* PaintOps::detach() {
    PaintOps* impl = implementation;
    implementation = nullptr;
    return impl;
}

int PaintOps::setChannelMask(int c0, int c1, int c2, int c3) {
    return implementation ? implementation->setChannelMask(c0, c1, c2, c3) : -1;
}

int PaintOps::setChannelMaskArray(const int* enables) {
    return implementation ? implementation->setChannelMaskArray(enables) : -1;
}

void PaintOps::setSeparateStamps(bool separate) {
    if (implementation)
        implementation->setSeparateStamps(separate);
}

bool PaintOps::getSeparateStamps() {
    return implementation ? implementation->getSeparateStamps() : false;
}

int PaintOps::setStamp(Stamp* s, StampFeedbackCallback callback) {
    return implementation ? implementation->setStamp(s, callback) : -1;
}

int PaintOps::stampAt(XYStream* positions, int unused) {
    return implementation ? implementation->stampAt(positions, unused) : -1;
}

int PaintOps::stampPolyline(const float (*points)[2], int count, int unused) {
    return implementation ? implementation->stampPolyline(points, count, unused) : -1;
}

void PaintOps::resetStamp() {
    if (implementation) {
        if (Stamp* s = implementation->getStamp())
            resetStampTransform(s);
    }
    // Runs with or without an implementation, since the cache does not belong to this object.
    clearStampImageCache();
}

// The flag is kept on this object, while the blend function it selects goes to the implementation.
void PaintOps::setEraseMode(int erase, int) {
    eraseMode = erase;
    (void)setBlendFunc(erase == 0 ? 1 : 0, 7);
}

int PaintOps::setBlendFunc(int src, int dst) {
    return implementation ? implementation->setBlendFunc(src, dst) : -1;
}

int PaintOps::readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout) {
    return implementation ? implementation->readRect(x, y, nx, ny, pixels, layout) : -1;
}

int PaintOps::writeRect(int x, int y, int nx, int ny, const void* pixels, PixelLayout* layout) {
    return implementation ? implementation->writeRect(x, y, nx, ny, pixels, layout) : -1;
}

int PaintOps::rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                        PixelLayout* layout, float factorX, float factorY) {
    return implementation ? implementation->rect_copy(x, y, nx, ny, source, srcX, srcY, layout,
                                                      factorX, factorY)
                          : -1;
}

int PaintOps::pasteImageAt(ilImage* image, int x, int y, float f, int i) {
    return implementation ? implementation->pasteImageAt(image, x, y, f, i) : -1;
}

int PaintOps::copyImageAt(ilImage* image, int x, int y, float f, int i) {
    return implementation ? implementation->copyImageAt(image, x, y, f, i) : -1;
}

ilImage* PaintOps::getTarget() {
    return implementation ? implementation->getTarget() : target;
}

// Without an implementation and a target, out keeps what the caller put in it.
ImageBox* PaintOps::getTargetBounds(ImageBox* out) {
    if (implementation)
        return implementation->getTargetBounds(out);
    if (target)
        *out = imageDataBounds(target);
    return out;
}

bool PaintOps::lockUnscaled(int lock) {
    return implementation ? implementation->lockUnscaled(lock) : false;
}

bool PaintOps::isUnscaled() {
    return implementation ? implementation->isUnscaled() : false;
}

int PaintOps::getBlendFunc(int* src, int* dst) {
    return implementation ? implementation->getBlendFunc(src, dst) : -1;
}

bool PaintOps::joinsStamps() {
    return implementation ? implementation->joinsStamps() : false;
}

int PaintOps::setStrokeActive(int active, int flagA, int flagB) {
    return implementation ? implementation->setStrokeActive(active, flagA, flagB) : -1;
}

// The depth goes up before the inner beginBatch runs, so the inner operations already see the
// raised count. endBatch likewise lowers it before the inner call.
void PaintOps::beginBatch() {
    Pixel::raisePaintBatchDepth();
    if (implementation)
        implementation->beginBatch();
}

void PaintOps::endBatch() {
    // The count never goes below 0: an end without a begin leaves it at 0.
    (void)Pixel::lowerPaintBatchDepth();
    if (implementation)
        implementation->endBatch();
}

void PaintOps::beginStroke() {
    ++gStrokeDepth;
}

// An end without a begin would take the count to -1; it is put back to 0 so that the next stroke
// counts as 1.
void PaintOps::endStroke() {
    if (--gStrokeDepth < 0)
        gStrokeDepth = 0;
}

ilImage* PaintOps::getRestoreImage() {
    return implementation ? implementation->getRestoreImage() : nullptr;
}

void PaintOps::setRestoreImage(ilImage* image) {
    if (implementation)
        implementation->setRestoreImage(image);
}

void PaintOps::setRestoreMode(bool on) {
    if (implementation)
        implementation->setRestoreMode(on);
}

bool PaintOps::getRestoreMode() {
    return implementation ? implementation->getRestoreMode() : false;
}

ilImage* PaintOps::getReadImage(ImageBox* box) {
    return implementation ? implementation->getReadImage(box) : getTarget();
}

int* PaintOps::getChannelMaskArray() {
    return implementation ? implementation->getChannelMaskArray() : channelMask;
}

// channelCount is written only when there is a target, so callers should preset it.
int* PaintOps::getChannelMask(int* channelCount) {
    if (implementation)
        return implementation->getChannelMask(channelCount);
    if (target && channelCount) {
        target->validate();
        *channelCount = target->channels;
    }
    return channelMask;
}

// getChangedBounds and clipToTarget divide by these factors, so neither may be 0.
void PaintOps::setScale(float sx, float sy) {
    if (implementation) {
        implementation->setScale(sx, sy);
        return;
    }
    scaleX = sx;
    scaleY = sy;
}

void PaintOps::getScale(float* sx, float* sy) {
    if (implementation) {
        implementation->getScale(sx, sy);
        return;
    }
    *sx = scaleX;
    *sy = scaleY;
}

Stamp* PaintOps::getStamp() {
    return implementation ? implementation->getStamp() : nullptr;
}

// Points the painting at another image by building a new implementation and copying the old one's
// settings to it. Does nothing without an implementation. The stroke image survives only if
// keepStrokeImage is set, both the old and the new image exist, and the channel counts agree.
void PaintOps::setTarget(ilImage* image, bool keepStrokeImage, bool retargetOnly) {
    PaintOps* old = implementation;
    if (!old)
        return;
    ilImage* stroke = getStrokeImage();
    if (!image || !target) {
        keepStrokeImage = false;
        retargetOnly = false;
    }
    if (stroke && !keepStrokeImage) {
        setStrokeImage(nullptr);
        stroke = nullptr;
    }
    if (stroke && image) {
        stroke->validate();
        image->validate();
        if (stroke->channels != image->channels) {
            setStrokeImage(nullptr);
            stroke = nullptr;
        }
    }
    // The short way keeps the implementation with all its state and changes only its target
    // pointer. It comes after the channel check, so a stroke image that does not fit is already
    // gone.
    if (keepStrokeImage && retargetOnly) {
        old->target = image;
        return;
    }
    // This extra reference keeps the stroke image alive until the new implementation has been
    // given it. Each path out from here must give it back.
    if (stroke)
        stroke->ref();
    PaintOps* fresh = createImplementation(image);
    if (!fresh) {
        if (stroke)
            stroke->unref();
        return;
    }
    if (getPaintMode() != 0)
        old->copyPaintModeTo(fresh);
    int count = 0;
    if (image) {
        image->validate();
        count = image->channels;
    }
    // Channels the new image lacks are enabled: with 3 channels, enables (1, 0, 1, 0) become (1,
    // 0, 1, 1). With a null image all four are 1.
    const int* enables = old->getChannelMaskArray();
    int carried[4];
    for (int i = 0; i < 4; ++i)
        carried[i] = (i < count && enables) ? enables[i] : 1;
    fresh->setChannelMask(carried[0], carried[1], carried[2], carried[3]);
    fresh->setSeparateStamps(old->getSeparateStamps());
    // The stamp moves over, but its feedback callback does not; a caller that needs it must set it
    // again.
    fresh->setStamp(old->getStamp(), nullptr);
    // These values stand if getBlendFunc writes nothing.
    int src = 1, dst = 0;
    old->getBlendFunc(&src, &dst);
    fresh->setBlendFunc(src, dst);
    fresh->setPaintMode(old->getPaintMode());
    fresh->setRestoreMode(old->getRestoreMode());
    float sx = 1, sy = 1;
    old->getScale(&sx, &sy);
    fresh->setScale(sx, sy);
    fresh->stampClip = old->stampClip;
    if (stroke) {
        fresh->setStrokeImage(stroke);
        stroke->unref();
    }
    // Must come last: attach deletes an owned old implementation, and everything above still reads
    // from it.
    attach(fresh, 1);
}

ilImage* PaintOps::getCoverageMask() {
    return implementation ? implementation->getCoverageMask() : nullptr;
}

void PaintOps::setCoverageMask(ilImage* mask) {
    if (implementation)
        implementation->setCoverageMask(mask);
}

int PaintOps::writePixels(int x, int y, int nx, int ny, const void* pixel, PixelLayout* layout) {
    return implementation ? implementation->writePixels(x, y, nx, ny, pixel, layout) : -1;
}

bool PaintOps::isPaintMode1() {
    return implementation ? implementation->isPaintMode1() : false;
}

void PaintOps::setPaintMode1(bool on) {
    if (implementation)
        implementation->setPaintMode1(on);
}

float PaintOps::getModeParam1() {
    return implementation ? implementation->getModeParam1() : 0.5f;
}

void PaintOps::setModeParam1(float value) {
    if (implementation)
        implementation->setModeParam1(value);
}

float PaintOps::getModeParam2() {
    return implementation ? implementation->getModeParam2() : 0.5f;
}

void PaintOps::setModeParam2(float value) {
    if (implementation)
        implementation->setModeParam2(value);
}

float PaintOps::getModeParam3() {
    return implementation ? implementation->getModeParam3() : 0.5f;
}

void PaintOps::setModeParam3(float value) {
    if (implementation)
        implementation->setModeParam3(value);
}

bool PaintOps::isPaintMode2() {
    return implementation ? implementation->isPaintMode2() : false;
}

bool PaintOps::isPaintMode3() {
    return implementation ? implementation->isPaintMode3() : false;
}

bool PaintOps::isPaintMode4() {
    return implementation ? implementation->isPaintMode4() : false;
}

int PaintOps::getPaintMode() {
    return implementation ? implementation->getPaintMode() : 0;
}

void PaintOps::setPaintMode(int mode) {
    if (implementation)
        implementation->setPaintMode(mode);
}

void PaintOps::setStampImage(ilImageRef image) {
    if (implementation)
        implementation->setStampImage(image);
    image.reset();
}

ilImageRef PaintOps::getStampImage() {
    return implementation ? implementation->getStampImage() : ilImageRef();
}

void PaintOps::notifyStampRenderer() {
    if (implementation)
        implementation->notifyStampRenderer();
}

void PaintOps::setColors(float c0, float c1, float c2, float c3, float d0, float d1, float d2,
                         float d3) {
    if (implementation) {
        implementation->setColors(c0, c1, c2, c3, d0, d1, d2, d3);
        return;
    }
    // The packed colours are made from the clamped components, so both forms must be updated
    // together.
    const float first[4] = {c0, c1, c2, c3};
    const float second[4] = {d0, d1, d2, d3};
    for (int i = 0; i < 4; ++i) {
        color[i] = clampUnit(first[i]);
        color2[i] = clampUnit(second[i]);
    }
    packedColor = packUnitColour(color);
    packedColor2 = packUnitColour(color2);
}

ilImage* PaintOps::getStrokeImage() {
    return implementation ? implementation->getStrokeImage() : nullptr;
}

void PaintOps::setStrokeImage(ilImage* image) {
    if (implementation)
        implementation->setStrokeImage(image);
}

void PaintOps::setPreserveTransparency(int value) {
    if (implementation)
        implementation->setPreserveTransparency(value);
}

int PaintOps::getPreserveTransparency() {
    return implementation ? implementation->getPreserveTransparency() : 0;
}

int PaintOps::getBlendMode() {
    return implementation ? implementation->getBlendMode() : blendMode;
}

void PaintOps::setBlendMode(int mode) {
    if (implementation) {
        implementation->setBlendMode(mode);
        return;
    }
    blendMode = mode;
}

int PaintOps::getSourceOpacity() {
    return implementation ? implementation->getSourceOpacity() : sourceOpacity;
}

void PaintOps::setSourceOpacity(int opacity) {
    if (implementation) {
        implementation->setSourceOpacity(opacity);
        return;
    }
    // Held to one byte's range: 300 becomes 255 and -5 becomes 0.
    sourceOpacity = opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
}

// Nothing to copy at this level; setTarget calls it on the old implementation when a paint mode is
// on.
void PaintOps::copyPaintModeTo(PaintOps*) {}

// Clears only the box that collects since the last reset. The other one is emptied when
// getChangedBounds reads it.
void PaintOps::resetChangedBounds() {
    if (implementation) {
        implementation->resetChangedBounds();
        return;
    }
    changedSinceReset.x = changedSinceReset.y = 0;
    changedSinceReset.nx = changedSinceReset.ny = 0;
}

// Answers whether the chosen box held anything, decided before clipping, so true can come with a
// box that clipping has emptied. With unite, out must hold a valid box on entry, and the clip
// applies to the union. callerUnits divides the box by the scale.
bool PaintOps::getChangedBounds(ImageBox* out, bool sinceReset, bool unite, bool callerUnits) {
    if (implementation)
        return implementation->getChangedBounds(out, sinceReset, unite, callerUnits);
    ImageBox* b = sinceReset ? &changedSinceReset : &changedSinceRead;
    const bool result = b->nx > 0 && b->ny > 0;
    ImageBox scaled;
    const ImageBox* use = b;
    if (callerUnits && (scaleX != 1.0f || scaleY != 1.0f)) {
        scaled = ImageBox(int32_t(std::floor(float(b->x) / scaleX)),
                          int32_t(std::floor(float(b->y) / scaleY)), 0,
                          int32_t(std::ceil(float(b->nx) / scaleX)),
                          int32_t(std::ceil(float(b->ny) / scaleY)), 1);
        use = &scaled;
    }
    if (unite)
        uniteBox(out, use);
    else
        *out = *use;
    clipToTarget(out, callerUnits);
    // Zero extents are enough to empty the box, because uniteBox then takes the start from the
    // next box added.
    if (!sinceReset)
        changedSinceRead.nx = changedSinceRead.ny = 0;
    return result;
}

// Smart images are left alone, as their data is not confined to 0..size.
void PaintOps::clipToTarget(ImageBox* box, bool callerUnits) {
    if (!target || isSmartImage(target))
        return;
    // The far edges are taken before the start is moved to 0, or the box would shift: x -5 with nx
    // 20 on a width of 10 has its edge at 15 and becomes x 0, nx 10.
    const int32_t r = box->x + box->nx;
    const int32_t t = box->y + box->ny;
    target->validate();
    int32_t w = target->sizeX;
    int32_t h = target->sizeY;
    if (box->x < 0)
        box->x = 0;
    if (box->y < 0)
        box->y = 0;
    if (callerUnits && (scaleX != 1.0f || scaleY != 1.0f)) {
        w = int32_t(std::floor(float(w) / scaleX));
        h = int32_t(std::floor(float(h) / scaleY));
    }
    box->nx = (r < w ? r : w) - box->x;
    box->ny = (t < h ? t : h) - box->y;
}

// Joins each axis by itself. An extent of 0 in dst means empty and takes over src; an empty src
// changes nothing. Start 2, extent 3 joined with start 8, extent 4 has last pixels 4 and 11,
// giving start 2, extent 10.
void PaintOps::uniteBox(ImageBox* dst, const ImageBox* src) {
    auto axis = [](int32_t& start, int32_t& extent, int32_t srcStart, int32_t srcExtent) {
        if (extent == 0) {
            start = srcStart;
            extent = srcExtent;
        } else if (srcExtent > 0) {
            const int32_t a = start + extent - 1, b = srcStart + srcExtent - 1;
            const int32_t last = a > b ? a : b;
            start = start < srcStart ? start : srcStart;
            extent = last - start + 1;
        }
    };
    axis(dst->x, dst->nx, src->x, src->nx);
    axis(dst->y, dst->ny, src->y, src->ny);
}

// Unlike uniteBox, this gives empty boxes no special treatment, so their position still counts:
// start 10, extent 5 grown by start 0, extent 0 becomes start 0, extent 15.
void PaintOps::growBox(ImageBox* dst, const ImageBox* src) {
    auto axis = [](int32_t& start, int32_t& extent, int32_t srcStart, int32_t srcExtent) {
        const int32_t endA = start + extent, endB = srcStart + srcExtent;
        const int32_t end = endA > endB ? endA : endB;
        start = start < srcStart ? start : srcStart;
        extent = end - start;
    };
    axis(dst->x, dst->nx, src->x, src->nx);
    axis(dst->y, dst->ny, src->y, src->ny);
}

// Both records take every box, since each is emptied at a different time.
void PaintOps::addChangedBox(const ImageBox* box) {
    uniteBox(&changedSinceRead, box);
    uniteBox(&changedSinceReset, box);
}
