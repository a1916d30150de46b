#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Components/PaintCore/Layers/LayerFillOperation.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class TilePixelCursor;
class ilSmartImage;

/// The paint bucket's flood fill with a soft edge. `fill` grows the region
/// from the seed into an 8-bit coverage mask (255 filled, 1..254 the fringe
/// of an edge, 0 untouched): the region runs on through pixels within the
/// tolerance, and on across an edge for as long as the distance from the
/// seed colour keeps growing, each fringe pixel getting 255 less its
/// distance. A mask that comes out ragged (more than 40 isolated spikes)
/// is replaced by the basic fill: the pixels within tolerance, their
/// staircase edges ramped and blurred. `applyFill` then replaces, in each
/// fringe pixel, the seed colour's share by the fill colour's.
///
/// Pixels are 8-bit, packed 32-bit words (alpha in the top byte,
/// premultiplied) or single bytes; the source is read through a tile cursor.
/// The search works in flat rows over the data and its margin: it keeps a
/// bit per pixel for what it reached, and the distances of each band of
/// source tiles, worked out when the search first comes to one of its
/// rows; a reached pixel's mask value follows from its distance, so the
/// flat mask is made once, when the search ends, and the mask image only
/// when it is asked for: a fill's first use touches less memory the process
/// never had. Stretches at the seed's
/// distance are filled and passed whole, and the fill's whole covered tiles
/// go into the target as constant pages.
///
/// The arithmetic is single precision where it rounds (k = 1/255 as a
/// float): the results match to the byte only without fused multiply-add.
///
/// Ownership: holds the mask. Used once: constructor, fill, applyFill (or
/// applyTo), getBounds. Threads: the UI thread.
class SketchFloodFillOperation : public LayerFillOperation {
public:
    /// 1/255 rounded to single precision, used as a double.
    static constexpr double kUnit = double(0.003921569f);
    /// More spikes than this make the mask too ragged to keep.
    static constexpr int32_t kSpikeLimit = 40;

    /// The canvas box and the box of the layer's data (the fill bounds),
    /// the layer's integer offset, and the three switches: a one-channel
    /// source, a source that is the composite of all layers in canvas
    /// coordinates (the offset then applies when writing), the basic fill
    /// always.
    SketchFloodFillOperation(const ImageBox& canvas, const ImageBox& fillBounds, int32_t offsetX,
                             int32_t offsetY, bool singleChannel, bool sampleAll, bool forceBasic);
    ~SketchFloodFillOperation() override;

    void fill(int32_t x, int32_t y, float tolerance, ilImage* source) override;
    /// Writes the fill into the target on the canvas alone: the search's
    /// box and the filled extent run a column and a row past it.
    void applyFill(const ktColor& color, ilImage* target) override;
    void applyTo(ilImage* image) override;
    /// (left, top, 0, right - left, bottom - top, 1) of the filled extent:
    /// its last column and row lie outside. A fill that found nothing
    /// answers the zero box.
    ImageBox getBounds() const override;

    /// The distance of a source word from the seed (0..255): the larger of
    /// the colour difference weighted by the seed's alpha and the alpha
    /// difference; for bytes their difference.
    static int32_t distance(uint32_t seed, uint32_t pixel, bool singleChannel);
    /// The mask value of a pixel at that distance beyond the tolerance:
    /// trunc(float(1 - d k) x 255), at least 1.
    static int32_t fringeValue(int32_t distance);
    /// Whether a scan goes on to a pixel at distance n from one at c.
    static bool continues(int32_t n, int32_t c) { return (n == 0 && c == 0) || c < n; }

    /// Makes the work memory of a fill over the whole canvas ready on the
    /// calling thread: the search's buffers are made, in the order and
    /// sizes a fill makes them, written once and given back. The paint
    /// core's memory manager keeps what it lends and lends a request the
    /// first empty block of its size class, so the next fill finds memory
    /// the process already holds and meets no first-touch cost there (on a
    /// virtual machine several microseconds a page). A canvas of more than
    /// kPreparedPixelLimit pixels is left alone.
    static void prepareWorkMemory(const ImageBox& canvas);
    /// The same on a thread of the background pool, after a picture opens:
    /// a preparation still running is ended first (as at the program's
    /// end, when the pool ends it). UI thread.
    static void prepareWorkMemoryInBackground(const ImageBox& canvas);
    static constexpr int64_t kPreparedPixelLimit = int64_t(1) << 26;

    ilImage* mask() const {
        storeMaskImage();
        return mask_.get();
    }
    /// Whether the last fill fell back to the basic fill.
    bool usedBasicFill() const { return basicFill_; }
    int32_t toleranceLevel() const { return tolerance_; }
    /// How many bands of distances the last fill worked out.
    int32_t distanceBandsWorkedOut() const { return bandsWorkedOut_; }

private:
    int32_t distanceAt(int32_t x, int32_t y) {
        const uint32_t cx = uint32_t(x - workX_ + 1), cy = uint32_t(y - workY_);
        if (cx < uint32_t(distanceStride_) && cy < uint32_t(workRows_))
            return distanceRow(y)[cx];
        return sourceDistanceAt(x, y);
    }
    /// The distances of row y of the search box, indexed by x - workX_ + 1;
    /// the row's band of source tiles is worked out the first time.
    const uint8_t* distanceRow(int32_t y) {
        const int32_t top = y - (y & (kBandRows - 1));
        if (bandTop_[size_t(lastBand_)] != top)
            switchBand(top);
        return &distances_[(size_t(lastBand_) * size_t(kBandRows) + size_t(y - top)) *
                           size_t(distanceStride_)];
    }
    /// The search's reached bits of row y, bit x - workX_.
    uint64_t* reachedRow(int32_t y) {
        return &reached_[size_t(y - workY_) * size_t(reachedWords_)];
    }
    uint8_t maskValue(int32_t d) const { return maskValues_[d]; }
    int32_t sourceDistanceAt(int32_t x, int32_t y);
    /// The distance of a source value from the seed as the search counts
    /// it: colour pixels within the tolerance count as the seed itself;
    /// bytes keep their distance.
    int32_t seedDistance(uint32_t value) const {
        const int32_t d = distance(seedValue_, value, singleChannel_);
        return !singleChannel_ && d <= tolerance_ ? 0 : d;
    }
    void switchBand(int32_t top);
    void computeBand(int32_t slot, int32_t top);
    void computeDistanceRun(uint8_t* out, int32_t y, int32_t x, int32_t end);
    void startWorkBuffers(int32_t seedX, int32_t seedY);
    void storeReached();
    void dropDistances();
    /// The mask over the filled box, flat, while the fill's last passes
    /// and `applyFill` run.
    uint8_t& maskAt(int32_t x, int32_t y) {
        return boxMask_[size_t(y - top_) * size_t(boxStride_) + size_t(x - left_)];
    }
    const uint8_t& maskAt(int32_t x, int32_t y) const {
        return boxMask_[size_t(y - top_) * size_t(boxStride_) + size_t(x - left_)];
    }
    void storeMaskImage() const;
    void loadBoxMask();
    void storeBoxMask();
    void dropBoxMask();
    void clearWorkingRegion();
    void scanRow(int32_t l, int32_t r, int32_t ny, int32_t cy);
    int32_t scanSegment(int32_t a, int32_t end, int32_t ny, int32_t cy);
    bool extendToCanvas();
    bool isSmooth();
    void makeBasicFill();
    void rampEdges(const ImageBox& e);
    bool rampBinaryEdges(const ImageBox& e);
    void blurMask(const ImageBox& e);

    int32_t tolerance_ = 0;
    int32_t seedX_ = 0, seedY_ = 0;
    uint32_t seedValue_ = 0;
    float fillColor_[4] = {0, 0, 0, 0};
    std::unique_ptr<TilePixelCursor> sourceCursor_;
    /// The source as a smart image while a fill runs (else null).
    ilSmartImage* sourceSmart_ = nullptr;
    bool singleChannel_;
    bool sampleAll_;
    bool forceBasic_;
    ilImageRef mask_;
    std::vector<uint8_t> boxMask_;
    /// The flat mask holds the fill's mask and the mask image is not made.
    mutable bool maskPending_ = false;
    int32_t boxStride_ = 0;
    int32_t offsetX_, offsetY_;
    int32_t outerL_, outerT_, outerR_, outerB_;
    int32_t canvasL_, canvasT_, canvasR_, canvasB_;
    int32_t x0_, y0_, x1_, y1_;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool filled_ = false;
    bool basicFill_ = false;
    /// The seeds waiting, last in first out, in blocks that stay where they
    /// are: a noisy picture can leave millions waiting, and a growing array
    /// would touch about twice their memory moving them.
    class SeedStack {
    public:
        void push(int32_t x, int32_t y) {
            if (top_ == kBlock) {
                if (++block_ == blocks_.size())
                    blocks_.emplace_back(new std::pair<int32_t, int32_t>[kBlock]);
                top_ = 0;
            }
            blocks_[block_][top_++] = {x, y};
        }
        bool empty() const { return top_ == 0 && block_ == 0; }
        std::pair<int32_t, int32_t> pop() {
            if (top_ == 0) {
                --block_;
                top_ = kBlock;
            }
            return blocks_[block_][--top_];
        }
        void clear() {
            block_ = 0;
            top_ = 0;
            if (blocks_.empty())
                blocks_.emplace_back(new std::pair<int32_t, int32_t>[kBlock]);
        }
        void release() {
            blocks_.clear();
            block_ = 0;
            top_ = 0;
        }

    private:
        static constexpr size_t kBlock = 262144;
        std::vector<std::unique_ptr<std::pair<int32_t, int32_t>[]>> blocks_;
        size_t block_ = 0, top_ = 0;
    };
    SeedStack seeds_;
    // The search box (the data and its margin on the canvas, and the seed):
    // a reached bit per pixel over the box, and the distances over its
    // columns and one more on either side (the scans look one past their
    // ends), worked out a band of kBandRows rows (a band of source tiles) at
    // a time when the search first comes to one of its rows. Every band
    // keeps its distances until the fill ends: the search's order comes
    // back to the bands it left (on a noisy picture a cache of sixteen
    // bands worked the distances out 1.6 times over), so letting them go
    // costs more than their memory.
    static constexpr int32_t kBandRows = 128;
    int32_t workX_ = 0, workY_ = 0;
    int32_t workColumns_ = 0, workRows_ = 0, distanceStride_ = 0;
    std::unique_ptr<uint8_t[]> distances_;
    /// Each band's top once worked out (1 before: no band's top).
    std::vector<int32_t> bandTop_;
    int32_t lastBand_ = 0;
    int32_t bandsWorkedOut_ = 0;
    /// The top of the box's first band and how many bands the box has.
    int32_t firstBandTop_ = 0, boxBands_ = 0;
    std::unique_ptr<uint64_t[]> reached_;
    int32_t reachedWords_ = 0;
    uint8_t maskValues_[256] = {};
};
