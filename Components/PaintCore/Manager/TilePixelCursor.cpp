/*
 * Serves pixel addresses from a small ring of tiles. A lookup takes the offset off, finds or loads
 * the tile holding the pixel, and remembers the slot, position and address, which steps to a
 * neighbour then advance without a search. Loading borrows a page from the image where its layout
 * allows that, and otherwise fills a buffer kept by the slot. Borrowed pages go back to the image
 * when their slot is reused, on invalidation and at destruction.
 */
#include "Components/PaintCore/Manager/TilePixelCursor.h"

#include <climits>
#include <cstring>

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

namespace {

// No tile starts here: origins are multiples of the tile side.
constexpr int32_t kNoOrigin = INT_MIN + 1;
// Page requests with this flag lease the page for writing: a page shared
// with a copy of the image is copied first.
constexpr int32_t kLeaseForWriting = 0x200;

} // namespace

TilePixelCursor::TilePixelCursor(ilImage* image, int32_t offsetX, int32_t offsetY,
                                 bool forWriting)
    : image_(image), offsetX_(offsetX), offsetY_(offsetY), forWriting_(forWriting) {
    image_->validate();
    shift_ = image_->channels >= 4 ? 2 : 0;
    // The address arithmetic assumes rows of 128 pixels and one byte per channel, so pages of
    // another size or data type cannot be used in place.
    lendsPages_ = isSmartImage(image_) && image_->pageX == kTile && image_->pageY == kTile &&
                  image_->dataType == DataType::UChar;
    for (Slot& s : slots_) {
        s.originX = kNoOrigin;
        s.originY = kNoOrigin;
    }
}

TilePixelCursor::~TilePixelCursor() {
    invalidate();
}

bool TilePixelCursor::slotOrigin(int32_t slot, int32_t* x, int32_t* y) const {
    if (slot < 0 || slot >= kSlots || slots_[size_t(slot)].originX == kNoOrigin)
        return false;
    *x = slots_[size_t(slot)].originX;
    *y = slots_[size_t(slot)].originY;
    return true;
}

void TilePixelCursor::invalidate() {
    for (Slot& s : slots_)
        release(s);
    current_ = 0;
    address_ = nullptr;
}

// The slot's own buffer is kept, so a later load into the slot need not allocate again.
void TilePixelCursor::release(Slot& s) {
    if (s.page)
        image_->releasePage(s.page);
    s.page = nullptr;
    s.data = nullptr;
    s.originX = kNoOrigin;
    s.originY = kNoOrigin;
}

void TilePixelCursor::load(Slot& s, int32_t x, int32_t y) {
    // Masking rounds down for negative coordinates too: x = -1 gives origin -128, x = 130 gives
    // 128.
    s.originX = x & ~(kTile - 1);
    s.originY = y & ~(kTile - 1);
    if (lendsPages_) {
        int32_t status = 0;
        s.page = image_->getPage(s.originX, s.originY, 0, 0, &status,
                                 forWriting_ ? kLeaseForWriting : 0);
        if (s.page && s.page->pageData() && s.page->x == s.originX && s.page->y == s.originY) {
            s.data = static_cast<uint8_t*>(s.page->pageData());
            return;
        }
        if (s.page)
            image_->releasePage(s.page);
        s.page = nullptr;
    }
    // A tile of the cursor's own: the fill value, with what the image holds
    // there read over it.
    const size_t bytes = size_t(kTile) * kTile << shift_;
    if (!s.owned)
        s.owned.reset(new uint8_t[bytes]);
    s.data = s.owned.get();
    const PixelValue& fill = image_->getFillValue();
    uint8_t value[4] = {0, 0, 0, 0};
    const int32_t bpp = 1 << shift_;
    for (int32_t c = 0; c < bpp && c < fill.channels; ++c)
        value[c] = uint8_t(fill.getChannel(c));
    for (size_t i = 0; i < bytes; i += size_t(bpp))
        std::memcpy(s.data + i, value, size_t(bpp));
    // Only the part of the tile that lies in the image is read; the pixels beyond it keep the fill
    // value.
    int32_t bx = s.originX, by = s.originY, bz = 0, nx = kTile, ny = kTile, nz = 1;
    if (image_->clipBox(bx, by, bz, nx, ny, nz, false) >= 0 && nx > 0 && ny > 0)
        (void)image_->readRegion(bx, by, 0, nx, ny, 1, s.data, s.originX, s.originY, 0, kTile,
                                 kTile, 1, nullptr);
}

uint8_t* TilePixelCursor::pixel(int32_t x, int32_t y) {
    x -= offsetX_;
    y -= offsetY_;
    x_ = x;
    y_ = y;
    Slot* cur = &slots_[size_t(current_)];
    if (!contains(*cur, x, y)) {
        int32_t found = -1;
        for (int32_t i = 1; i < kSlots; ++i) {
            const int32_t k = (current_ + i) & (kSlots - 1);
            if (contains(slots_[size_t(k)], x, y)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            // Loads move backwards through the ring (0, 31, 30) while the search runs forwards, so
            // the tile that was current before a load is the first one tried after it.
            found = (current_ + kSlots - 1) & (kSlots - 1);
            release(slots_[size_t(found)]);
            load(slots_[size_t(found)], x, y);
        }
        current_ = found;
        cur = &slots_[size_t(found)];
    }
    address_ = address(*cur, x, y);
    return address_;
}

uint8_t* TilePixelCursor::next() {
    const Slot& s = slots_[size_t(current_)];
    // The null test comes first: after invalidate the slot has no real origin, and the step must
    // go through pixel, which loads the tile again. A step from column 127 goes there too, with
    // the offset added back because pixel subtracts it.
    if (address_ && x_ + 1 - s.originX < kTile) {
        ++x_;
        address_ += size_t(1) << shift_;
        return address_;
    }
    return pixel(x_ + 1 + offsetX_, y_ + offsetY_);
}

uint8_t* TilePixelCursor::previous() {
    const Slot& s = slots_[size_t(current_)];
    if (address_ && x_ - 1 >= s.originX) {
        --x_;
        address_ -= size_t(1) << shift_;
        return address_;
    }
    return pixel(x_ - 1 + offsetX_, y_ + offsetY_);
}
