#include "Components/UI/ktUIImageDrawing.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIRectangle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ktUI {

bool drawImageAt(Image* target, Image* source, int x, int y) {
    if (!target || !target->ilImage() || !source || !source->ilImage())
        return true;
    ImageBlender blender(target->ilImage());
    blender.setBlendMode(1);
    blendImageAt(&blender, source->ilImage(), x, y);
    return true;
}

bool drawImage(Image* target, Image* source, const Rectangle& rectangle) {
    if (!target || !target->ilImage() || !source)
        return true;
    ImageBlender blender(target->ilImage());
    blender.setBlendMode(1);
    tileImage(&blender, rectangle, source->ilImage());
    return true;
}

bool tileIlImage(::ilImage* target, ::ilImage* source, const Rectangle& rectangle, bool replace) {
    if (!target)
        return false;
    ImageBlender blender(target);
    blender.setBlendMode(replace ? 0 : 1);
    return tileImage(&blender, rectangle, source);
}

namespace {

// Tiles of a small source cost one blender call each, and a thin strip
// over a large rectangle makes tens of thousands of them. A tile made of a
// whole number of copies of the source each way lays down exactly the same
// pixels (every target pixel still receives the source pixel at its offset
// modulo the source's size) in far fewer calls.
constexpr int kTilingCallsWorthATile = 16;
constexpr int kEnlargedTileSide = 256;

// The source repeated m x n times into a new memory image of the same pixel
// format, or none when the source is not a plain 4 x 8-bit memory image.
ilImageRef enlargedTile(::ilImage* source, int iw, int ih, int m, int n) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(source);
    if (!memory || memory->getChannels() != 4 || memory->getDataType() != DataType::UChar ||
        memory->getOrder() != DimensionOrder::Interleaved)
        return ilImageRef();
    const int tw = iw * m;
    const int th = ih * n;
    ilImageRef tile(
        new ilDKMemoryImg(ilSize(tw, th, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    auto* tileMemory = static_cast<ilDKMemoryImg*>(tile.get());
    tileMemory->validate();
    if (tileMemory->getColorModel() != memory->getColorModel() ||
        tileMemory->getCoordinateSpace() != memory->getCoordinateSpace() ||
        !tileMemory->getBuffer() ||
        tileMemory->copyRegionFrom(0, 0, 0, iw, ih, 1, source, 0, 0, 0, nullptr, true) != 0)
        return ilImageRef();
    auto* words = static_cast<uint32_t*>(tileMemory->getBuffer());
    const size_t rowWords = static_cast<size_t>(tw);
    for (int r = 0; r < ih; ++r) {
        uint32_t* row = words + rowWords * r;
        for (int k = 1; k < m; ++k)
            std::memcpy(row + static_cast<size_t>(iw) * k, row, sizeof(uint32_t) * iw);
    }
    for (int r = ih; r < th; ++r)
        std::memcpy(words + rowWords * r, words + rowWords * (r % ih), sizeof(uint32_t) * tw);
    return tile;
}

void tileWhole(ImageBlender* blender, int x, int y, int w, int h, ::ilImage* tile, int tw, int th) {
    const int restW = w % tw;
    const int restH = h % th;
    const int columns = w / tw + (restW != 0 ? 1 : 0);
    const int rows = h / th + (restH != 0 ? 1 : 0);
    for (int j = 0; j < rows; ++j) {
        const int tileH = (j == rows - 1 && restH != 0) ? restH : th;
        for (int i = 0; i < columns; ++i) {
            const int tileW = (i == columns - 1 && restW != 0) ? restW : tw;
            blender->copyRect(x + tw * i, y + th * j, tileW, tileH, tile, 0, 0, nullptr);
        }
    }
}

} // namespace

bool tileImage(ImageBlender* blender, const Rectangle& rectangle, ::ilImage* source) {
    if (!blender || !source)
        return false;
    const int iw = source->getWidth();
    const int ih = source->getHeight();
    // An empty source has no tile to repeat.
    if (iw <= 0 || ih <= 0)
        return false;
    const int x = truncateHalfUp(rectangle.x());
    const int y = truncateHalfUp(rectangle.y());
    const int w = truncateHalfUp(rectangle.width());
    const int h = truncateHalfUp(rectangle.height());
    if (w <= 0 || h <= 0)
        return true;
    const int64_t calls = int64_t((w + iw - 1) / iw) * ((h + ih - 1) / ih);
    if (calls > kTilingCallsWorthATile) {
        // Copies per side: enough for about the target side, no more than
        // the rectangle needs.
        const int m = std::min((kEnlargedTileSide + iw - 1) / iw, (w + iw - 1) / iw);
        const int n = std::min((kEnlargedTileSide + ih - 1) / ih, (h + ih - 1) / ih);
        if (ilImageRef tile = enlargedTile(source, iw, ih, m, n)) {
            tileWhole(blender, x, y, w, h, tile.get(), iw * m, ih * n);
            return true;
        }
    }
    tileWhole(blender, x, y, w, h, source, iw, ih);
    return true;
}

void blendImageAt(ImageBlender* blender, ::ilImage* source, int x, int y) {
    if (!blender || !source)
        return;
    blender->copyRect(x, y, source->getWidth(), source->getHeight(), source, 0, 0, nullptr);
}

void drawImageRegion(ImageBlender* blender, ::ilImage* source, int x, int y,
                     const Rectangle& rectangle) {
    if (!blender || !source)
        return;
    const int rx = static_cast<int>(rectangle.x());
    const int ry = static_cast<int>(rectangle.y());
    blender->copyRect(x + rx, y + ry, static_cast<int>(rectangle.width()),
                      static_cast<int>(rectangle.height()), source, rx, ry, nullptr);
}

void fillRect(ImageBlender* blender, Color* color, const Rectangle& rectangle) {
    if (!blender || !color)
        return;
    const uint32_t pixel = color->toARGB();
    // Rounded down, not toward zero: a rectangle starting left of or below
    // the image must keep its far edge where it is, not gain a column or row.
    const auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    blender->writePixels(round(rectangle.x()), round(rectangle.y()), round(rectangle.width()),
                         round(rectangle.height()), &pixel);
}

bool fillImageRect(Image* target, Color* color, const Rectangle& rectangle, bool replace) {
    if (!target || !target->ilImage())
        return true;
    ImageBlender blender(target->ilImage());
    blender.setBlendMode(replace ? 0 : 1);
    fillRect(&blender, color, rectangle);
    return true;
}

bool fillImage(Image* target, Color* color, bool replace) {
    if (!target)
        return true;
    return fillImageRect(target, color, Rectangle(0.0, 0.0, target->width(), target->height()),
                         replace);
}

kt::RefPtr<Image> imageFromPixels(int width, int height, void* pixels) {
    const ilSize size(width, height, 1, 4);
    ilDKMemoryImg* memory =
        pixels ? new ilDKMemoryImg(pixels, size, DataType::UChar, DimensionOrder::Interleaved)
               : new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved);
    memory->validate();
    if (!pixels && memory->getBuffer() && width > 0 && height > 0)
        std::memset(memory->getBuffer(), 0, static_cast<size_t>(width) * height * 4);
    return kt::RefPtr<Image>(new Image(memory, 1.0f));
}

} // namespace ktUI
