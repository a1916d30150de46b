#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ilImageRef.h"

class ilDKMemoryImg;

/// Moves 128 x 128 tiles out of a smart image that holds the pixels being
/// moved (the source, which it consumes) into a target, mirroring or turning
/// each tile on the way: the flips and quarter turns of a layer.
///
/// A tile of one value is copied as it is. Otherwise the source's page is
/// locked for writing and turned in place in the page's memory, then copied
/// (whole pages move by reference); when no page comes back at the tile's
/// corner the tile goes through a 128 x 128 scratch instead, the slow path.
/// Tile corners are multiples of 128.
/// Threads: the UI thread.
class LayerTileMover {
public:
    enum class Turn { FlipVertical, FlipHorizontal, Rotate90, Rotate270 };

    /// source must be a smart image; channels is the pixel size (1 or 4).
    LayerTileMover(ilImage* source, ilImage* target, int32_t channels);
    ~LayerTileMover();
    LayerTileMover(const LayerTileMover&) = delete;
    LayerTileMover& operator=(const LayerTileMover&) = delete;

    /// Moves the tile at (sx, sy) of the source to (dx, dy) of the target.
    void move(int32_t sx, int32_t sy, int32_t dx, int32_t dy, Turn turn);
    /// Whether any tile went through the scratch.
    bool tookSlowPath() const { return slowPath_; }

    /// Tests: every tile that is not of one value takes the slow path.
    static void setSlowPathForced(bool forced);

private:
    void turnInPlace(ilDKMemoryImg* tile, Turn turn);

    ilImage* source_;
    ilImage* target_;
    int32_t channels_;
    bool fastAllowed_ = false;
    bool slowPath_ = false;
    ilImageRef pageView_;
    ilImageRef scratch_;
};
