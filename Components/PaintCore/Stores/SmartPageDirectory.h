#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"

class ilImage;
class ilSmartImage;
struct SmartPageListEntry;

// Page geometry of the paged store: pages of 128 x 128 pixels with origins
// at multiples of 128 (floor division: -1 lies in the page at -128), grouped
// in blocks of 16 x 16 pages; page origins are valid from -102400 to 102400.
constexpr int32_t kSmartPageSize = 128;
constexpr int32_t kSmartBlockSize = 2048;
constexpr int32_t kSmartValidRange = 102400;

/// v rounded down to a multiple of 128.
constexpr int32_t pageOrigin(int32_t v) {
    return v & ~(kSmartPageSize - 1);
}
void pageOriginPair(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
void blockOriginPair(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
/// Clamps x and y to the valid range and cuts w and h so that the box ends
/// at 102400 at the latest (negative sizes become 0). True when the range
/// cut anything.
bool clampToValidRange(int32_t& x, int32_t& y, int32_t& w, int32_t& h);
/// Extends the range (start, length) to hold (a, n); an empty range takes
/// (a, n); n of 0 or less changes nothing.
void extendRange(int32_t& start, int32_t& length, int32_t a, int32_t n);
/// An upper bound of the pages a box of that size touches, plus one.
int32_t pagesUnder(const ImageBox& box);

class SmartPageDirectory;

/// A 2048 x 2048 square of the plane: the handles of its 16 x 16 pages,
/// empty until first looked up. Slot of the page (x, y):
/// ((x - originX) / 128) x 16 + (y - originY) / 128.
struct SmartPageBlock {
    SmartPageBlock(int32_t x, int32_t y);
    /// Releases every slot.
    ~SmartPageBlock();
    SmartPageBlock(const SmartPageBlock&) = delete;
    SmartPageBlock& operator=(const SmartPageBlock&) = delete;

    bool holds(int32_t x, int32_t y) const {
        return x >= originX && x - originX < kSmartBlockSize && y >= originY &&
               y - originY < kSmartBlockSize;
    }
    SmartPageHandle* slotAt(int32_t x, int32_t y);
    /// Resets or drops the pages that the box (x, y, w, h) does not contain.
    void crop(int32_t x, int32_t y, int32_t w, int32_t h, SmartPageDirectory& directory);

    int32_t originX;
    int32_t originY;
    SmartPageBlock* next = nullptr;
    SmartPageBlock* prev = nullptr;
    SmartPageHandle slots[256];
};

/// The map from pixel coordinates to the pages of one smart image. Blocks
/// are made the first time a coordinate inside them is looked up. Page
/// positions never written refer to one shared constant fill page (which
/// holds an extra reference so that it is always copied before a write);
/// inside the data bounds a first lookup may take the page from the owner's
/// source instead. A one-page cursor makes repeated lookups cheap.
/// Embedded in its smart image and used by its thread only.
class SmartPageDirectory {
public:
    static constexpr uint32_t kAliveSignature = 0xf00dface;
    static constexpr uint32_t kDeadSignature = 0xdeadbeef;

    /// Bounds (0, 0, 0, 0), the block at (0, 0), init (4, no owner).
    SmartPageDirectory();
    /// destroy.
    ~SmartPageDirectory();
    SmartPageDirectory(const SmartPageDirectory&) = delete;
    SmartPageDirectory& operator=(const SmartPageDirectory&) = delete;

    void init(int32_t bytesPerPixel, ilSmartImage* owner);
    /// Releases every page; afterwards the directory is dead.
    void destroy();
    /// Both signatures alive.
    bool isValid() const { return signature == kAliveSignature && signature2 == kAliveSignature; }

    /// The handle of the page at the page origin (x, y); never null. Outside
    /// the bounds without create: the fill handle. Outside the valid range:
    /// a fresh outside handle of the fill value.
    SmartPageHandle* pageAt(int32_t x, int32_t y, bool create);
    /// Sets the data bounds; without keepPages, pages the new bounds do not
    /// contain are reset to the fill value or dropped.
    void setBounds(int32_t x, int32_t y, int32_t w, int32_t h, bool keepPages);
    /// Resets every page slot outside the bounds, whatever they were before:
    /// pixels kept outside the bounds would show again once the bounds grow
    /// over them, although the fill value they stood for has changed.
    void dropPagesOutsideBounds();
    /// The bounds become the smallest box holding them and (x, y, w, h).
    void extendBounds(int32_t x, int32_t y, int32_t w, int32_t h);
    /// The fill page takes the image's bytes per pixel and fill value.
    void configureFromImage(ilImage* image);
    /// Pixel size of the pages (1 or 4); the fill page follows while it is
    /// constant and unshared.
    void setBytesPerPixel(int32_t bytesPerPixel);
    /// The fill value as a page constant (the fill page follows).
    void setFillValue(uint32_t value);
    void growOwnerBounds(const ImageBox& box);
    /// The owner's source image, or null.
    ilImage* sourceImage() const;
    /// Looks up every page under the box into entries (room for
    /// pagesUnder + 1), row by row; count gets the number. Sorts them when
    /// allowSort and more than four pages are not ready.
    void collectPages(const ImageBox& box, SmartPageListEntry* entries, int32_t& count,
                      int32_t writeMode, bool allowSort);

    /// The pixel at (x, y); positions outside the valid range are ignored.
    void setPixel(int32_t x, int32_t y, uint32_t value);
    /// The pixel at (x, y); the fill value outside the valid range.
    uint32_t getPixel(int32_t x, int32_t y);

    ImageBox boundsBox() const { return ImageBox(boundsX, boundsY, 0, boundsW, boundsH, 1); }
    bool isInRange(int32_t x, int32_t y) const;

    uint32_t signature = kAliveSignature;
    uint32_t signature2 = kAliveSignature;
    int32_t boundsX = 0, boundsY = 0, boundsW = 0, boundsH = 0;
    int32_t fillValue = -1;
    SmartPageHandle* fillPage = nullptr;
    SmartPageHandle* outsidePage = nullptr;
    SmartPageBlock* lastBlock = nullptr;
    int32_t cursorX = 0, cursorY = 0;
    SmartPageHandle* cursorPage = nullptr;
    SmartPageBlock firstBlock;
    int32_t lastReadX = 0, lastReadY = 0;
    uint8_t bytesPerPixel = 4;
    uint8_t sizeShift = 2;
    ilSmartImage* owner = nullptr;

private:
    SmartPageBlock* blockFor(int32_t x, int32_t y);
    bool checkFillPage() const;
};
