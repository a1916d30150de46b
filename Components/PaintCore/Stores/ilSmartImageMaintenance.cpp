// Trimming and page maintenance of the smart image: shrinking the data
// bounds to what the pixels need, widening them by a margin, constant tests,
// the premultiplied-alpha repair and the prefetch of swapped pages.

#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/SwapFile.h"

// A null page counts as not empty, so callers keep its area. A page in memory is not empty either,
// even when each of its pixels equals the fill value: it has to be collapsed to a constant page
// first, which is why trimEmptyPages calls tryCollapse before this test.
bool ilSmartImage::isEmptyPage(const SmartPage* page) const {
    if (!page || page->state != SmartPage::StateConstant)
        return false;
    const PixelValue value(DataType::UChar, channels, &page->constantValue);
    return value == fillValue;
}

// Works in whole pages only; shrinkWrap does the pixel-exact part. With bounds from x = 10, 300
// wide, and just the page at 0 holding other pixels, kept covers 0 to 128 and the intersection
// leaves x = 10, nx = 118. When no page is kept, the bounds become empty.
void ilSmartImage::trimEmptyPages() {
    checkConsistency(directory.fillPage != nullptr);
    if (fillValue.channels == 1 && fillValue.samples[0] != 0)
        return; // a mask with a non-zero fill keeps its bounds
    if (dataBounds.nx <= 0 || dataBounds.ny <= 0 || dataBounds.nz <= 0)
        return;
    SmartPageList list;
    list.build(directory, dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, 0, false);
    ImageBox kept(0, 0, 0, 0, 0, 0);
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        h->tryCollapse(nullptr);
        if (isEmptyPage(h->page))
            continue;
        extendRange(kept.x, kept.nx, px, kSmartPageSize);
        extendRange(kept.y, kept.ny, py, kSmartPageSize);
        extendRange(kept.z, kept.nz, 0, 1);
    }
    setDataBounds(ImageBox::intersect(dataBounds, kept), true);
    checkConsistency(directory.fillPage != nullptr);
}

// Tests a line one pixel thick against the fill value. In each page crossed, all 128 pixels of the
// line are compared, not only those inside the data bounds. A constant page of another value, or a
// page that is not in memory after realize, makes the line count as not empty.
bool ilSmartImage::isLineEmpty(const ImageBox& line, bool row) {
    const ImageBox box = ImageBox::intersect(line, dataBounds);
    SmartPageList list;
    list.build(directory, box.x, box.y, box.nx, box.ny, 0, true);
    const uint32_t word = fillWord();
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        // A page that cannot be read keeps its line.
        if (!h->realize(SmartPageHandle::RealizeRead))
            return false;
        const SmartPage* page = h->page;
        if (isEmptyPage(page))
            continue;
        if (page->state != SmartPage::StateInMemory)
            return false;
        // Pixels lie row by row, so a row is walked in steps of 1 and a column in steps of 128. In
        // the page at 128, row 130 starts at index (130 - 128) * 128 = 256, while column 130
        // starts at 2 and goes on with 130, 258 and so on.
        const int32_t step = row ? 1 : kSmartPageSize;
        const int32_t first = row ? (line.y - py) * kSmartPageSize : line.x - px;
        for (int32_t k = 0; k < kSmartPageSize; ++k) {
            const int32_t i = first + k * step;
            const uint32_t pixel = page->bytesPerPixel == 1
                                       ? static_cast<const uint8_t*>(page->data)[i]
                                       : static_cast<const uint32_t*>(page->data)[i];
            // A one-byte page is compared with the low byte of the fill word only, since its pixel
            // is widened from a single byte.
            if (pixel != (page->bytesPerPixel == 1 ? (word & 0xffu) : word))
                return false;
        }
    }
    return true;
}

// Shared exit of shrinkWrap for an image with nothing left in it. The data bounds get zero width
// and height, yet the sizes become 1, so code that divides by or allocates from them does not meet
// zero.
void ilSmartImage::finishShrinkEmpty() {
    dataBounds = ImageBox(0, 0, 0, 0, 0, 1);
    directory.setBounds(0, 0, 0, 0, true);
    reportedBounds = dataBounds;
    sizeX = sizeY = sizeZ = 1;
    markAltered(ilChange::Content);
}

// Drops empty pages first, so that the slower line tests only have to walk what is left, then
// peels empty rows and columns from all four sides. With force, a one-channel image of non-zero
// fill is shrunk by the line tests alone, as trimEmptyPages still returns at once for it.
void ilSmartImage::shrinkWrap(bool force) {
    checkValid();
    validate();
    if (fillValue.channels == 1 && fillValue.samples[0] != 0 && !force)
        return;
    ImageBox previous(0, 0, 0, 0, 0, 0);
    auto empty = [this] { return dataBounds.nx <= 0 || dataBounds.ny <= 0 || dataBounds.nz <= 0; };
    // Repeats until a full pass leaves the bounds unchanged, because cutting one side can make
    // lines on another side empty.
    while (dataBounds != previous) {
        if (empty())
            return finishShrinkEmpty();
        previous = dataBounds;
        trimEmptyPages();
        if (empty())
            return finishShrinkEmpty();
        // A reference, not a copy: isLineEmpty intersects its line with dataBounds, so each cut at
        // once shortens the lines tested next. The long boxes from -32768 rely on that
        // intersection.
        ImageBox& b = dataBounds;
        while (b.ny > 0 && isLineEmpty(ImageBox(-32768, b.y + b.ny - 1, 0, 65536, 1, 1), true))
            --b.ny;
        if (empty())
            return finishShrinkEmpty();
        while (b.nx > 0 && isLineEmpty(ImageBox(b.x + b.nx - 1, -32768, 0, 1, 65536, 1), false))
            --b.nx;
        if (empty())
            return finishShrinkEmpty();
        while (b.ny > 0 && isLineEmpty(ImageBox(-32768, b.y, 0, 65536, 1, 1), true)) {
            // Raising y must go with lowering ny, or the far edge would move along with the near
            // one.
            ++b.y;
            --b.ny;
        }
        if (empty())
            return finishShrinkEmpty();
        while (b.nx > 0 && isLineEmpty(ImageBox(b.x, -32768, 0, 1, 65536, 1), false)) {
            ++b.x;
            --b.nx;
        }
        if (empty())
            return finishShrinkEmpty();
        directory.setBounds(b.x, b.y, b.nx, b.ny, true);
        reportedBounds = dataBounds;
        setSizesFromBounds();
        markAltered(ilChange::Content);
    }
}

void ilSmartImage::growByMargin(int32_t margin) {
    validate();
    const ImageBox& b = dataBounds;
    // The margin is added on both sides: x = 0, nx = 100 and a margin of 10 give x = -10, nx =
    // 120, before the box is aligned to tiles.
    ImageBox grown(b.x - margin, b.y - margin, 0, b.nx + 2 * margin, b.ny + 2 * margin, 1);
    setDataBounds(*ImageBox::alignToTiles(&grown), true);
    reportedBounds = dataBounds;
}

bool ilSmartImage::isAllConstant(const ImageBox& box, bool noCollapse) {
    SmartPageList list;
    list.build(directory, box.x, box.y, box.nx, box.ny, 0, false);
    // The loop does not stop at the first page that fails, so that each page still gets its chance
    // to collapse. The pages may hold different constants; a missing page makes the result false.
    bool allConstant = true;
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        if (!noCollapse)
            h->tryCollapse(nullptr);
        if (!h->page || h->page->state != SmartPage::StateConstant)
            allConstant = false;
    }
    return allConstant;
}

// Two passes: the first sorts the pages by the kind of problem they report, the second applies one
// repair to all of them. A single kind keeps neighbouring pages consistent with each other.
void ilSmartImage::repairPremultipliedAlpha() {
    validate();
    if (channels != 4)
        return;
    trimEmptyPages();
    if (dataBounds.nx <= 0 || dataBounds.ny <= 0)
        return;
    int32_t counts[4] = {};
    {
        SmartPageList list;
        list.build(directory, dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, 0, false);
        int32_t px, py;
        while (SmartPageHandle* h = list.next(px, py)) {
            // A page that cannot be read is left out of the count and so has no say in the choice
            // of repair.
            if (!h->realize(SmartPageHandle::RealizeRead))
                continue;
            h->tryCollapse(nullptr);
            ++counts[h->premultiplyProblemOf() & 3];
        }
    }
    // With no problem in any counted page the image is left as it is and not marked altered.
    if (counts[1] == 0 && counts[2] == 0 && counts[3] == 0)
        return;
    // Only class 2 present gives kind 3. Class 1 present, or class 2 absent, gives kind 2. Classes
    // 2 and 3 together without class 1 give kind 1. So counts of 5 for class 2 and 2 for class 3
    // choose kind 1, but one more page of class 1 turns that into kind 2.
    int32_t kind;
    if (counts[1] == 0 && counts[3] == 0)
        kind = 3; // premultiply colour by alpha
    else if (counts[2] == 0 || counts[1] != 0)
        kind = 2; // raise alpha to the largest colour
    else
        kind = 1; // make opaque
    SmartPageList list;
    list.build(directory, dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, 0, false);
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        // Each page is made this image's own before it changes, so that
        // images sharing it keep their pixels and the page cache writes the
        // repaired page out again. A constant page stays constant.
        const bool constant = h->page && h->page->state == SmartPage::StateConstant;
        if (constant && h->page->refCount > 1) {
            const uint32_t value = h->page->constantValue;
            h->replaceWithConstant(value, 4);
        } else if (!constant && !h->realize(SmartPageHandle::RealizeWrite)) {
            continue;
        }
        h->repairAlpha(kind);
        if (h->page->state == SmartPage::StateInMemory) {
            h->page->pristine = 0;
            h->markChanged();
        }
    }
    markAltered(ilChange::Content);
}

void ilSmartImage::prefetchRegion(const ImageBox* box) {
    validate();
    checkValid();
    ImageBox target;
    if (box) {
        if (box->nx <= 0 || box->ny <= 0 || box->nz <= 0)
            return;
        target = *box;
    } else {
        getBounds(&target);
    }
    // Pages already in memory are only touched; the swapped ones are collected first, because
    // their reading order is not known until all have been seen.
    SmartPageList list;
    list.build(directory, target.x, target.y, target.nx, target.ny, 0, true);
    std::vector<SmartPageHandle*> swapped;
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        h->page->checkSignature();
        checkConsistency(h->page->bytesPerPixel == channels);
        if (h->page->state == SmartPage::StateSwappedOut)
            swapped.push_back(h);
        else if (h->page->state == SmartPage::StateInMemory)
            h->touch();
    }
    // A page without a swap slot sorts as offset 0, thus to the front. The sort is stable, so
    // pages of equal offset keep the order of the list.
    auto offsetOf = [](const SmartPageHandle* h) {
        const SmartPage* p = h->page;
        return p->state == SmartPage::StateSwappedOut && p->swapSlot ? p->swapSlot->offset : 0;
    };
    if (swapped.size() > 1)
        std::stable_sort(swapped.begin(), swapped.end(),
                         [&](const SmartPageHandle* a, const SmartPageHandle* b) {
                             return offsetOf(a) < offsetOf(b);
                         });
    // The result is not looked at: a page that fails to load does not stop the others from being
    // read.
    for (SmartPageHandle* h : swapped)
        h->realize(SmartPageHandle::RealizeRead);
}
