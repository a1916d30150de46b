#pragma once

#include <memory>

#include "Components/PaintCore/Manager/FloodFill.h"
#include "Components/PaintCore/Memory/ImageBox.h"

class TilePixelCursor;
class ilImage;

/// The exact-colour fill: a pixel is inside when each of its four bytes
/// differs from the seed's by at most the tolerance, and it is set to the
/// packed colour. The test reads one image and the fill writes another (or
/// the same) at an offset; a one-channel image reads (and takes) the alpha
/// byte alone. A fill asked to extend that takes a pixel beyond the tested
/// image's data has reached the fill value, which holds everywhere out
/// there: it also paints what lies beyond the data in the whole tiles
/// around it and makes the colour the written image's fill value, so that
/// all that lies beyond the data reads as the colour. Pixels of the data
/// the fill did not take keep what they read, written pages or not.
/// Ownership: holds no reference on the images, which outlive it.
/// Threads: the UI thread.
class FloodFillOperation : public FloodFill {
public:
    static constexpr int32_t kTile = 128;

    /// The tolerance is 0..1 (rounded to steps of 1/255); the colour is
    /// packed with red in the low byte.
    FloodFillOperation(ilImage* tested, ilImage* written, int32_t offsetX, int32_t offsetY,
                       float tolerance, uint32_t color);
    ~FloodFillOperation() override;

    void fill(int32_t x, int32_t y, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
              bool extend) override;
    bool isInside(int32_t x, int32_t y) override;
    /// The written pixel already holds the colour.
    bool isSet(int32_t x, int32_t y);
    void set(int32_t x, int32_t y) override;

    /// The filled extent (inclusive corners as x, y and x + nx - 1, ...);
    /// empty when nothing was filled.
    ImageBox getBounds() const;
    /// The fill took a pixel beyond the tested image's data, and extended.
    bool reachedLimits() const { return reached_; }

private:
    /// Inside and not set yet: a pixel the fill still has to take.
    bool takes(int32_t x, int32_t y) { return isInside(x, y) && !isSet(x, y); }
    void extendBeyond(const ImageBox& box, const ImageBox& data);

    uint32_t seedValue_ = 0;
    int32_t offsetX_, offsetY_;
    int32_t tolerance_;
    uint32_t color_;
    ilImage* tested_;
    ilImage* written_;
    std::unique_ptr<TilePixelCursor> testCursor_;
    std::unique_ptr<TilePixelCursor> writeCursor_;
    bool testSingle_;
    bool writeSingle_;
    int32_t left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
    bool reached_ = false;
};
