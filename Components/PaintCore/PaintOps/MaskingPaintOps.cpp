/*
 * Confines painting to what a mask allows by painting first and then putting the old pixels back.
 * Before an operation the affected region is captured, the base class paints, and the capture is
 * blended back through the mask: 255 restores the old pixel, 0 keeps the new one. Single
 * operations do this at once, while stamps in a batch share one growing capture that is restored
 * when the batch ends. Reads in between get a separate copy with the restore already applied. A
 * mask position is the target position plus the mask offset.
 */
#include "Components/PaintCore/PaintOps/MaskingPaintOps.h"

#include <new>

#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/XYStream.h"
#include "Components/PaintCore/Stores/SmartPageDirectory.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

bool isEmptyBox(const ImageBox& b) {
    return b.nx <= 0 || b.ny <= 0 || b.nz <= 0;
}

// The box a stamp of radius r centred at (px, py) can touch, with a pixel of
// margin on every side (truncation toward zero, as the renderers place it).
ImageBox stampBox(float px, float py, float r) {
    // For px = 10.5 and r = 3 this gives int(7.5) - 1 = 6 on the left and int(13.5) + 1 = 14 on
    // the right, so 9 columns. The margin also makes up for truncation at negative positions: -2.5
    // becomes -2, then -3.
    const int32_t x0 = int32_t(px - r) - 1;
    const int32_t y0 = int32_t(py - r) - 1;
    return ImageBox(x0, y0, 0, int32_t(px + r) + 1 - x0 + 1, int32_t(py + r) + 1 - y0 + 1, 1);
}

const ImageBox kNoBox{0, 0, 0, 0, 0, 1};

} // namespace

MaskingPaintOps::MaskingPaintOps(ilImage* image, ilImage* m, int ox, int oy)
    : PaintOps(image, 1), mask(m), maskOffsetX(ox), maskOffsetY(oy) {
    if (mask)
        mask->ref();
    initialiseFields();
}

// The reference taken on the stamp here balances the release in attachInner(), which then takes
// its own, so one reference remains.
MaskingPaintOps::MaskingPaintOps(PaintOps* inner, ilImage* m, int ox, int oy)
    : mask(m), maskOffsetX(ox), maskOffsetY(oy) {
    stamp = inner ? inner->getStamp() : nullptr;
    refStampResource(stamp);
    if (mask)
        mask->ref();
    attachInner(inner);
    initialiseFields();
}

// Called last by both constructors; it must leave the mask, its offsets and the stamp alone, since
// they are set by then.
void MaskingPaintOps::initialiseFields() {
    pendingBox = kNoBox;
    lastStampX = lastStampY = 0;
    hasLastStamp = false;
    lastStampRadius = 0.997f;
    readImage = nullptr;
    readPaintOps = nullptr;
    capture = nullptr;
    shrunkMask = nullptr;
    restorePending = false;
    inBatch = false;
    capturedBox = kNoBox;
}

MaskingPaintOps::~MaskingPaintOps() {
    // An open batch still has pixels to restore, which needs the capture and the mask, so this
    // precedes every release.
    if (inBatch)
        endBatch();
    if (capture) {
        capture->unref();
        capture = nullptr;
    }
    unrefStampResource(stamp);
    stamp = nullptr;
    if (mask)
        mask->unref();
    mask = nullptr;
    // The operations go before the image they draw on.
    if (readPaintOps)
        readPaintOps->unref();
    readPaintOps = nullptr;
    if (readImage)
        readImage->unref();
    readImage = nullptr;
}

int MaskingPaintOps::setStampRef(Stamp* s) {
    // The new stamp is referenced before the old one is released, so setting the same stamp again
    // cannot drop its last reference.
    refStampResource(s);
    unrefStampResource(stamp);
    stamp = s;
    return PaintOps::setStamp(s, nullptr);
}

// Takes over the stamp of the inner operations; without any, no stamp is held.
void MaskingPaintOps::attachInner(PaintOps* inner) {
    attach(inner, 0);
    unrefStampResource(stamp);
    stamp = inner ? inner->getStamp() : nullptr;
    refStampResource(stamp);
}

void MaskingPaintOps::shrinkWrapMask() {
    if (ilSmartImage* smart = smartImageOf(mask))
        smart->shrinkWrap(false);
}

void MaskingPaintOps::setMask(ilImage* m, int ox, int oy) {
    maskOffsetX = ox;
    maskOffsetY = oy;
    if (!m || inBatch)
        return;
    // Referenced before the old mask is released, because both may be the same image.
    m->ref();
    if (mask)
        mask->unref();
    mask = m;
    // The same mask set again, say with another offset, is not shrink-wrapped a second time.
    // shrunkMask holds no reference and serves for comparison only.
    if (m != shrunkMask) {
        shrinkWrapMask();
        shrunkMask = m;
    }
}

// The value the mask has outside its data, as a byte of its first channel: 255 blocks paint there
// and 0 lets it through.
int MaskingPaintOps::maskFillByte() {
    mask->validate();
    PixelValue fill;
    fill.convert(mask->getFillValue(), DataType::UChar, mask->channels > 0 ? mask->channels : 1);
    return fill.samples[0];
}

// True when the box lies wholly where the mask's fill of 255 applies. With data at x 0..99 and
// offset 10, a box at x 95..99 maps to 105..109, misses the data and is fully masked.
bool MaskingPaintOps::isFullyMasked(const ImageBox& box) {
    // Without a mask nothing is masked.
    if (!mask || maskFillByte() != 255)
        return false;
    ImageBox shifted = box;
    shifted.x += maskOffsetX;
    shifted.y += maskOffsetY;
    return isEmptyBox(ImageBox::intersect(shifted, imageDataBounds(mask)));
}

// Finds the part of the box that needs capture and restore, in target coordinates. With data at x
// 0..99, offset 10 and fill 0, the data covers target x -10..89, so a box at 80..99 gives 80..89;
// with any other fill the whole box is needed.
bool MaskingPaintOps::regionOf(const ImageBox& box, ImageBox& region) {
    if (!mask)
        return false;
    ImageBox data = imageDataBounds(mask);
    if (isEmptyBox(data))
        return false;
    data.x -= maskOffsetX;
    data.y -= maskOffsetY;
    // Outside its data a mask of fill 0 keeps every result: only the part
    // over its data needs work.
    region = maskFillByte() == 0 ? ImageBox::intersect(box, data) : box;
    return !isEmptyBox(region);
}

// Must run before the pixels are painted, since it is the old content that has to be kept.
void MaskingPaintOps::captureRegion(const ImageBox& box) {
    ImageBox region;
    if (!regionOf(box, region))
        return;
    if (!restorePending) {
        ilImage* t = getTarget();
        if (!t)
            return;
        capture = new (std::nothrow) ilSmartImage(t);
        if (!capture)
            return;
        capture->ref();
        capture->clearRegion(&region);
        capturedBox = region;
        restorePending = true;
        return;
    }
    // Later regions join the same capture, and capturedBox grows to the box around them all, which
    // finishRegion() restores in one go.
    capture->clearRegion(&region);
    uniteBox(&capturedBox, &region);
}

// Works on the target when ops is this object, and on the private copy when called for
// getReadImage().
void MaskingPaintOps::restoreThroughMask(PaintOps* ops, const ImageBox& box) {
    ImageBox region;
    if (!capture || !regionOf(box, region))
        return;
    int src = 1, dst = 0;
    ops->getBlendFunc(&src, &dst);
    // The capture is released after the restore: the operations must not
    // keep pointing at it.
    ilImage* previousRestore = ops->getRestoreImage();
    ops->setRestoreImage(capture);
    ops->setRestoreMode(true);
    // Factors ONE and ONE_MINUS_SRC_ALPHA: with a mask value of 128, an old 200 and a painted 100
    // give about 150. The copy below names the base method explicitly, because this class's own
    // rect_copy would capture and restore again.
    ops->setBlendFunc(1, 7);
    (void)ops->PaintOps::rect_copy(region.x, region.y, region.nx, region.ny, mask,
                                   region.x + maskOffsetX, region.y + maskOffsetY, nullptr, 1.0f,
                                   1.0f);
    // Restore mode, restore image and blend factors are put back, so the next stroke operation
    // does not see this one's settings.
    ops->setRestoreMode(false);
    ops->setRestoreImage(previousRestore);
    ops->setBlendFunc(src, dst);
}

// With nothing captured it only empties the boxes, so it may follow any operation.
void MaskingPaintOps::finishRegion() {
    if (restorePending) {
        restoreThroughMask(this, capturedBox);
        if (capture)
            capture->unref();
        capture = nullptr;
    }
    pendingBox = kNoBox;
    capturedBox = kNoBox;
    restorePending = false;
}

// Runs one operation in the fixed order capture, paint, restore. A fully masked box counts as
// success, and the operation is not run at all. Inside a batch the restore also covers what
// earlier stamps captured.
template <class Operation> int MaskingPaintOps::masked(const ImageBox& box, Operation operation) {
    if (isFullyMasked(box))
        return 0;
    captureRegion(box);
    const int result = operation();
    finishRegion();
    return result;
}

int MaskingPaintOps::writeRect(int x, int y, int nx, int ny, const void* pixels,
                               PixelLayout* layout) {
    return masked(ImageBox(x, y, 0, nx, ny, 1),
                  [&] { return PaintOps::writeRect(x, y, nx, ny, pixels, layout); });
}

int MaskingPaintOps::writePixels(int x, int y, int nx, int ny, const void* pixel,
                                 PixelLayout* layout) {
    return masked(ImageBox(x, y, 0, nx, ny, 1),
                  [&] { return PaintOps::writePixels(x, y, nx, ny, pixel, layout); });
}

int MaskingPaintOps::rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                               PixelLayout* layout, float factorX, float factorY) {
    return masked(ImageBox(x, y, 0, nx, ny, 1), [&] {
        return PaintOps::rect_copy(x, y, nx, ny, source, srcX, srcY, layout, factorX, factorY);
    });
}

// Reads through getReadImage(), so paint that the mask will take back is not seen during a batch.
int MaskingPaintOps::readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout) {
    ImageBox box(x, y, 0, nx, ny, 1);
    ilImage* image = getReadImage(&box);
    if (!image)
        return -1;
    return image->readRegion(x, y, 0, nx, ny, 1, pixels, x, y, 0, nx, ny, 1, layout);
}

ilImage* MaskingPaintOps::getReadImage(ImageBox* box) {
    ilImage* t = getTarget();
    // With nothing waiting to be restored the target is already right and no copy is needed.
    if (!restorePending || !t || !box)
        return t;
    t->validate();
    // The copy has 1 channel for a one-channel target and 4 for any other.
    const int channels = t->channels == 1 ? 1 : 4;
    if (readImage && (readImage->validate(), readImage->channels != channels)) {
        // Made for a target of another channel count: the restore could not
        // address its pages.
        readPaintOps->unref();
        readPaintOps = nullptr;
        readImage->unref();
        readImage = nullptr;
    }
    if (!readImage) {
        PixelValue fill;
        fill.convert(t->getFillValue(), DataType::UChar, channels);
        readImage = new (std::nothrow) ilSmartImage(fill);
        if (!readImage)
            return t;
        readImage->ref();
        readPaintOps = new (std::nothrow) PaintOps(readImage, 1);
        if (!readPaintOps) {
            readImage->unref();
            readImage = nullptr;
            return t;
        }
        readPaintOps->ref();
        readPaintOps->setBlendFunc(1, 7);
    }
    // Only the requested box is copied and then restored in the copy; the target keeps its
    // unrestored paint until finishRegion(). The returned image belongs to this object, and a
    // later call may overwrite or replace it.
    readImage->copyRegionFrom(box->x, box->y, 0, box->nx, box->ny, 1, t, box->x, box->y, 0, nullptr,
                              true);
    restoreThroughMask(readPaintOps, *box);
    return readImage;
}

// With a fill of 255 paint can last only over the mask's data, so the bounds are cut to it; with
// any other fill the base bounds stand.
ImageBox* MaskingPaintOps::getTargetBounds(ImageBox* out) {
    if (!mask || maskFillByte() != 255)
        return PaintOps::getTargetBounds(out);
    shrinkWrapMask();
    ImageBox base;
    PaintOps::getTargetBounds(&base);
    // Mask coordinates are target coordinates plus the offset.
    ImageBox data = imageDataBounds(mask);
    data.x -= maskOffsetX;
    data.y -= maskOffsetY;
    *out = ImageBox::intersect(base, data);
    return out;
}

bool MaskingPaintOps::joinsStamps() {
    return PaintOps::joinsStamps();
}

int MaskingPaintOps::setStrokeActive(int active, int flagA, int flagB) {
    const int result = PaintOps::setStrokeActive(active, flagA, flagB);
    // The first stamp of a new stroke must not be joined to the last one of the stroke before.
    hasLastStamp = false;
    return result;
}

void MaskingPaintOps::beginBatch() {
    // A batch still open is finished first, so its capture is restored before the pending box is
    // emptied.
    if (inBatch)
        endBatch();
    pendingBox = kNoBox;
    hasLastStamp = false;
    inBatch = true;
    PaintOps::beginBatch();
}

void MaskingPaintOps::endBatch() {
    // The base ends its batch before the restore, so anything it paints on ending is masked as
    // well.
    PaintOps::endBatch();
    if (inBatch) {
        inBatch = false;
        finishRegion();
    }
}

int MaskingPaintOps::stampPolyline(const float (*points)[2], int count, int unused) {
    // Without points there is nothing to bound or to stamp.
    if (count < 1 || !points)
        return 0;
    const float r = stampRadius(stamp);
    float minX, minY, maxX, maxY;
    int first;
    // When stamps are joined, the stroke runs on from the last stamp, so the box has to start
    // there and not at the first new point.
    if (joinsStamps() && hasLastStamp) {
        minX = maxX = lastStampX;
        minY = maxY = lastStampY;
        first = 0;
    } else {
        minX = maxX = points[0][0];
        minY = maxY = points[0][1];
        first = 1;
    }
    for (int i = first; i < count; ++i) {
        const float x = points[i][0], y = points[i][1];
        // The else is enough because minimum and maximum start from the same point: a value below
        // the minimum cannot exceed the maximum.
        if (x < minX)
            minX = x;
        else if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        else if (y > maxY)
            maxY = y;
    }
    // Points from x = 10 to 20 with radius 2 give 7 on the left and 23 on the right, so 17
    // columns.
    const int32_t x0 = int32_t(minX - r) - 1;
    const int32_t y0 = int32_t(minY - r) - 1;
    const ImageBox box(x0, y0, 0, int32_t(maxX + r) + 1 - x0 + 1, int32_t(maxY + r) + 1 - y0 + 1,
                       1);
    // Restored at once, also inside a batch.
    const int result = masked(box, [&] { return PaintOps::stampPolyline(points, count, unused); });
    // Remembered even if the mask blocked everything, so the next joined stamp starts from the
    // true position.
    lastStampX = points[count - 1][0];
    lastStampY = points[count - 1][1];
    hasLastStamp = true;
    lastStampRadius = r;
    return result;
}

int MaskingPaintOps::stampAt(XYStream* positions, int unused) {
    // Without a mask there is nothing to capture, so the base may walk the whole stream itself.
    if (!mask)
        return PaintOps::stampAt(positions, unused);
    if (!positions)
        return 0;
    // The scratch of the walk (the position and its boxes) is this call's
    // own.
    int result = 0;
    float p[2];
    while (result == 0 && positions->next(p)) {
        const float r = stampRadius(stamp);
        ImageBox b = stampBox(p[0], p[1], r);
        // Decided on the stamp's own box, before that box grows by the last stamp and the pending
        // area.
        const bool blocked = isFullyMasked(b);
        if (joinsStamps() && hasLastStamp) {
            // Uses the radius the last stamp had, which may differ from the present one.
            const ImageBox last = stampBox(lastStampX, lastStampY, lastStampRadius);
            uniteBox(&b, &last);
        }
        uniteBox(&b, &pendingBox);
        // Captures go by whole pages, so a run of stamps captures each page
        // once.
        ImageBox::alignToTiles(&b);
        // Only the parts outside pendingBox are captured, so pixels already painted in this run
        // are not captured again in their new state.
        BoxDifferenceIterator pieces(b, pendingBox);
        while (pieces.next())
            captureRegion(pieces.piece);
        if (!blocked) {
            const float point[1][2] = {{p[0], p[1]}};
            result = PaintOps::stampPolyline(point, 1, unused);
        }
        // Advanced for blocked stamps too: their area is captured, and the next joined stamp
        // starts from this position.
        pendingBox = b;
        lastStampX = p[0];
        lastStampY = p[1];
        hasLastStamp = true;
        lastStampRadius = r;
        // Outside a batch each stamp is restored by itself, which also empties pendingBox for the
        // next one.
        if (!inBatch)
            finishRegion();
    }
    return result;
}
