/*
 * Keeps the state that decides how software painting blends into a target image, and reads, copies
 * and fills rectangles of that image. Caller pixels are wrapped in a memory image and sent through
 * rect_copy, while a constant colour that needs no blending is filled straight into the target.
 * The channel enables are folded into one 32-bit mask, rebuilt whenever the setters here change
 * them. To preserve transparency, beginSnapshot has to run before a piece of a page is painted and
 * endSnapshot after it, because the second reapplies alpha from what the first saved.
 */
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PageList.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintOpsScalePrivate.h"
#include "Components/PaintCore/PaintOps/StampImpl.h"
#include "Components/PaintCore/Pixel/Split16Primitives.h"

// Passing 0 keeps the base from creating a further implementation. The mask is computed in the
// body because it reads the target and enables that the base part holds.
SoftPaintOps::SoftPaintOps(ilImage* image) : PaintOps(image, 0), pageCache(new PageList) {
    updateChannelWriteMask();
}

SoftPaintOps::~SoftPaintOps() {
    delete feedbackRenderer;
    delete separateRenderer;
    delete imageRenderer;
    // stampRenderer is cleared without a delete of its own: it selects one of the renderers owned
    // here, and a second delete would free that one twice.
    feedbackRenderer = separateRenderer = imageRenderer = stampRenderer = nullptr;
    setStrokeImage(nullptr);
    delete pageCache;
    pageCache = nullptr;
    unrefStampResource(stamp);
    stamp = nullptr;
    stampBuffer.reset();
    delete preserveSnapshot;
    delete preserveSnapshot2;
    preserveSnapshot = preserveSnapshot2 = nullptr;
}

// ------------------------------------------------------------ blend state

void SoftPaintOps::updateChannelWriteMask() {
    int n = 0;
    if (target) {
        target->validate();
        n = target->channels;
    }
    // Channel 0 owns the top byte and channel 3 the lowest, so enables of 1, 0, 1, 1 on a
    // four-channel target give 0xFF00FFFF. Enables beyond the target's channel count are ignored,
    // leaving their bytes set.
    uint32_t mask = 0xFFFFFFFFu;
    if (channelMask) {
        if (channelMask[0] == 0)
            mask &= 0x00FFFFFFu;
        if (n > 1 && channelMask[1] == 0)
            mask &= 0xFF00FFFFu;
        if (n > 2 && channelMask[2] == 0)
            mask &= 0xFFFF00FFu;
        if (n > 3 && channelMask[3] == 0)
            mask &= 0xFFFFFF00u;
    }
    channelWriteMask = mask;
}

int SoftPaintOps::setChannelMask(int c0, int c1, int c2, int c3) {
    if (channelMask) {
        channelMask[0] = c0;
        // Only a four-channel target takes c1 to c3; for other targets the old enables stay
        // stored. The comma expression validates the image before its channel count is read.
        if (target && (target->validate(), target->channels == 4)) {
            channelMask[1] = c1;
            channelMask[2] = c2;
            channelMask[3] = c3;
        }
    }
    updateChannelWriteMask();
    return 0;
}

int SoftPaintOps::setChannelMaskArray(const int* enables) {
    if (channelMask && enables && target) {
        target->validate();
        // The enable array has four entries, so a target with more channels must not write past
        // it.
        const int n = target->channels < 4 ? target->channels : 4;
        for (int i = 0; i < n; ++i)
            channelMask[i] = enables[i];
    }
    updateChannelWriteMask();
    return 0;
}

int SoftPaintOps::setBlendFunc(int src, int dst) {
    srcFactor = src;
    dstFactor = dst;
    return 0;
}

int SoftPaintOps::getBlendFunc(int* src, int* dst) {
    *src = srcFactor;
    *dst = dstFactor;
    return 0;
}

bool SoftPaintOps::isPaintMode1() {
    return paintMode == 1;
}
void SoftPaintOps::setPaintMode1(bool on) {
    setPaintMode(on ? 1 : 0);
}
float SoftPaintOps::getModeParam1() {
    return modeParam1;
}
void SoftPaintOps::setModeParam1(float value) {
    modeParam1 = value;
}
float SoftPaintOps::getModeParam2() {
    return modeParam2;
}
void SoftPaintOps::setModeParam2(float value) {
    modeParam2 = value;
}
float SoftPaintOps::getModeParam3() {
    return modeParam3;
}
void SoftPaintOps::setModeParam3(float value) {
    modeParam3 = value;
}
bool SoftPaintOps::isPaintMode2() {
    return paintMode == 2;
}
bool SoftPaintOps::isPaintMode3() {
    return paintMode == 3;
}
bool SoftPaintOps::isPaintMode4() {
    return paintMode == 4;
}
int SoftPaintOps::getPaintMode() {
    return paintMode;
}
// Rebinding happens only on a real change and with a stamp set. A stamp on the feedback renderer
// is left as it is, because the rebind passes a null callback.
void SoftPaintOps::setPaintMode(int mode) {
    const int old = paintMode;
    paintMode = mode;
    // Which renderer a stamp needs depends on the mode (the smear modes
    // carry their colour in the separate renderer): a change picks again.
    if (mode != old && stamp && (!stampRenderer || stampRenderer != feedbackRenderer))
        (void)setStamp(stamp, nullptr);
}
void SoftPaintOps::setPreserveTransparency(int value) {
    preserveTransparency = value;
}
int SoftPaintOps::getPreserveTransparency() {
    return preserveTransparency;
}

void SoftPaintOps::copyPaintModeTo(PaintOps* other) {
    // The parameter goes first so that it is already in place if setPaintMode makes the other
    // object rebind its stamp.
    other->setModeParam1(modeParam1);
    other->setPaintMode(paintMode);
}

// Locks are counted: two successful locks need two unlocks to bring the count back to 0. A lock is
// refused, and not counted, while either scale differs from 1. A surplus unlock leaves the count
// at 0 and still returns true.
bool SoftPaintOps::lockUnscaled(int lock) {
    if (lock) {
        if (scaleX != 1.0f || scaleY != 1.0f)
            return false;
        ++unscaledLockCount;
        return true;
    }
    if (unscaledLockCount > 0)
        --unscaledLockCount;
    return true;
}

bool SoftPaintOps::isUnscaled() {
    return scaleX == 1.0f && scaleY == 1.0f;
}

// ----------------------------------------------------- restore and coverage

ilImage* SoftPaintOps::getRestoreImage() {
    return restoreImage;
}

void SoftPaintOps::setRestoreImage(ilImage* image) {
    // An image that is not a smart image clears the current restore image instead of being
    // ignored.
    restoreImage = isSmartImage(image) ? image : nullptr;
}

void SoftPaintOps::setRestoreMode(bool on) {
    restoreMode = on;
}

bool SoftPaintOps::getRestoreMode() {
    return restoreMode;
}

ilImage* SoftPaintOps::getCoverageMask() {
    return coverageMask;
}

void SoftPaintOps::setCoverageMask(ilImage* mask) {
    coverageMask = mask;
}

// -------------------------------------------------- pixel reads and writes

namespace {

// A caller buffer handed to a write: its format (the layout's where it names
// one, the target's otherwise) and the layout handed on to rect_copy, which
// then describes the target; the caller's channel map has no effect.
struct CallerBuffer {
    int32_t channels;
    int32_t dataType;
    int32_t order;
    int32_t coordinateSpace;
    PixelLayout targetLayout;
    PixelLayout* handed = nullptr;

    // Starts from the target's format and overrides only the fields the layout sets. A layout with
    // 3 channels and data type 0, on a four-channel UChar target, describes a three-channel UChar
    // buffer. With no layout, handed stays null.
    CallerBuffer(ilImage* target, const PixelLayout* layout) {
        target->validate();
        channels = target->channels;
        dataType = target->dataType;
        order = target->order;
        coordinateSpace = target->coordinateSpace;
        if (!layout)
            return;
        if (layout->channels > 0)
            channels = layout->channels;
        if (layout->dataType != 0)
            dataType = layout->dataType;
        if (layout->order != 0)
            order = layout->order;
        if (layout->coordinateSpace != 0)
            coordinateSpace = layout->coordinateSpace;
        targetLayout.setFromImage(target);
        targetLayout.channelList = nullptr;
        handed = &targetLayout;
    }
    // handed may point at this object's own targetLayout, so a member-wise copy would point into
    // the original and dangle once that was gone.
    CallerBuffer(const CallerBuffer&) = delete;
    CallerBuffer& operator=(const CallerBuffer&) = delete;
};

} // namespace

int SoftPaintOps::readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout) {
    if (!target)
        return -1;
    const int32_t status =
        target->readRegion(x, y, 0, nx, ny, 1, pixels, x, y, 0, nx, ny, 1, layout);
    return status == 0 ? 0 : -1;
}

int SoftPaintOps::writeRect(int x, int y, int nx, int ny, const void* pixels, PixelLayout* layout) {
    // An empty rectangle counts as success even with a null target or null pixels; a missing
    // pointer fails only when there is something to write.
    if (!target || !pixels || nx <= 0 || ny <= 0)
        return nx <= 0 || ny <= 0 ? 0 : -1;
    const CallerBuffer f(target, layout);
    // The caller's pixels are only read: every blend of a caller buffer
    // takes it as the source.
    ilDKMemoryImg* view = new (std::nothrow) ilDKMemoryImg(
        const_cast<void*>(pixels), ilSize(nx, ny, 1, f.channels), f.dataType, f.order);
    if (!view)
        return -1;
    // The reference held across rect_copy keeps the view alive even if the callee takes and drops
    // one of its own.
    view->ref();
    view->setCoordinateSpace(f.coordinateSpace);
    const int result = rect_copy(x, y, nx, ny, view, 0, 0, f.handed, 1.0f, 1.0f);
    view->unref();
    return result;
}

int SoftPaintOps::writePixels(int x, int y, int nx, int ny, const void* pixel,
                              PixelLayout* layout) {
    if (nx <= 0 || ny <= 0)
        return 0;
    if (!target || !pixel)
        return -1;
    // An opaque colour laid OVER what is there replaces it exactly (the
    // kept share of the target is 255 - 255 = 0), so it is a plain fill,
    // when nothing else (a coverage mask, a paint mode, kept transparency)
    // would shape the copy.
    const bool opaqueOver = !layout && channelWriteMask == 0xFFFFFFFFu && srcFactor == 1 &&
                            dstFactor == 7 && paintMode == 0 && !coverageMask &&
                            preserveTransparency == 0 && !restoreMode && target->channels == 4 &&
                            target->dataType == DataType::UChar &&
                            static_cast<const uint8_t*>(pixel)[3] == 255;
    // The direct fill is taken for the opaque case above, or for the pair (1, 0) with no layout
    // and all channels writable. An alpha of 254 under (1, 7) therefore goes through rect_copy,
    // since part of the target still shows.
    if (!opaqueOver &&
        (layout || channelWriteMask != 0xFFFFFFFFu || srcFactor != 1 || dstFactor != 0)) {
        const CallerBuffer f(target, layout);
        const PixelValue wanted(f.dataType, f.channels, pixel);
        // The constant image is kept between calls, so repeated writes of one colour skip setting
        // it again.
        if (constImage.getFillValue() != wanted) {
            const int32_t status = constImage.setFillValue(wanted);
            if (status != 0)
                return status;
        }
        return rect_copy(x, y, nx, ny, &constImage, 0, 0, f.handed, 1.0f, 1.0f);
    }
    // Both edges are rounded and the extent is their difference, so abutting rectangles stay
    // abutting. At scale 1.5, x 1 with nx 3 becomes start 2, extent 4, and x 4 with nx 1 becomes
    // start 6, extent 2. A rectangle can shrink to nothing: x 0 with nx 1 at scale 0.25 has extent
    // 0.
    const ScaledSpan sx = scaleSpan(scaleX, x, nx);
    const ScaledSpan sy = scaleSpan(scaleY, y, ny);
    if (sx.extent <= 0 || sy.extent <= 0)
        return 0;
    const int32_t status =
        target->fillRegion(sx.start, sy.start, 0, sx.extent, sy.extent, 1, pixel, nullptr, nullptr);
    if (status == 0) {
        // The box is recorded only after a successful fill and in scaled target units, not in the
        // caller's.
        const ImageBox box(sx.start, sy.start, 0, sx.extent, sy.extent, 1);
        addChangedBox(&box);
    }
    return status;
}

int SoftPaintOps::pasteImageAt(ilImage*, int, int, float, int) {
    return 0;
}

int SoftPaintOps::copyImageAt(ilImage* image, int x, int y, float, int) {
    if (!image)
        return -1;
    image->validate();
    // The position is negated: at scale 1, x 10 and y 20 put image pixel (10, 20) at the target's
    // origin.
    return rect_copy(-x, -y, image->sizeX, image->sizeY, image, 0, 0, nullptr, 1.0f, 1.0f);
}

// ------------------------------------------------- preserve transparency

namespace {

// A copy of the first `rows` rows of a page of `stride` pixels per row.
ilDKMemoryImg* snapshotRows(const uint32_t* pixels, int stride, int rows) {
    ilDKMemoryImg* copy = new (std::nothrow)
        ilDKMemoryImg(ilSize(stride, rows, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    if (!copy)
        return nullptr;
    if (copy->validate() != 0 || !copy->getBuffer()) {
        delete copy;
        return nullptr;
    }
    // Whole rows from row 0 are copied, so a pixel keeps the same x, y and stride in the copy.
    // Widening before multiplying keeps the byte count from overflowing int.
    std::memcpy(copy->getBuffer(), pixels, std::size_t(stride) * std::size_t(rows) * 4);
    return copy;
}

} // namespace

void SoftPaintOps::beginSnapshot(int, int y, int width, int rows, uint32_t* targetPixels,
                                 uint32_t* strokePixels, int stride, int bytesPerPixel) {
    if (bytesPerPixel != 4 || preserveTransparency != 1 || width <= 0 || rows <= 0 ||
        !targetPixels || stride <= 0)
        return;
    // Only the page rows down to the piece's last row are read back, so only
    // they are saved (a page of a memory image may be shorter than wide).
    delete preserveSnapshot;
    // For a stride of 256, y 40 and 20 rows, 60 rows or 61440 bytes are saved. If this allocation
    // fails the pointer is null, and endSnapshot then returns without reapplying any alpha.
    preserveSnapshot = snapshotRows(targetPixels, stride, y + rows);
    delete preserveSnapshot2;
    preserveSnapshot2 = strokePixels ? snapshotRows(strokePixels, stride, y + rows) : nullptr;
}

void SoftPaintOps::endSnapshot(int x, int y, int width, int rows, uint32_t* targetPixels,
                               uint32_t* strokePixels, int stride, int) {
    if (!preserveSnapshot)
        return;
    preserveSnapshot->validate();
    const uint32_t* savedHigh = static_cast<const uint32_t*>(preserveSnapshot->getBuffer());
    // Stroke pixels take part only when they are given now and were also saved at the start;
    // otherwise the target alone is handled.
    const uint32_t* savedLow = (strokePixels && preserveSnapshot2)
                                   ? static_cast<const uint32_t*>(preserveSnapshot2->getBuffer())
                                   : nullptr;
    if (targetPixels && savedHigh)
        Pixel::reapplySavedAlpha(x, y, width, rows, preserveSnapshot->sizeX, stride, targetPixels,
                                 savedLow ? strokePixels : nullptr, savedHigh, savedLow);
    // Releasing both copies ends the pair, so a further endSnapshot without a new beginSnapshot
    // does nothing.
    delete preserveSnapshot;
    delete preserveSnapshot2;
    preserveSnapshot = preserveSnapshot2 = nullptr;
}
