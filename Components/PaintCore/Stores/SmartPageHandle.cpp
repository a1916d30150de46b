/*
 * Gives each page slot one counted reference to a page record and moves that record between its
 * states. A handle is filled by initConstant, share or bindToImage; realize then brings the page
 * to memory or leaves it constant, copying it first when it is shared and about to be written.
 * Because of such copies the page pointer may differ after realize and must be read again. Memory,
 * swap slots and the lists of pages belong to the one SmartImageCache, and pins keep a buffer in
 * place while other code may allocate. The last release destroys the record, unless a pin puts
 * that off.
 */
#include "Components/PaintCore/Stores/SmartPageHandle.h"

#include <cstring>

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Pixel/PremultipliedAlpha.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

SmartImageCache& cache() {
    // The instance is used without a test, so the cache has to exist before a page is realized or
    // destroyed.
    return *SmartImageCache::instance();
}

uint8_t shiftFor(int32_t bytesPerPixel) {
    checkConsistency(bytesPerPixel == 1 || bytesPerPixel == 4);
    return bytesPerPixel == 4 ? 2 : 0;
}

uint32_t ownValue(const SmartPage& page, uint32_t value) {
    return page.bytesPerPixel == 1 ? (value & 0xffu) : value;
}

// The page must already have its buffer; 16384 is 128 x 128, the pixels of one page.
void fillBuffer(SmartPage& page, uint32_t value) {
    if (page.bytesPerPixel == 1)
        std::memset(page.data, static_cast<int>(value & 0xffu), 16384);
    else
        Pixel::fillPage32(static_cast<uint32_t*>(page.data), value);
}

// Destroys a page whose last reference is gone.
void destroyReleased(SmartPage* page, int32_t code) {
    SmartImageCache& c = cache();
    // The record must leave the scan list before it is destroyed, or the list would keep pointing
    // to it.
    c.removeFromScanList(page);
    if (page->state == SmartPage::StateDeferred) {
        delete page->deferredSource;
        page->deferredSource = nullptr;
    }
    c.releasePageStorage(page);
    page->state = SmartPage::StateReleased;
    // From here the stamp holds the reason of the release instead of the time of last use.
    page->stamp = code;
    SmartPage::destroy(page);
}

} // namespace

void SmartPageHandle::initConstant(uint32_t value, int32_t bytesPerPixel) {
    // The pointer is overwritten below, so a page still held here would lose its reference without
    // being released.
    checkConsistency(page == nullptr);
    page = SmartPage::create(0);
    page->state = SmartPage::StateConstant;
    page->bytesPerPixel = static_cast<uint8_t>(bytesPerPixel);
    page->sizeShift = shiftFor(bytesPerPixel);
    page->constantValue = ownValue(*page, value);
}

// Gives up the old record instead of changing it, so other handles that share it keep their
// contents. fill, in contrast, changes the record in place.
void SmartPageHandle::replaceWithConstant(uint32_t value, int32_t bytesPerPixel) {
    release(SmartPage::ReleasedByReplaceWithConstant);
    page = nullptr;
    initConstant(value, bytesPerPixel);
}

void SmartPageHandle::share(SmartPage* p) {
    if (p == page)
        return; // already held; releasing first could destroy it
    // The new page gets its reference only after this release, so it must be held by someone else
    // meanwhile. A null p simply empties the handle.
    release(SmartPage::ReleasedByShare);
    page = p;
    if (p) {
        ++p->refCount;
        p->checkSignature();
    }
}

void SmartPageHandle::shareChecked(SmartPage** p) {
    // A null argument or an empty source leaves the handle with the page it has.
    if (p && *p)
        share(*p);
    if (page) {
        checkConsistency(page->state != SmartPage::StateInvalid);
        page->checkSignature();
    }
}

void SmartPageHandle::release(int32_t code) {
    if (!page)
        return;
    SmartPage* p = page;
    --p->refCount;
    if (p->pinCount > 0 && p->refCount <= 0)
        return; // the later unpin through this handle frees it
    page = nullptr;
    if (p->refCount > 0)
        return;
    destroyReleased(p, code);
}

// On success the page is in memory or constant. Reading leaves a constant page without a buffer,
// so readers have to handle both states. False means that memory or the swapped contents could not
// be had.
bool SmartPageHandle::realize(int32_t mode) {
    if (!checkConsistency(page != nullptr))
        return false;
    page->checkSignature();
    checkConsistency(page->refCount > 0);
    // Done before the sharing is looked at: the record is filled in place, so its holders get
    // pixels that were read from the source once.
    while (page->state == SmartPage::StateDeferred)
        if (!resolveDeferred())
            return false;

    SmartImageCache& c = cache();
    bool ok = true;
    // For callers that replace the whole page: the old pixels are neither read from disk nor
    // copied, and nothing here clears the buffer. A pinned page is excluded because its buffer
    // must not be exchanged, and goes through the write path below.
    if (mode >= RealizeOverwrite && page->pinCount == 0) {
        if (page->refCount == 1 && page->state == SmartPage::StateInMemory) {
            ++c.hits;
            touch();
        } else {
            if (page->refCount != 1) {
                // The old contents are not wanted: a fresh private record
                // instead of a copy.
                SmartPage* fresh = SmartPage::create(91);
                fresh->bytesPerPixel = page->bytesPerPixel;
                fresh->sizeShift = page->sizeShift;
                release(SmartPage::ReleasedByOverwrite);
                page = fresh;
            } else if (page->state == SmartPage::StateSwappedOut) {
                // The swapped copy is dropped unread, since it would be overwritten anyway.
                c.releasePageStorage(page);
            }
            page->constantValue = 0;
            page->state = SmartPage::StateConstant;
            // A mode above RealizeOverwrite gets no memory here; the page stays a constant of 0.
            if (mode == RealizeOverwrite)
                ok = c.allocatePageMemory(page);
            ++c.hits;
        }
    } else {
        const int32_t effective = mode >= RealizeOverwrite ? RealizeWrite : mode;
        switch (page->state) {
        case SmartPage::StateInvalid:
            oxrPrintf("\nOXR: Error: Invalid page\n");
            checkConsistency(false);
            break;
        case SmartPage::StateInMemory:
            ++c.hits;
            touch();
            break;
        case SmartPage::StateSwappedOut:
            if (!c.pageIn(page))
                return false;
            ++c.misses;
            break;
        case SmartPage::StateConstant:
            // A shared constant is not expanded here, since the copy made below is what gets the
            // buffer. For the fill page with a count of 3, the count falls to 2, the new record is
            // expanded and the fill page stays constant.
            if (effective == RealizeWrite && page->refCount == 1 && !expandConstant())
                return false;
            break;
        case 4:
        case SmartPage::StateDeferred:
            checkConsistency(false);
            break;
        case 5:
            break;
        case SmartPage::StateStorageFreed:
            oxrPrintf("\nOXR: Error: Freed page\n");
            checkConsistency(false);
            break;
        case SmartPage::StateUnrealized:
            oxrPrintf("\nOXR: Error: Unrealized page\n");
            checkConsistency(false);
            break;
        case SmartPage::StateReleased:
            oxrPrintf("\nOXR: Error: Attempting to realize a zero refcount page!\n");
            checkConsistency(false);
            break;
        default:
            break;
        }
        if (effective == RealizeWrite && page->refCount > 1) {
            touch();
            SmartPage* copy = SmartPage::copyOf(*page, 0);
            if (!copy)
                return false;
            // The original is released only once the copy exists, so a failed copy leaves the
            // handle with its old page.
            release(SmartPage::ReleasedByCopyOnWrite);
            page = copy;
            if (copy->state == SmartPage::StateConstant && !expandConstant())
                return false;
        }
    }
    // The caller is about to change pixels, so what was known about the alpha of the page no
    // longer holds.
    if (mode != RealizeRead && page->state == SmartPage::StateInMemory) {
        page->alphaClass = SmartPage::AlphaMixed;
        page->pristine = 0;
        markChanged();
    }
    checkConsistency(page->state == SmartPage::StateInMemory ||
                     page->state == SmartPage::StateConstant);
    if (mode != RealizeRead)
        c.freeSwapSlot(page); // the copy on disk is stale from now on
    c.checkLists();
    page->checkSignature();
    return ok;
}

void SmartPageHandle::touch() {
    if (!page)
        return;
    // The stamp given is the clock before its step: at 7 the page gets 7 and the clock becomes 8.
    // The step is made in unsigned arithmetic, because a signed overflow would be undefined.
    if (page->stamp != lruClock) {
        page->stamp = lruClock;
        lruClock = static_cast<int32_t>(static_cast<uint32_t>(lruClock) + 1u);
    }
    // The order of use is kept only for pages in memory that are not pinned; unpin puts a page
    // back into that list.
    if (page->state != SmartPage::StateInMemory || page->pinCount > 0)
        return;
    SmartImageCache& c = cache();
    // Pages of four bytes and of one byte have separate lists. A page that is already the newest
    // of its list is not linked again.
    const SmartPage* newest = page->bytesPerPixel == 4 ? c.bigNewest : c.smallNewest;
    if (newest != page) {
        c.removeFromLru(page);
        c.addToLru(page);
    }
}

void SmartPageHandle::markChanged() {
    if (!page)
        return;
    page->alphaClass = SmartPage::AlphaMixed;
    cache().addToScanList(page);
}

// Returns true as well when there is nothing to expand, so false means only that no memory could
// be had.
bool SmartPageHandle::expandConstant() {
    if (!page || page->state != SmartPage::StateConstant)
        return true;
    if (!cache().allocatePageMemory(page))
        return false;
    fillBuffer(*page, page->constantValue);
    return true;
}

// Leaves the record in a state that realize reports as an error, so the caller has to give it a
// new state at once, as fill does.
void SmartPageHandle::unrealize() {
    if (!page)
        return;
    checkConsistency(page->pinCount == 0);
    if (page->state == SmartPage::StateInMemory || page->state == SmartPage::StateSwappedOut) {
        cache().releasePageStorage(page);
    } else if (page->state == SmartPage::StateDeferred) {
        delete page->deferredSource;
        page->deferredSource = nullptr;
    }
    page->state = SmartPage::StateUnrealized;
}

void SmartPageHandle::fill(uint32_t value) {
    if (!page)
        return;
    const uint32_t v = ownValue(*page, value);
    // Without a pin the page gives up its buffer and becomes a single value. With a pin someone
    // may be using the buffer, so it stays and its pixels are overwritten. Either way handles that
    // share the record see the change.
    if (page->pinCount == 0) {
        if (page->state != SmartPage::StateConstant)
            unrealize();
        page->constantValue = v;
        page->state = SmartPage::StateConstant;
    } else if (page->state == SmartPage::StateInMemory) {
        fillBuffer(*page, v);
    }
}

bool SmartPageHandle::resolveDeferred() {
    if (!page || page->state != SmartPage::StateDeferred)
        return true;
    DeferredSource* source = page->deferredSource;
    // On failure the method returns before the source is deleted, so the request is not lost.
    if (!cache().allocatePageMemory(page))
        return false;
    // Reading the source may allocate, and so reclaim memory: the fresh
    // buffer must stay where it is until it is filled.
    page->pin();
    // The page takes the square at its own origin: source and page use the same coordinates.
    if (source && source->image)
        source->image->readRegion(source->x, source->y, 0, 128, 128, 1, page->data, source->x,
                                  source->y, 0, 128, 128, 1, nullptr);
    page->unpin();
    delete source;
    page->deferredSource = nullptr;
    markChanged();
    return true;
}

void SmartPageHandle::bindToImage(ilImage* image, int32_t x, int32_t y) {
    release(SmartPage::ReleasedByBindToImage);
    page = nullptr;
    if (!image)
        return;
    // A smart image already has pages, so its record is shared with no pixel copied, and a later
    // write through either side makes its own copy.
    if (ilSmartImage* smart = asSmartImage(image)) {
        shareFromSmartImage(smart, x, y);
        return;
    }
    const auto bytesPerPixel =
        static_cast<int32_t>(dataTypeBytes(image->getDataType(), image->getChannels()));
    page = SmartPage::create(0);
    page->bytesPerPixel = static_cast<uint8_t>(bytesPerPixel);
    page->sizeShift = shiftFor(bytesPerPixel);
    page->state = SmartPage::StateDeferred;
    // Only the image and the position are noted; the pixels are read at the first realize, as they
    // are in the image at that time.
    page->deferredSource = new DeferredSource{SmartPage::kAliveSignature, image, x, y};
}

void SmartPageHandle::shareFromSmartImage(ilSmartImage* image, int32_t x, int32_t y) {
    release(SmartPage::ReleasedByShareFromSmartImage);
    page = nullptr;
    if (!image)
        return;
    checkConsistency(image->directory.isValid());
    if (!checkConsistency(x % 128 == 0 && y % 128 == 0))
        return;
    // Looks up without create, so a position outside the bounds of the other image yields its fill
    // page, which is then shared like the others.
    SmartPageHandle* theirs = image->directory.pageAt(x, y, false);
    if (theirs->page && checkConsistency(theirs->page->refCount > 0))
        share(theirs->page);
}

void SmartPageHandle::pin() {
    if (!page)
        return;
    page->checkSignature();
    page->pin();
}

void SmartPageHandle::unpin() {
    // Calls without a matching pin end here, so the count cannot fall below zero through them.
    if (!page || page->pinMarker != 255)
        return;
    SmartImageCache& c = cache();
    if (--page->pinCount <= 0) {
        page->pinCount = 0;
        page->pinMarker = 0;
        // With the last pin gone the page goes from the locked list back to the order of use.
        c.removeFromLockedList(page);
        c.addToLru(page);
        // In the first case the buffer is dropped and the page reads as its constantValue.
        // Otherwise pixels may have been written through the pinned buffer, so the page is marked
        // as changed.
        if (page->scanMarker == 255) {
            c.releasePageStorage(page);
            page->state = SmartPage::StateConstant;
        } else {
            markChanged();
        }
    }
    // Completes a release that came while the page was pinned: release had left the pointer in
    // this handle with a count of 0. The stamp is passed on as the reason, since the original code
    // was not kept.
    if (page->refCount <= 0 && page->pinCount == 0) {
        page->refCount = 0;
        SmartPage* p = page;
        page = nullptr;
        destroyReleased(p, p->stamp);
    }
}

// x and y count from the corner of the page, 0 to 127, and are not checked. A failed realize reads
// as 0.
uint32_t SmartPageHandle::getPixel(int32_t x, int32_t y) {
    if (!realize(RealizeRead))
        return 0;
    if (page->state == SmartPage::StateInMemory) {
        const int32_t i = y * 128 + x;
        return page->bytesPerPixel == 1 ? static_cast<const uint8_t*>(page->data)[i]
                                        : static_cast<const uint32_t*>(page->data)[i];
    }
    if (page->state == SmartPage::StateConstant)
        return ownValue(*page, page->constantValue);
    checkConsistency(false);
    return 0;
}

void SmartPageHandle::copyToImage(ilImage* image, int32_t x, int32_t y, const PixelLayout* layout) {
    if (!realize(RealizeRead))
        return;
    if (page->state == SmartPage::StateInMemory) {
        // The writer may allocate and so reclaim: keep the buffer in place.
        const bool pinHere = page->pinMarker != 255;
        if (pinHere)
            page->pin();
        image->writeRegion(x, y, 0, 128, 128, 1, page->data, x, y, 0, 128, 128, 1, layout);
        if (pinHere)
            page->unpin();
    } else if (page->state == SmartPage::StateConstant) {
        // A constant page is written as one fill of the square, without being expanded.
        image->fillRegion(x, y, 0, 128, 128, 1, &page->constantValue, layout, nullptr);
    } else {
        checkConsistency(false);
    }
}

bool SmartPageHandle::tryCollapse(const ImageBox* box) {
    // An empty or pinned page reports true here without being looked at, while isUniform reports
    // false for the same cases.
    if (!page || page->pinCount > 0)
        return true;
    return page->tryCollapse(box);
}

bool SmartPageHandle::isUniform(const ImageBox* box) {
    if (!page || page->pinCount > 0)
        return false;
    return page->collapseIfUniform(box);
}

bool SmartPageHandle::isUniformOrConstant(const ImageBox* box) {
    // An empty handle and a constant page both count as uniform; only other pages need their
    // pixels looked at.
    if (page && page->state != SmartPage::StateConstant)
        return isUniform(box);
    return true;
}

int32_t SmartPageHandle::alphaClassOf(const ImageBox* box, bool force) {
    if (!page)
        return SmartPage::AlphaTransparent;
    return page->classifyAlphaIfNeeded(box, force);
}

int32_t SmartPageHandle::premultiplyProblemOf() {
    if (!page || page->bytesPerPixel == 1)
        return 0;
    if (page->state == SmartPage::StateInMemory)
        return Pixel::scanPremultipliedAlpha(static_cast<const uint32_t*>(page->data), 16384);
    // The pixels of a constant page are all equal, so one stands for the 16384. The page is not
    // realized here: in a state other than these two the consistency check fails and the result is
    // 0.
    if (page->state == SmartPage::StateConstant)
        return Pixel::scanPremultipliedAlpha(&page->constantValue, 1);
    checkConsistency(false);
    return 0;
}

// Changes the record in place, without realize and so without a copy: handles that share the page
// see the repair too. An unknown kind changes nothing.
void SmartPageHandle::repairAlpha(int32_t kind) {
    if (!page || page->bytesPerPixel == 1)
        return;
    uint32_t* pixels = nullptr;
    int count = 0;
    if (page->state == SmartPage::StateInMemory) {
        pixels = static_cast<uint32_t*>(page->data);
        count = 16384;
    } else if (page->state == SmartPage::StateConstant) {
        pixels = &page->constantValue;
        count = 1;
    } else {
        checkConsistency(false);
        return;
    }
    switch (kind) {
    case 1:
        Pixel::makeOpaque(pixels, count);
        break;
    case 2:
        Pixel::raiseAlphaToMax(pixels, count);
        break;
    case 3:
        Pixel::premultiplyByAlpha(pixels, count);
        break;
    default:
        break;
    }
}
