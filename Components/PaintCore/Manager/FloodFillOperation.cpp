#include "Components/PaintCore/Manager/FloodFillOperation.h"

#include <cstdlib>

#include "Components/PaintCore/Manager/TilePixelCursor.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// The box holding both; an empty box adds nothing.
ImageBox joined(const ImageBox& a, const ImageBox& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    ImageBox both;
    return both.unite(a, b);
}

ImageBox movedBy(const ImageBox& box, int32_t dx, int32_t dy) {
    return ImageBox(box.x + dx, box.y + dy, 0, box.nx, box.ny, 1);
}

} // namespace

FloodFillOperation::FloodFillOperation(ilImage* tested, ilImage* written, int32_t offsetX,
                                       int32_t offsetY, float tolerance, uint32_t color)
    : offsetX_(offsetX), offsetY_(offsetY), color_(color), tested_(tested), written_(written) {
    const int32_t level = Pixel::roundHalfAway(tolerance * 255.0f);
    tolerance_ = level < 0 ? 0 : (level > 255 ? 255 : level);
    // The cursor subtracts its offset: the written pixel of (x, y) lies at
    // (x + offsetX, y + offsetY).
    writeCursor_ = std::make_unique<TilePixelCursor>(written, -offsetX, -offsetY, true);
    // One image read and written in place goes through one cursor, so that
    // the test sees what the fill wrote.
    if (tested != written || offsetX != 0 || offsetY != 0)
        testCursor_ = std::make_unique<TilePixelCursor>(tested);
    testSingle_ = (testCursor_ ? testCursor_ : writeCursor_)->pixelShift() == 0;
    writeSingle_ = writeCursor_->pixelShift() == 0;
}

FloodFillOperation::~FloodFillOperation() = default;

bool FloodFillOperation::isInside(int32_t x, int32_t y) {
    const uint32_t v =
        testCursor_ ? testCursor_->read(x, y) : writeCursor_->read(x + offsetX_, y + offsetY_);
    if (testSingle_)
        return std::abs(int32_t(v & 0xFF) - int32_t(seedValue_ >> 24)) <= tolerance_;
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int32_t((v >> shift) & 0xFF) - int32_t((seedValue_ >> shift) & 0xFF)) >
            tolerance_)
            return false;
    }
    return true;
}

bool FloodFillOperation::isSet(int32_t x, int32_t y) {
    const uint8_t* p = writeCursor_->pixel(x + offsetX_, y + offsetY_);
    return writeSingle_ ? p[0] == uint8_t(color_ >> 24) : TilePixelCursor::loadWord(p) == color_;
}

void FloodFillOperation::set(int32_t x, int32_t y) {
    uint8_t* p = writeCursor_->pixel(x + offsetX_, y + offsetY_);
    if (writeSingle_)
        p[0] = uint8_t(color_ >> 24);
    else
        TilePixelCursor::storeWord(p, color_);
}

ImageBox FloodFillOperation::getBounds() const {
    if (right_ < left_)
        return ImageBox(0, 0, 0, 0, 0, 1);
    return ImageBox(left_, top_, 0, right_ - left_ + 1, bottom_ - top_ + 1, 1);
}

void FloodFillOperation::fill(int32_t x, int32_t y, int32_t minX, int32_t minY, int32_t maxX,
                              int32_t maxY, bool extend) {
    minX_ = minX;
    minY_ = minY;
    maxX_ = maxX;
    maxY_ = maxY;
    left_ = top_ = 0;
    right_ = bottom_ = -1;
    reached_ = false;
    seeds_.clear();
    if (x < minX || x > maxX || y < minY || y > maxY)
        return;
    // Taken before the fill writes: a fill in place grows the data where it
    // steps beyond it.
    const ImageBox data = extend ? imageDataBounds(tested_) : ImageBox();
    // The seed's word (a one-channel image's byte in the alpha place).
    const uint32_t seed =
        testCursor_ ? testCursor_->read(x, y) : writeCursor_->read(x + offsetX_, y + offsetY_);
    seedValue_ = testSingle_ ? seed << 24 : seed;
    left_ = right_ = x;
    top_ = bottom_ = y;

    seeds_.emplace_back(x, y);
    while (!seeds_.empty()) {
        const auto [sx, sy] = seeds_.back();
        seeds_.pop_back();
        // A seed can be taken by another span before its turn comes.
        if (!takes(sx, sy))
            continue;
        set(sx, sy);
        int32_t r = sx, l = sx;
        while (r < maxX_ && takes(r + 1, sy))
            set(++r, sy);
        while (l > minX_ && takes(l - 1, sy))
            set(--l, sy);
        left_ = l < left_ ? l : left_;
        right_ = r > right_ ? r : right_;
        top_ = sy < top_ ? sy : top_;
        bottom_ = sy > bottom_ ? sy : bottom_;
        for (int32_t ny : {sy + 1, sy - 1}) {
            if (ny < minY_ || ny > maxY_)
                continue;
            for (int32_t a = l; a <= r; ++a) {
                if (!takes(a, ny))
                    continue;
                while (a < r && takes(a + 1, ny))
                    ++a;
                seeds_.emplace_back(a, ny);
            }
        }
    }
    // Only a pixel beyond the data proves that the fill value is inside:
    // limits met within the data, or at its edge, say nothing of what lies
    // beyond it.
    if (extend && (data.isEmpty() || !data.contains(getBounds()))) {
        reached_ = true;
        extendBeyond(getBounds(), data);
    }
}

// The fill reached the fill value, which holds all around the tested data
// (box and data in the tested image's coordinates): everything beyond the
// data takes the colour, in the whole tiles around it and as the written
// image's fill value, and the data keeps what the fill left of it.
void FloodFillOperation::extendBeyond(const ImageBox& box, const ImageBox& data) {
    writeCursor_->invalidate();
    if (testCursor_)
        testCursor_->invalidate();
    static_assert(kTile == 128, "the fill's tiles are the image library's");
    const ImageBox inside = movedBy(data, offsetX_, offsetY_);
    ImageBox tiles = joined(movedBy(box, offsetX_, offsetY_), inside);
    tiles = joined(tiles, imageDataBounds(written_));
    ImageBox::alignToTiles(&tiles);
    // Pages of the data never written read the fill value, and would read
    // the colour once it changes though the fill never reached them: they
    // are given the old value as pages of their own first.
    if (ilSmartImage* smart = asSmartImage(written_); smart && !inside.isEmpty()) {
        ImageBox pages = inside;
        ImageBox::alignToTiles(&pages);
        const PixelValue old = written_->getFillValue();
        for (int32_t py = pages.y; py < pages.y + pages.ny; py += kTile) {
            for (int32_t px = pages.x; px < pages.x + pages.nx; px += kTile) {
                const SmartPageHandle* page = smart->directory.pageAt(px, py, false);
                if (page->page == smart->directory.fillPage->page)
                    (void)written_->fillRegion(px, py, 0, kTile, kTile, 1, old.samples, nullptr,
                                               nullptr);
            }
        }
    }
    uint8_t samples[4];
    TilePixelCursor::storeWord(samples, color_);
    const uint8_t* value = writeSingle_ ? samples + 3 : samples;
    (void)written_->fillRegion(tiles.x, tiles.y, 0, tiles.nx, tiles.ny, 1, value, nullptr,
                               inside.isEmpty() ? nullptr : &inside);
    (void)written_->setFillValue(PixelValue(DataType::UChar, writeSingle_ ? 1 : 4, value));
}
