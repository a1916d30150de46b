#pragma once

#include <array>
#include <cstdint>
#include <memory>

class ilImage;
class ilPage;

/// Random and sequential access to the 8-bit pixels of an image (one or four
/// channels) without copying it: the pixels are reached in tiles of 128 x
/// 128, up to 32 of them held at a time. A paged smart image lends its own
/// pages (for writing when asked, so writes land in the image); any other
/// image is read into a tile of the cursor's own, and writes there are lost.
///
/// Coordinates are the image's, less the cursor's offset. The address a
/// call answers stays valid until a call brings in another tile.
/// Ownership: the cursor holds the tiles it lent until it releases them
/// (invalidate, destruction, or a slot reused); it holds no reference on the
/// image, which must outlive it.
/// Threads: one thread at a time.
class TilePixelCursor {
public:
    static constexpr int32_t kTile = 128;
    static constexpr int32_t kSlots = 32;

    TilePixelCursor(ilImage* image, int32_t offsetX = 0, int32_t offsetY = 0,
                    bool forWriting = false);
    ~TilePixelCursor();
    TilePixelCursor(const TilePixelCursor&) = delete;
    TilePixelCursor& operator=(const TilePixelCursor&) = delete;

    /// The address of pixel (x, y). The current tile is tried first, then
    /// the other slots from the one after it, wrapping; a tile not held
    /// goes into the slot before the current one (releasing what it held),
    /// which becomes current.
    uint8_t* pixel(int32_t x, int32_t y);
    /// The address of pixel (x, y), and in `run` how many pixels from it
    /// rightwards lie in the same tile: they can be stepped through
    /// directly, `pixelShift` apart.
    uint8_t* pixelRun(int32_t x, int32_t y, int32_t* run) {
        *run = kTile - ((x - offsetX_) & (kTile - 1));
        return pixel(x, y);
    }
    /// The pixel right of (left of) the one last reached.
    uint8_t* next();
    uint8_t* previous();
    /// Releases every tile; slot 0 becomes current.
    void invalidate();

    /// 0 for one channel, 2 for four.
    int32_t pixelShift() const { return shift_; }
    int32_t currentSlot() const { return current_; }
    /// The origin of the tile a slot holds; false for an empty slot.
    bool slotOrigin(int32_t slot, int32_t* x, int32_t* y) const;

    /// Reads a pixel as a packed word (one channel: the byte) and writes one.
    uint32_t read(int32_t x, int32_t y) {
        const uint8_t* p = pixel(x, y);
        return shift_ == 0 ? p[0] : loadWord(p);
    }
    static uint32_t loadWord(const uint8_t* p) {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
               (uint32_t(p[3]) << 24);
    }
    static void storeWord(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }

private:
    struct Slot {
        int32_t originX;
        int32_t originY;
        ilPage* page = nullptr;
        uint8_t* data = nullptr;
        std::unique_ptr<uint8_t[]> owned;
    };

    static bool contains(const Slot& s, int32_t x, int32_t y) {
        return uint32_t(x) - uint32_t(s.originX) < uint32_t(kTile) &&
               uint32_t(y) - uint32_t(s.originY) < uint32_t(kTile);
    }
    uint8_t* address(const Slot& s, int32_t x, int32_t y) const {
        return s.data + ((size_t(y - s.originY) * kTile + size_t(x - s.originX)) << shift_);
    }
    void release(Slot& s);
    void load(Slot& s, int32_t x, int32_t y);

    ilImage* image_;
    int32_t offsetX_, offsetY_;
    bool forWriting_;
    bool lendsPages_;
    int32_t shift_;
    int32_t current_ = 0;
    int32_t x_ = 0, y_ = 0; ///< the pixel last reached (offset removed)
    uint8_t* address_ = nullptr;
    std::array<Slot, kSlots> slots_;
};
