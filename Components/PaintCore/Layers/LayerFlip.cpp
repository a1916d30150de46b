// Mirrors and quarter turns of a layer's content, tile by tile.
#include "Components/PaintCore/Layers/Layer.h"

#include "Components/PaintCore/Layers/LayerImageOpsPrivate.h"
#include "Components/PaintCore/Layers/LayerTileMover.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kTile = 128;

using Turn = LayerTileMover::Turn;

// Takes the colour image's pixels in the work box into a new smart image
// (sharing their pages) and clears the box, so that the tiles can be written
// back to their new places.
ilImageRef takeBox(ilImage* color, const ImageBox& box) {
    const PixelValue fill = color->getFillValue();
    ilImageRef moving(new ilSmartImage(fill));
    layerimage::copyBoxInto(moving.get(), box.x, box.y, color, box);
    layerimage::fillExcept(color, box, fill, nullptr);
    return moving;
}

// One mirror of the tile-aligned work box; answers whether a tile took the
// slow path.
bool mirrorPass(ilImage* color, const ImageBox& work, Turn turn) {
    ilImageRef moving = takeBox(color, work);
    LayerTileMover mover(moving.get(), color, color->getChannels());
    const int32_t columns = work.nx / kTile, rows = work.ny / kTile;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t x = work.x + kTile * c, y = work.y + kTile * r;
            if (turn == Turn::FlipVertical)
                mover.move(x, work.y + work.ny - kTile - kTile * r, x, y, turn);
            else
                mover.move(work.x + work.nx - kTile - kTile * c, y, x, y, turn);
        }
    }
    return mover.tookSlowPath();
}

// After a full shrink-wrap: the colour image, its content box and the work
// box (the content box widened to whole tiles); null when there is no
// content to move.
ilImage* contentToMove(Layer& layer, ImageBox& content, ImageBox& work) {
    layer.shrinkWrap(false, false);
    ilImage* color = layer.colorImage.get();
    if (!color)
        return nullptr;
    content = imageDataBounds(color);
    if (content.isEmpty())
        return nullptr;
    work = content;
    ImageBox::alignToTiles(&work);
    return color;
}

} // namespace

void Layer::flip(bool horizontal, bool vertical) {
    if (!horizontal && !vertical) {
        thumbnailDirty = true;
        return;
    }
    bakeStencil();
    bakeOffset();
    ImageBox before, work;
    ilImage* color = contentToMove(*this, before, work);
    if (!color)
        return;

    // Both directions: the vertical mirror first, the horizontal one on its
    // result (each pass reads what the previous one wrote).
    bool slow = false;
    if (vertical)
        slow |= mirrorPass(color, work, Turn::FlipVertical);
    if (horizontal)
        slow |= mirrorPass(color, work, Turn::FlipHorizontal);
    shrinkWrap(false, false);

    // A layer that keeps an offset keeps its content box: the mirror moved
    // the content within the tiles, the offset takes the move back.
    const ImageBox after = imageDataBounds(color);
    const int32_t dx = after.x - before.x, dy = after.y - before.y;
    if (dx != 0 || dy != 0) {
        float x = 0, y = 0;
        getOffset(&x, &y);
        CanvasTransform identity;
        identity.reset();
        applyTransform(identity, x - float(dx), y - float(dy));
        bakeOffset();
        shrinkWrap(false, false);
    }

    const ImageBox now = imageDataBounds(color);
    if (now != before) {
        oxrPrintf("\nError!\n");
        oxrPrintf("LayerFlip -- Original bounds are %d, %d, %d, %d\n", before.x, before.y,
                  before.nx, before.ny);
        oxrPrintf("LayerFlip -- New bounds are %d, %d, %d, %d\n", now.x, now.y, now.nx, now.ny);
    }
    if (slow)
        oxrPrintf("PaintCore: Flip Layer fell into the slow path!\n");
    thumbnailDirty = true;
}

void Layer::rotateQuarter(bool counterTurn) {
    bakeStencil();
    ImageBox before, work;
    ilImage* color = contentToMove(*this, before, work);
    if (!color)
        return;
    const int32_t tilesWide = work.nx / kTile, tilesHigh = work.ny / kTile;

    bool slow = false;
    {
        ilImageRef moving = takeBox(color, work);
        LayerTileMover mover(moving.get(), color, color->getChannels());
        // The turned box is H wide and W high at the same corner: tile row
        // i of tilesWide, column j of tilesHigh.
        for (int32_t i = 0; i < tilesWide; ++i) {
            for (int32_t j = 0; j < tilesHigh; ++j) {
                const int32_t dx = work.x + kTile * j, dy = work.y + kTile * i;
                if (counterTurn)
                    mover.move(work.x + work.nx - kTile - kTile * i, work.y + kTile * j, dx, dy,
                               Turn::Rotate270);
                else
                    mover.move(work.x + kTile * i, work.y + work.ny - kTile - kTile * j, dx, dy,
                               Turn::Rotate90);
            }
        }
        slow = mover.tookSlowPath();
    }
    shrinkWrap(false, false);
    thumbnailDirty = true;
    if (slow)
        oxrPrintf("PaintCore: Rotate Layer fell into the slow path!\n");
}
