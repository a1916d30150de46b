#include "Components/PaintCore/Layers/LayerTileMover.h"

#include "Components/PaintCore/Layers/LayerImageOpsPrivate.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kMoverTile = 128;
// Page requests with this flag lease the page for writing: a page shared
// with other images is copied first, so the turn touches only the source.
constexpr int32_t kLeaseForWriting = 0x200;

bool slowPathForced = false;

ImageBox tileAt(int32_t x, int32_t y) {
    return ImageBox(x, y, 0, kMoverTile, kMoverTile, 1);
}

} // namespace

void LayerTileMover::setSlowPathForced(bool forced) {
    slowPathForced = forced;
}

LayerTileMover::LayerTileMover(ilImage* source, ilImage* target, int32_t channels)
    : source_(source), target_(target), channels_(channels) {
    int32_t px = 0, py = 0, pz = 0, pc = 0;
    source_->getPageSize(&px, &py, &pz, &pc);
    // The in-place turn wraps a whole page: only pages of exactly one tile.
    fastAllowed_ = px == kMoverTile && py == kMoverTile;
    scratch_ = ilImageRef(new ilDKMemoryImg(ilSize(kMoverTile, kMoverTile, 1, channels_),
                                            DataType::UChar, DimensionOrder::Interleaved));
}

LayerTileMover::~LayerTileMover() {
    if (pageView_)
        static_cast<ilDKMemoryImg*>(pageView_.get())->setBuffer(nullptr);
}

void LayerTileMover::turnInPlace(ilDKMemoryImg* tile, Turn turn) {
    switch (turn) {
    case Turn::FlipVertical:
        tile->flipVertical();
        break;
    case Turn::FlipHorizontal:
        tile->flipHorizontal();
        break;
    case Turn::Rotate90:
        tile->rotate90();
        break;
    case Turn::Rotate270:
        tile->rotate270();
        break;
    }
}

void LayerTileMover::move(int32_t sx, int32_t sy, int32_t dx, int32_t dy, Turn turn) {
    const ImageBox tile = tileAt(sx, sy);
    ilSmartImage* smart = asSmartImage(source_);
    // A tile of one value is its own mirror and turn.
    if (smart && smart->isRegionConstant(tile)) {
        layerimage::copyBoxInto(target_, dx, dy, source_, tile);
        return;
    }

    if (fastAllowed_ && !slowPathForced) {
        int32_t status = 0;
        ilPage* page = source_->getPage(sx, sy, 0, 0, &status, kLeaseForWriting);
        if (page && page->pageData() && page->x == sx && page->y == sy) {
            if (!pageView_)
                pageView_ = ilImageRef(new ilDKMemoryImg(
                    page->pageData(), ilSize(kMoverTile, kMoverTile, 1, channels_), DataType::UChar,
                    DimensionOrder::Interleaved));
            else
                static_cast<ilDKMemoryImg*>(pageView_.get())->setBuffer(page->pageData());
            turnInPlace(static_cast<ilDKMemoryImg*>(pageView_.get()), turn);
            source_->releasePage(page);
            layerimage::copyBoxInto(target_, dx, dy, source_, tile);
            return;
        }
        source_->releasePage(page);
    }

    // Slow path: through the scratch. The source's tile is cleared, its
    // pixels are no longer needed there.
    ilImage* scratch = scratch_.get();
    layerimage::copyBoxInto(scratch, 0, 0, source_, tile);
    source_->fillRegion(sx, sy, 0, kMoverTile, kMoverTile, 1, nullptr, nullptr, nullptr);
    turnInPlace(static_cast<ilDKMemoryImg*>(scratch), turn);
    layerimage::copyBoxInto(target_, dx, dy, scratch, tileAt(0, 0));
    slowPath_ = true;
}
