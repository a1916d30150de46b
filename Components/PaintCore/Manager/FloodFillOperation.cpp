#include "Components/PaintCore/Manager/FloodFillOperation.h"

#include <cstdlib>

#include "Components/PaintCore/Manager/TilePixelCursor.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

FloodFillOperation::FloodFillOperation(ilImage* tested, ilImage* written, int32_t offsetX,
                                       int32_t offsetY, float tolerance, uint32_t color)
    : offsetX_(offsetX), offsetY_(offsetY), color_(color), written_(written) {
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
    if (extend && (left_ <= minX_ || top_ <= minY_ || right_ >= maxX_ || bottom_ >= maxY_)) {
        reached_ = true;
        extendBeyond(getBounds());
    }
}

// The fill reached its limits, beyond which the image holds its fill value
// everywhere: the whole tiles around the filled box take the colour, and so
// does the fill value.
void FloodFillOperation::extendBeyond(const ImageBox& box) {
    writeCursor_->invalidate();
    if (testCursor_)
        testCursor_->invalidate();
    static_assert(kTile == 128, "the fill's tiles are the image library's");
    ImageBox tiles = box;
    ImageBox::alignToTiles(&tiles);
    const ImageBox inside(box.x + offsetX_, box.y + offsetY_, 0, box.nx, box.ny, 1);
    uint8_t samples[4];
    TilePixelCursor::storeWord(samples, color_);
    const uint8_t* value = writeSingle_ ? samples + 3 : samples;
    (void)written_->fillRegion(tiles.x + offsetX_, tiles.y + offsetY_, 0, tiles.nx, tiles.ny, 1,
                               value, nullptr, &inside);
    (void)written_->setFillValue(PixelValue(DataType::UChar, writeSingle_ ? 1 : 4, value));
}
