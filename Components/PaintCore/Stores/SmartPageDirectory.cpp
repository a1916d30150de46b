/*
 * Turns pixel positions of one paged image into page handles and keeps the stored pages in step
 * with the data bounds. A lookup in pageAt passes the bounds and range tests, then the one-page
 * cursor, then a block and its slot, and fills an empty slot from the source image or with the
 * shared fill page. Pixel writes call realize on the handle before touching a page that is shared
 * or not in memory, so the fill page stays intact. The cursor and lastBlock point into blocks, so
 * code that deletes a block has to clear both.
 */
#include "Components/PaintCore/Stores/SmartPageDirectory.h"

#include <algorithm>
#include <cstring>

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/SwapFile.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Page lists are always sorted when that helps; the switch is kept so that
// the unsorted order can be compared in a debugger.
constexpr bool kSortPageLists = true;

bool boxesMeet(const ImageBox& a, const ImageBox& b) {
    return !ImageBox::intersect(a, b).isEmpty();
}

// Where a page stands in the order of a sorted list: pages in memory first,
// then those that need nothing from a file, then swapped pages.
int sortRank(const SmartPage* p) {
    if (p->state == SmartPage::StateInMemory)
        return 0;
    if (p->state == SmartPage::StateSwappedOut)
        return 2;
    return 1;
}

// A swapped page without a slot counts as offset 0 and so sorts ahead of those further on in the
// file.
uint64_t swapOffset(const SmartPage* p) {
    return p->swapSlot ? p->swapSlot->offset : 0;
}

// Pixels of a page outside the box (page coordinates) take value.
void fillOutside(SmartPage& page, const ImageBox& keep, uint32_t value) {
    for (int32_t row = 0; row < 128; ++row) {
        const bool rowKept = row >= keep.y && row < keep.y + keep.ny;
        for (int32_t column = 0; column < 128; ++column) {
            if (rowKept && column >= keep.x && column < keep.x + keep.nx) {
                // Jumps to the last kept column; the loop's own step then lands on the first one
                // after it. With keep.x 0 and keep.nx 50 the column goes from 0 to 49 and filling
                // starts at 50.
                column = keep.x + keep.nx - 1;
                continue;
            }
            const int32_t i = row * 128 + column;
            if (page.bytesPerPixel == 1)
                static_cast<uint8_t*>(page.data)[i] = static_cast<uint8_t>(value);
            else
                static_cast<uint32_t*>(page.data)[i] = value;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Geometry helpers

void pageOriginPair(int32_t x, int32_t y, int32_t& outX, int32_t& outY) {
    outX = pageOrigin(x);
    outY = pageOrigin(y);
}

// Clearing the low bits rounds down for negative values as well: 3000 gives 2048 and -1 gives
// -2048, so blocks meet at 0 without a gap or an overlap.
void blockOriginPair(int32_t x, int32_t y, int32_t& outX, int32_t& outY) {
    outX = x & ~(kSmartBlockSize - 1);
    outY = y & ~(kSmartBlockSize - 1);
}

bool clampToValidRange(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    bool cut = false;
    auto clampStart = [&cut](int32_t& v) {
        if (v < -kSmartValidRange) {
            v = -kSmartValidRange;
            cut = true;
        } else if (v > kSmartValidRange) {
            v = kSmartValidRange;
            cut = true;
        }
    };
    clampStart(x);
    clampStart(y);
    // A negative size becomes 0 without setting cut, since the range had no part in it.
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    // Runs after the start is clamped, because the room left is measured from it: x 102300 with w
    // 500 leaves w 100. The sum is taken in 64 bits, as a large w could overflow 32.
    if (int64_t(x) + w > kSmartValidRange) {
        w = kSmartValidRange - x;
        cut = true;
    }
    if (int64_t(y) + h > kSmartValidRange) {
        h = kSmartValidRange - y;
        cut = true;
    }
    return cut;
}

void extendRange(int32_t& start, int32_t& length, int32_t a, int32_t n) {
    if (n <= 0)
        return;
    if (length == 0) {
        start = a;
        length = n;
        return;
    }
    // Works with inclusive ends and takes in a gap between the two ranges: (10, 5) extended by
    // (20, 3) has its end at 22 and becomes (10, 13).
    const int32_t end = std::max(start + length - 1, a + n - 1);
    start = std::min(start, a);
    length = end - start + 1;
}

int32_t pagesUnder(const ImageBox& box) {
    // A box can start on the last pixel of a page, so its size alone does not fix the count. A
    // width of 300 gives 556 / 128 = 4 columns, which is what it touches when it starts at 127; a
    // single pixel gives 2 x 2 + 1 = 5.
    return ((box.nx + 256) / 128) * ((box.ny + 256) / 128) + 1;
}

// ---------------------------------------------------------------------------
// Blocks

SmartPageBlock::SmartPageBlock(int32_t x, int32_t y) : originX(x), originY(y) {}

SmartPageBlock::~SmartPageBlock() {
    // Each release gives back one reference, so a page that other handles share, such as the fill
    // page, outlives the block.
    for (SmartPageHandle& slot : slots) {
        slot.release(SmartPage::ReleasedByBlockDestruction);
        slot.page = nullptr;
    }
}

SmartPageHandle* SmartPageBlock::slotAt(int32_t x, int32_t y) {
    checkConsistency(holds(x, y));
    // Slots run down the columns, while pixels inside a page run along the rows. In the block at
    // (-2048, 0) the page (-128, 256) has index 15 x 16 + 2 = 242. The mask below keeps the index
    // inside the array even for a position the block does not hold.
    const int32_t index = ((x - originX) / kSmartPageSize) * 16 + (y - originY) / kSmartPageSize;
    SmartPageHandle* slot = &slots[index & 255];
    if (slot->page)
        slot->page->checkSignature();
    return slot;
}

// Pages wholly inside the box stay as they are. A page cut by its edge is made writable and only
// its outer pixels are overwritten; a page wholly outside becomes a private constant or an empty
// slot, depending on whether there is a source.
void SmartPageBlock::crop(int32_t x, int32_t y, int32_t w, int32_t h,
                          SmartPageDirectory& directory) {
    const ImageBox keep(x, y, 0, w, h, 1);
    const bool hasSource = directory.sourceImage() != nullptr;
    const auto fill = static_cast<uint32_t>(directory.fillValue);
    for (int32_t i = 0; i < 256; ++i) {
        SmartPageHandle& slot = slots[i];
        if (!slot.page)
            continue;
        // The inverse of the index in slotAt: the quotient is the column of pages, the remainder
        // the row.
        const int32_t px = originX + (i / 16) * kSmartPageSize;
        const int32_t py = originY + (i % 16) * kSmartPageSize;
        const ImageBox pageBox(px, py, 0, kSmartPageSize, kSmartPageSize, 1);
        if (keep.contains(pageBox))
            continue;
        const ImageBox kept = ImageBox::intersect(keep, pageBox);
        if (!kept.isEmpty()) {
            // The part outside the bounds reads as the fill value again.
            if (slot.realize(SmartPageHandle::RealizeWrite)) {
                // The box is moved into page coordinates. With bounds that end at x 200, the page
                // at 128 keeps 72 columns, local 0 to 71. The write realize above has already
                // replaced a shared page by a private copy, so the other holders keep their
                // pixels.
                const ImageBox local(kept.x - px, kept.y - py, 0, kept.nx, kept.ny, 1);
                fillOutside(*slot.page, local, slot.page->bytesPerPixel == 1 ? fill & 0xffu : fill);
            }
        } else if (hasSource) {
            // An empty slot would take its page from the source again.
            slot.replaceWithConstant(fill, slot.page->bytesPerPixel);
        } else {
            // The next lookup of this position finds the slot empty and shares the fill page, so
            // no constant page is needed here.
            slot.release(SmartPage::ReleasedByBoundsShrink);
            slot.page = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Directory

SmartPageDirectory::SmartPageDirectory() : firstBlock(0, 0) {
    init(4, nullptr);
}

SmartPageDirectory::~SmartPageDirectory() {
    if (isValid())
        destroy();
}

// Overwrites fillPage and outsidePage without releasing them and leaves the blocks alone, so a
// directory already in use has to go through destroy first.
void SmartPageDirectory::init(int32_t pixelBytes, ilSmartImage* image) {
    signature = kAliveSignature;
    signature2 = kAliveSignature;
    boundsX = boundsY = boundsW = boundsH = 0;
    fillValue = -1;
    lastBlock = nullptr;
    cursorPage = nullptr;
    checkConsistency(pixelBytes == 1 || pixelBytes == 4);
    bytesPerPixel = static_cast<uint8_t>(pixelBytes);
    // The shift that turns a pixel count into a byte count: 2 for four bytes, 0 for one.
    sizeShift = pixelBytes == 4 ? 2 : 0;
    owner = image;
    fillPage = new SmartPageHandle;
    fillPage->initConstant(static_cast<uint32_t>(fillValue), pixelBytes);
    // Held once more for life, so that the fill page is always copied
    // before anything writes into it.
    ++fillPage->page->refCount;
    outsidePage = nullptr;
}

// Linked blocks go first, then the directory's own handles, and the embedded first block last. The
// order is free for the fill page because slots hold counted references: with three slots of the
// first block sharing it the count is 5, falls to 3 in the two releases below, and reaches 0 with
// the last slot.
void SmartPageDirectory::destroy() {
    while (SmartPageBlock* b = firstBlock.next) {
        firstBlock.next = b->next;
        delete b;
    }
    if (fillPage) {
        // The fill page holds two references of this directory: the
        // handle's and the extra one taken at init.
        SmartPage* page = fillPage->page;
        fillPage->release(SmartPage::ReleasedFillPageFirst);
        // The first release empties the handle while the extra reference keeps the page alive. The
        // pointer is put back so that the same handle can give up the second reference too.
        if (page && !fillPage->page && page->signature == SmartPage::kAliveSignature) {
            fillPage->page = page;
            fillPage->release(SmartPage::ReleasedFillPageSecond);
        }
        delete fillPage;
        fillPage = nullptr;
    }
    if (outsidePage) {
        outsidePage->release(SmartPage::ReleasedOutsidePage);
        delete outsidePage;
        outsidePage = nullptr;
    }
    // From here isValid is false, which keeps the destructor from running destroy a second time.
    signature = kDeadSignature;
    signature2 = kDeadSignature;
    lastBlock = nullptr;
    cursorPage = nullptr;
    // The first block is a member and cannot be deleted like the others, so its slots are emptied
    // one by one; its destructor then finds nothing left to release.
    for (SmartPageHandle& slot : firstBlock.slots) {
        slot.release(SmartPage::ReleasedByBlockDestruction);
        slot.page = nullptr;
    }
}

bool SmartPageDirectory::checkFillPage() const {
    return checkConsistency(fillPage && fillPage->page);
}

bool SmartPageDirectory::isInRange(int32_t x, int32_t y) const {
    return x >= -kSmartValidRange && x <= kSmartValidRange && y >= -kSmartValidRange &&
           y <= kSmartValidRange;
}

// Tries the cheap candidates first: the embedded block at the origin, then the block found last,
// then the whole list. A miss creates the block, even when the caller only wants to read.
SmartPageBlock* SmartPageDirectory::blockFor(int32_t x, int32_t y) {
    if (firstBlock.holds(x, y))
        return &firstBlock;
    if (lastBlock && lastBlock->holds(x, y))
        return lastBlock;
    for (SmartPageBlock* b = firstBlock.next; b; b = b->next) {
        if (b->holds(x, y)) {
            lastBlock = b;
            return b;
        }
    }
    int32_t bx, by;
    blockOriginPair(x, y, bx, by);
    auto* block = new SmartPageBlock(bx, by);
    block->next = firstBlock.next;
    // The head of the list has no prev, although firstBlock points to it. dropPagesOutsideBounds
    // relies on this to tell when firstBlock.next itself must be changed.
    block->prev = nullptr;
    if (firstBlock.next)
        firstBlock.next->prev = block;
    firstBlock.next = block;
    lastBlock = block;
    return block;
}

// The create flag only decides what happens outside the bounds; it does not make the page
// writable. The returned slot may still hold the shared fill page or a page of the source, so a
// writer has to call realize on it.
SmartPageHandle* SmartPageDirectory::pageAt(int32_t x, int32_t y, bool create) {
    if (checkFillPage())
        fillPage->page->checkSignature();
    const ImageBox pageBox(x, y, 0, kSmartPageSize, kSmartPageSize, 1);
    const bool inBounds = boxesMeet(pageBox, boundsBox());
    if (!create && !inBounds)
        return fillPage;
    if (!isInRange(x, y)) {
        // Only one outside handle exists at a time, and the previous one is deleted here. A caller
        // must not keep such a handle across another lookup outside the range.
        if (outsidePage) {
            outsidePage->release(SmartPage::ReleasedOutsidePageReplaced);
            delete outsidePage;
        }
        outsidePage = new SmartPageHandle;
        outsidePage->initConstant(static_cast<uint32_t>(fillValue), bytesPerPixel);
        return outsidePage;
    }
    // Comes after the bounds test, so that a remembered page outside the bounds is not returned to
    // a caller that did not ask to create it.
    if (cursorPage && x == cursorX && y == cursorY && cursorPage->page &&
        cursorPage->page->signature == SmartPage::kAliveSignature)
        return cursorPage;

    ilImage* source = nullptr;
    // The source is used only where the page touches both the data bounds and the owner's source
    // box; elsewhere a new slot starts as fill.
    if (inBounds && owner && boxesMeet(pageBox, owner->sourceBox))
        source = sourceImage();
    SmartPageHandle* slot = blockFor(x, y)->slotAt(x, y);
    // Only an empty slot is filled. A page that was written, or reset to a constant by crop, is
    // therefore not taken from the source again.
    if (!slot->page) {
        if (source)
            slot->bindToImage(source, x, y);
        else
            slot->share(fillPage->page);
    }
    cursorX = x;
    cursorY = y;
    // The cursor remembers the slot and not the page in it, so it stays right when realize puts a
    // private copy into the slot.
    cursorPage = slot;
    if (checkConsistency(slot->page != nullptr)) {
        checkConsistency(slot->page->state != SmartPage::StateInvalid);
        slot->page->checkSignature();
    }
    return slot;
}

void SmartPageDirectory::setBounds(int32_t x, int32_t y, int32_t w, int32_t h, bool keepPages) {
    clampToValidRange(x, y, w, h);
    const ImageBox box(x, y, 0, w, h, 1);
    // Compared before the fields below are overwritten. When the new box holds all of the old one,
    // no page leaves the bounds and the walk over the blocks can be spared.
    if (box.contains(boundsBox()))
        keepPages = true;
    boundsX = x;
    boundsY = y;
    boundsW = w;
    boundsH = h;
    // Must follow the assignments above, because the pages are cropped against the stored bounds.
    if (!keepPages)
        dropPagesOutsideBounds();
}

void SmartPageDirectory::dropPagesOutsideBounds() {
    const int32_t x = boundsX, y = boundsY, w = boundsW, h = boundsH;
    const ImageBox box(x, y, 0, w, h, 1);
    const bool hasSource = sourceImage() != nullptr;
    for (SmartPageBlock* b = firstBlock.next; b;) {
        // Read before the block may be deleted.
        SmartPageBlock* next = b->next;
        const ImageBox blockBox(b->originX, b->originY, 0, kSmartBlockSize, kSmartBlockSize, 1);
        if (!box.contains(blockBox)) {
            // With a source even a block wholly outside is cropped instead of deleted: a block
            // made anew would have empty slots, and those would take their pages from the source
            // again.
            if (!boxesMeet(box, blockBox) && !hasSource) {
                if (b->prev)
                    b->prev->next = b->next;
                else
                    firstBlock.next = b->next;
                if (b->next)
                    b->next->prev = b->prev;
                delete b;
                // It may be the block just deleted, and blockFor would read through it.
                lastBlock = nullptr;
            } else {
                b->crop(x, y, w, h, *this);
            }
            cursorPage = nullptr;
        }
        b = next;
    }
    // The embedded block is not in the list, so it is cropped separately, wherever the bounds lie.
    firstBlock.crop(x, y, w, h, *this);
    cursorPage = nullptr;
}

// Inclusive ends are compared as in extendRange: x 0 with width 100, extended by x 150 with width
// 50, ends at 199 and gives width 200. The bounds can only grow, so no page is dropped, and unlike
// setBounds nothing is clamped to the valid range.
void SmartPageDirectory::extendBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t x0 = std::min(boundsX, x);
    const int32_t y0 = std::min(boundsY, y);
    const int32_t x1 = std::max(boundsX + boundsW - 1, x + w - 1);
    const int32_t y1 = std::max(boundsY + boundsH - 1, y + h - 1);
    boundsX = x0;
    boundsY = y0;
    boundsW = x1 - x0 + 1;
    boundsH = y1 - y0 + 1;
}

void SmartPageDirectory::setBytesPerPixel(int32_t pixelBytes) {
    checkConsistency(pixelBytes == 1 || pixelBytes == 4);
    bytesPerPixel = static_cast<uint8_t>(pixelBytes);
    sizeShift = pixelBytes == 4 ? 2 : 0;
    // The fill page is changed in place, so the slots that share it follow at once; pages with
    // their own record keep their pixel size. Going to one byte keeps the low byte of the
    // constant: 0x00ff8040 becomes 0x40.
    if (fillPage && fillPage->page && fillPage->page->state == SmartPage::StateConstant) {
        fillPage->page->bytesPerPixel = bytesPerPixel;
        fillPage->page->sizeShift = sizeShift;
        if (pixelBytes == 1)
            fillPage->page->constantValue &= 0xffu;
    }
}

// Only the fill page is changed; the directory's own bytesPerPixel and fillValue stay as they
// were.
void SmartPageDirectory::configureFromImage(ilImage* image) {
    if (!image || !fillPage || !fillPage->page)
        return;
    image->validate();
    const auto pixelBytes = static_cast<int32_t>(dataTypeBytes(image->dataType, image->channels));
    SmartPage* page = fillPage->page;
    page->bytesPerPixel = static_cast<uint8_t>(pixelBytes);
    page->sizeShift = pixelBytes == 4 ? 2 : 0;
    if (page->state == SmartPage::StateConstant) {
        uint32_t value = 0;
        if (pixelBytes == 1)
            value = image->fillValue.samples[0];
        else
            std::memcpy(&value, image->fillValue.samples, sizeof value);
        page->constantValue = value;
    }
}

void SmartPageDirectory::setFillValue(uint32_t value) {
    if (!checkFillPage())
        return;
    fillValue = static_cast<int32_t>(value);
    SmartPage* page = fillPage->page;
    // Changing the one shared constant changes the slots that refer to it, with no walk over the
    // blocks. Private pages keep their pixels. fillValue holds all 32 bits, the constant of a
    // one-byte page only the low 8.
    if (page->state == SmartPage::StateConstant)
        page->constantValue = page->bytesPerPixel == 1 ? (value & 0xffu) : value;
}

void SmartPageDirectory::growOwnerBounds(const ImageBox& box) {
    if (owner)
        owner->growDataBounds(box);
}

ilImage* SmartPageDirectory::sourceImage() const {
    return owner ? owner->sourceImage() : nullptr;
}

void SmartPageDirectory::collectPages(const ImageBox& box, SmartPageListEntry* entries,
                                      int32_t& count, int32_t writeMode, bool allowSort) {
    const int32_t x0 = std::max(box.x, -kSmartValidRange);
    const int32_t y0 = std::max(box.y, -kSmartValidRange);
    int32_t px, py;
    pageOriginPair(x0, y0, px, py);
    count = 0;
    bool allReady = true;
    // Counted from the page origin, not from the box. A box at 100 with size 100 starts in the
    // page at 0, so 200 pixels are left and the pages at 0 and 128 are visited.
    int64_t rowsLeft = int64_t(box.ny) + (y0 - py);
    for (int32_t row = py; rowsLeft > 0 && row < kSmartValidRange;
         row += kSmartPageSize, rowsLeft -= kSmartPageSize) {
        int64_t columnsLeft = int64_t(box.nx) + (x0 - px);
        for (int32_t column = px; columnsLeft > 0 && column < kSmartValidRange;
             column += kSmartPageSize, columnsLeft -= kSmartPageSize) {
            SmartPageHandle* h = pageAt(column, row, writeMode != 0);
            entries[count++] = SmartPageListEntry{column, row, h};
            const int32_t state = h->page ? h->page->state : SmartPage::StateInvalid;
            // A constant page is ready for reading, because its value can be used without memory,
            // but not for writing.
            if (state != SmartPage::StateInMemory &&
                !(writeMode == 0 && state == SmartPage::StateConstant))
                allReady = false;
        }
    }
    // An empty entry closes the list, so the array needs room for one more than count.
    entries[count] = SmartPageListEntry{};
    // Callers that depend on the row order have to pass allowSort as false.
    if (!kSortPageLists || !allowSort || count <= 4 || allReady)
        return;
    // A total order, so that the sort is well defined: pages in memory,
    // most recently used first; then pages that need no file; then swapped
    // pages in file order. Equal pages keep their row order.
    std::stable_sort(entries, entries + count,
                     [](const SmartPageListEntry& a, const SmartPageListEntry& b) {
                         const SmartPage* pa = a.handle->page;
                         const SmartPage* pb = b.handle->page;
                         const int ra = pa ? sortRank(pa) : 1;
                         const int rb = pb ? sortRank(pb) : 1;
                         if (ra != rb)
                             return ra < rb;
                         // Stamps come from a rising clock, so the larger one was used later.
                         if (ra == 0)
                             return pa->stamp > pb->stamp;
                         if (ra == 2)
                             return swapOffset(pa) < swapOffset(pb);
                         return false;
                     });
}

void SmartPageDirectory::setPixel(int32_t x, int32_t y, uint32_t value) {
    const int32_t px = pageOrigin(x);
    const int32_t py = pageOrigin(y);
    // Outside the valid range nothing can be kept.
    if (!isInRange(px, py))
        return;
    // With create set and the position in range, pageAt leaves the cursor on this page, which the
    // rest of the method relies on.
    if (!cursorPage || px != cursorX || py != cursorY)
        pageAt(px, py, true);
    if (!checkConsistency(cursorPage && cursorX == px && cursorY == py))
        return;
    SmartPage* page = cursorPage->page;
    // A page in memory that only this slot holds is written directly, which keeps runs of pixels
    // cheap. Otherwise realize loads, expands or copies it first; without that the write would
    // reach the other holders of a shared page.
    if (page->state != SmartPage::StateInMemory || page->refCount > 1) {
        if (!cursorPage->realize(SmartPageHandle::RealizeWrite))
            return;
        // realize may have put another record into the slot, so the old pointer must not be used.
        page = cursorPage->page;
    }
    // Pixel (130, 5) lies in the page at (128, 0) and has index 5 x 128 + 2 = 642.
    const int32_t i = (y - py) * kSmartPageSize + (x - px);
    if (page->bytesPerPixel == 1)
        static_cast<uint8_t*>(page->data)[i] = static_cast<uint8_t>(value);
    else
        static_cast<uint32_t*>(page->data)[i] = value;
}

uint32_t SmartPageDirectory::getPixel(int32_t x, int32_t y) {
    lastReadX = x;
    lastReadY = y;
    const int32_t px = pageOrigin(x);
    const int32_t py = pageOrigin(y);
    // Outside the valid range the fill handle is used directly, which avoids making an outside
    // page for every read.
    SmartPageHandle* h = nullptr;
    if (cursorPage && px == cursorX && py == cursorY)
        h = cursorPage;
    else if (isInRange(px, py))
        h = pageAt(px, py, false);
    else
        h = fillPage; // nothing is kept there
    SmartPage* page = h->page;
    // Constant pages are answered from their value, so reading an area of plain fill takes no
    // pixel memory.
    if (page->state != SmartPage::StateInMemory && page->state != SmartPage::StateConstant) {
        if (!h->realize(SmartPageHandle::RealizeRead))
            return static_cast<uint32_t>(fillValue) & (bytesPerPixel == 1 ? 0xffu : ~0u);
        page = h->page;
    }
    if (page->state == SmartPage::StateConstant)
        return page->bytesPerPixel == 1 ? (page->constantValue & 0xffu) : page->constantValue;
    const int32_t i = (y - py) * kSmartPageSize + (x - px);
    return page->bytesPerPixel == 1 ? static_cast<const uint8_t*>(page->data)[i]
                                    : static_cast<const uint32_t*>(page->data)[i];
}
