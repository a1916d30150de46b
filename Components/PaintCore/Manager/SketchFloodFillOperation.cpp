#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Manager/TilePixelCursor.h"
#include "Components/PaintCore/Memory/ConvolutionFilters.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Pixel/PaintSpans.h"
#include "Components/PaintCore/Stores/SmartPage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

/// A new one-channel 8-bit smart image whose pixels all read 0.
ilImageRef newEmptyMask() {
    return ilImageRef(new ilSmartImage(zeroPixelGrey));
}

/// The source box through the blend functions into the same box of target.
void blendBox(ilImage* target, ilImage* source, const ImageBox& box, int srcFactor, int dstFactor) {
    if (box.nx <= 0 || box.ny <= 0)
        return;
    ResourceRef<PaintOps> ops(new PaintOps(target, 1));
    ops->setBlendFunc(srcFactor, dstFactor);
    (void)ops->rect_copy(box.x, box.y, box.nx, box.ny, source, box.x, box.y, nullptr, 1.0f, 1.0f);
}

/// Whether the page of a smart image holding pixel (x, y) is kept as one
/// constant value (no pixels stored), and in value that value as the
/// cursor reads it. Looked up as a page request looks it up, so that the
/// answer is what a reader of the page gets; a page with pixels in memory
/// answers false even when they are all alike.
bool pageConstantAt(ilSmartImage* image, int32_t x, int32_t y, uint32_t* value) {
    image->validate();
    int32_t px, py;
    pageOriginPair(x, y, px, py);
    const SmartPageHandle* h = image->directory.pageAt(px, py, true);
    if (!h || !h->page || h->page->state != SmartPage::StateConstant)
        return false;
    *value =
        h->page->bytesPerPixel == 1 ? (h->page->constantValue & 0xFFu) : h->page->constantValue;
    return true;
}

/// Eight bytes from p, in any order (only compared with zero).
uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// The index of the first byte of v (in memory order) that is not 0; v is
/// not 0.
int32_t firstSetByte(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_ctzll(v) >> 3;
    else
        return __builtin_clzll(v) >> 3;
}

/// The same counted from the last byte down.
int32_t lastSetByteBack(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_clzll(v) >> 3;
    else
        return __builtin_ctzll(v) >> 3;
}

/// Whether bit i of a row of bits is set.
bool isReached(const uint64_t* bits, int32_t i) {
    return ((bits[i >> 6] >> (i & 63)) & 1u) != 0;
}

void setReached(uint64_t* bits, int32_t i) {
    bits[i >> 6] |= uint64_t(1) << (i & 63);
}

/// Sets the n bits from i on.
void setReachedRun(uint64_t* bits, int32_t i, int32_t n) {
    while (n > 0) {
        const int32_t bit = i & 63;
        const int32_t take = 64 - bit < n ? 64 - bit : n;
        const uint64_t ones = take == 64 ? ~uint64_t(0) : ((uint64_t(1) << take) - 1) << bit;
        bits[i >> 6] |= ones;
        i += take;
        n -= take;
    }
}

/// How many bits from i on, up to n, equal `set`.
template <bool set>
int32_t bitRun(const uint64_t* bits, int32_t i, int32_t n) {
    int32_t count = 0;
    while (count < n) {
        const int32_t at = i + count;
        const uint64_t word = (set ? ~bits[at >> 6] : bits[at >> 6]) >> (at & 63);
        if (word != 0) {
            const int32_t run = count + __builtin_ctzll(word);
            return run < n ? run : n;
        }
        count += 64 - (at & 63);
    }
    return n;
}

/// How many bits from i on, up to n, are clear.
int32_t clearRun(const uint64_t* bits, int32_t i, int32_t n) {
    return bitRun<false>(bits, i, n);
}

/// How many bits from i on, up to n, are set.
int32_t setRun(const uint64_t* bits, int32_t i, int32_t n) {
    return bitRun<true>(bits, i, n);
}

/// How many bits from i down, up to n, are clear.
int32_t clearRunBack(const uint64_t* bits, int32_t i, int32_t n) {
    int32_t count = 0;
    while (count < n) {
        const int32_t at = i - count;
        const uint64_t word = bits[at >> 6] << (63 - (at & 63));
        if (word != 0) {
            const int32_t run = count + __builtin_clzll(word);
            return run < n ? run : n;
        }
        count += (at & 63) + 1;
    }
    return n;
}

/// How many leading bytes, up to n, are 0.
int32_t zeroRun(const uint8_t* a, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t v = load8(a + i);
        if (v != 0)
            return i + firstSetByte(v);
    }
    while (i < n && a[i] == 0)
        ++i;
    return i;
}

/// How many bytes ending at a and counting down, up to n, are 0.
int32_t zeroRunBack(const uint8_t* a, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t v = load8(a - i - 7);
        if (v != 0)
            return i + lastSetByteBack(v);
    }
    while (i < n && a[-i] == 0)
        ++i;
    return i;
}

/// How many leading positions, up to n, are 0 in both a and b.
int32_t zeroRun(const uint8_t* a, const uint8_t* b, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t v = load8(a + i) | load8(b + i);
        if (v != 0)
            return i + firstSetByte(v);
    }
    while (i < n && (a[i] | b[i]) == 0)
        ++i;
    return i;
}

/// Whether the 128 x 128 block at p (rows stride apart) is all 255.
bool isFullBlock(const uint8_t* p, size_t stride) {
    for (int32_t row = 0; row < 128; ++row, p += stride) {
        uint64_t all = ~uint64_t(0);
        for (int32_t i = 0; i < 128; i += 8)
            all &= load8(p + i);
        if (all != ~uint64_t(0))
            return false;
    }
    return true;
}

/// Adds the tile at (x, y) to the runs of whole tiles, joining it to the
/// last run when it continues it along the band.
void addFullTile(std::vector<ImageBox>& runs, int32_t x, int32_t y, int32_t tile) {
    ImageBox* last = runs.empty() ? nullptr : &runs.back();
    if (last && last->y == y && last->x + last->nx == x)
        last->nx += tile;
    else
        runs.emplace_back(x, y, 0, tile, tile, 1);
}

/// The spikes among the positions 0..n-1 of b: more than half the range
/// from both the position before (a) and the one after (c).
int32_t countSpikes(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t n) {
    int32_t spikes = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = b[i];
        spikes += (std::abs(v - int32_t(c[i])) > 128) & (std::abs(v - int32_t(a[i])) > 128);
    }
    return spikes;
}

} // namespace

SketchFloodFillOperation::SketchFloodFillOperation(const ImageBox& canvas,
                                                   const ImageBox& fillBounds, int32_t offsetX,
                                                   int32_t offsetY, bool singleChannel,
                                                   bool sampleAll, bool forceBasic)
    : singleChannel_(singleChannel), sampleAll_(sampleAll), forceBasic_(forceBasic),
      offsetX_(offsetX), offsetY_(offsetY) {
    // The search stays within the data and a margin around it (two pixels
    // before, four after); beyond the data every pixel is the fill value.
    outerL_ = fillBounds.x - 2;
    outerT_ = fillBounds.y - 2;
    outerR_ = fillBounds.x + fillBounds.nx + 4;
    outerB_ = fillBounds.y + fillBounds.ny + 4;
    int32_t cx = canvas.x, cy = canvas.y;
    if (!sampleAll) {
        cx -= offsetX;
        cy -= offsetY;
    }
    canvasL_ = cx;
    canvasT_ = cy;
    canvasR_ = cx + canvas.nx;
    canvasB_ = cy + canvas.ny;
    x0_ = outerL_ > canvasL_ ? outerL_ : canvasL_;
    y0_ = outerT_ > canvasT_ ? outerT_ : canvasT_;
    x1_ = outerR_ < canvasR_ ? outerR_ : canvasR_;
    y1_ = outerB_ < canvasB_ ? outerB_ : canvasB_;
    mask_ = newEmptyMask();
}

SketchFloodFillOperation::~SketchFloodFillOperation() {
    // The cursor gives its tiles back before the source can go.
    sourceCursor_.reset();
}

// ---------------------------------------------------------------------------
// Work memory made ready ahead of the first fill

namespace {

// Blocks of seeds a fill's search may keep waiting at once: a noisy
// 4096 x 4096 layer filled at tolerance 0 keeps five.
constexpr int kPreparedSeedBlocks = 8;

// A block made and written once, its bytes all 0 (the first write of each
// page is what costs), unless the preparation is asked to stop.
template <typename T>
std::unique_ptr<T[]> sketchFillWrittenBlock(size_t count, const std::atomic<bool>* stop) {
    if (stop && stop->load(std::memory_order_relaxed))
        return nullptr;
    std::unique_ptr<T[]> block(new (std::nothrow) T[count]);
    if (block)
        std::memset(static_cast<void*>(block.get()), 0, count * sizeof(T));
    return block;
}

void sketchFillPrepare(const ImageBox& canvas, const std::atomic<bool>* stop) {
    const int64_t pixels = int64_t(canvas.nx) * int64_t(canvas.ny);
    if (canvas.nx <= 0 || canvas.ny <= 0 || pixels > SketchFloodFillOperation::kPreparedPixelLimit)
        return;
    // The search of a fill over the whole canvas, as startWorkBuffers, the
    // seed stack, storeReached, extendToCanvas and the basic fill make their
    // memory: the distances of every band, the reached bits and a block of
    // seeds; the flat box mask while the distances still live, and the
    // larger one that replaces it when the fill reaches the margin; then,
    // the distances gone, the basic fill's bit rows and raised ramps.
    // The search box over the canvas runs a column and a row past it; a
    // buffer even a little larger than the one made here would come from
    // memory the process never touched.
    constexpr int32_t bandRows = 128;
    const int32_t columns = canvas.nx + 1, rows = canvas.ny + 1;
    const size_t boxPixels = size_t(columns) * size_t(rows);
    const int32_t top = canvas.y - (canvas.y & (bandRows - 1));
    const int32_t last = canvas.y + rows - 1;
    const int64_t bands = (last - (last & (bandRows - 1)) - top) / bandRows + 1;
    const size_t reachedWords = size_t((columns + 63) / 64);
    auto distances =
        sketchFillWrittenBlock<uint8_t>(size_t(bands) * bandRows * size_t(columns + 2), stop);
    auto reached = sketchFillWrittenBlock<uint64_t>(reachedWords * size_t(rows), stop);
    {
        // A noisy picture keeps several blocks of seeds waiting at once.
        std::unique_ptr<std::pair<int32_t, int32_t>[]> seeds[kPreparedSeedBlocks];
        for (auto& block : seeds)
            block = sketchFillWrittenBlock<std::pair<int32_t, int32_t>>(262144, stop);
        for (auto& block : seeds)
            block.reset();
    }
    auto reachedMask = sketchFillWrittenBlock<uint8_t>(boxPixels, stop);
    reached.reset();
    auto boxMask = sketchFillWrittenBlock<uint8_t>(boxPixels, stop);
    reachedMask.reset();
    distances.reset();
    // The basic fill works over the canvas itself.
    const size_t words = size_t((canvas.nx + 63) / 64);
    (void)sketchFillWrittenBlock<uint64_t>(words * size_t(canvas.ny) + 1, stop);
    (void)sketchFillWrittenBlock<uint8_t>(size_t(pixels), stop);
}

// The background preparation: one at a time, on a thread of the
// background pool.
class SketchFillPreparation : public ktUtil::ThreadPool::Worker {
public:
    ~SketchFillPreparation() override { end(); }
    void start(const ImageBox& canvas) {
        end();
        canvas_ = canvas;
        stop_.store(false);
        (void)ktUtil::ThreadPool::background().startWorker(*this);
    }
    void run() override { sketchFillPrepare(canvas_, &stop_); }
    void stop() override { stop_.store(true); }

private:
    ImageBox canvas_;
    std::atomic<bool> stop_{false};
};

} // namespace

void SketchFloodFillOperation::prepareWorkMemory(const ImageBox& canvas) {
    sketchFillPrepare(canvas, nullptr);
}

void SketchFloodFillOperation::prepareWorkMemoryInBackground(const ImageBox& canvas) {
    // Never destroyed: the pool ends a preparation still running when it
    // goes, and a pool may go after this file's statics.
    static auto* preparation = new SketchFillPreparation;
    preparation->start(canvas);
}

// ---------------------------------------------------------------------------
// Distances and mask values

int32_t SketchFloodFillOperation::distance(uint32_t seed, uint32_t pixel, bool singleChannel) {
    if (singleChannel)
        return std::abs(int32_t(seed & 0xFF) - int32_t(pixel & 0xFF));
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int32_t((seed >> shift) & 0xFF) - int32_t((pixel >> shift) & 0xFF));
    // The colour counts as much as the seed is opaque: from a transparent
    // seed only alpha decides.
    const float weight = float(double(seed >> 24) * kUnit);
    int32_t colour = int32_t(double(sum) * double(weight));
    if (colour > 255)
        colour = 255;
    const int32_t alpha = std::abs(int32_t(seed >> 24) - int32_t(pixel >> 24));
    return colour > alpha ? colour : alpha;
}

int32_t SketchFloodFillOperation::fringeValue(int32_t d) {
    const float share = float(1.0 - double(d) * kUnit);
    const int32_t m = int32_t(double(share) * 255.0);
    return m == 0 ? 1 : m;
}

int32_t SketchFloodFillOperation::sourceDistanceAt(int32_t x, int32_t y) {
    return seedDistance(sourceCursor_->read(x, y));
}

// Each band has its own slot, worked out when the search first comes to
// one of its rows.
void SketchFloodFillOperation::switchBand(int32_t top) {
    const int32_t slot = (top - firstBandTop_) / kBandRows;
    if (bandTop_[size_t(slot)] != top)
        computeBand(slot, top);
    lastBand_ = slot;
}

// The whole band of source tiles is worked out at once, a tile at a time:
// the cursor then keeps its tile while it steps down the band's rows,
// however wide the box. A tile kept as one constant value is not read at
// all.
void SketchFloodFillOperation::computeBand(int32_t slot, int32_t top) {
    const int32_t tile = TilePixelCursor::kTile;
    static_assert(kBandRows == TilePixelCursor::kTile, "a band is a row of source tiles");
    const int32_t firstY = top > workY_ ? top : workY_;
    const int32_t endY = top + tile < workY_ + workRows_ ? top + tile : workY_ + workRows_;
    const int32_t first = workX_ - 1, end = workX_ - 1 + distanceStride_;
    uint8_t* band = &distances_[size_t(slot) * size_t(kBandRows) * size_t(distanceStride_)];
    auto rowOf = [&](int32_t y) { return band + size_t(y - top) * size_t(distanceStride_); };
    for (int32_t x = first; x < end;) {
        const int32_t tileEnd =
            x - (x & (tile - 1)) + tile < end ? x - (x & (tile - 1)) + tile : end;
        uint32_t constant = 0;
        if (sourceSmart_ && pageConstantAt(sourceSmart_, x, firstY, &constant)) {
            const uint8_t d = uint8_t(seedDistance(constant));
            for (int32_t y = firstY; y < endY; ++y)
                std::memset(rowOf(y) + (x - first), d, size_t(tileEnd - x));
        } else {
            for (int32_t y = firstY; y < endY; ++y)
                computeDistanceRun(rowOf(y) + (x - first), y, x, tileEnd);
        }
        x = tileEnd;
    }
    bandTop_[slot] = top;
    ++bandsWorkedOut_;
}

// The distances of row y from x to end, all within one source tile, into
// out.
void SketchFloodFillOperation::computeDistanceRun(uint8_t* out, int32_t y, int32_t x,
                                                  int32_t end) {
    const int32_t shift = sourceCursor_->pixelShift();
    int32_t run = 0;
    const uint8_t* p = sourceCursor_->pixelRun(x, y, &run);
    const int32_t count = end - x;
    // A run of one value (a painted area, an untouched one) is worked out
    // once; elsewhere a value like the one before reuses its distance.
    uint32_t last = shift == 0 ? p[0] : TilePixelCursor::loadWord(p);
    uint8_t lastDistance = uint8_t(seedDistance(last));
    uint32_t differs = 0;
    if (shift == 0) {
        for (int32_t i = 0; i < count; ++i)
            differs |= uint32_t(p[i] ^ p[0]);
    } else {
        for (int32_t i = 0; i < count; ++i)
            differs |= TilePixelCursor::loadWord(p + 4 * size_t(i)) ^ last;
    }
    if (differs == 0) {
        std::memset(out, lastDistance, size_t(count));
        return;
    }
    const size_t step = size_t(1) << shift;
    for (int32_t i = 0; i < count; ++i, p += step) {
        const uint32_t v = shift == 0 ? p[0] : TilePixelCursor::loadWord(p);
        if (v != last) {
            last = v;
            lastDistance = uint8_t(seedDistance(v));
        }
        out[i] = lastDistance;
    }
}

void SketchFloodFillOperation::loadBoxMask() {
    boxStride_ = right_ - left_ + 1;
    const int32_t rows = bottom_ - top_ + 1;
    boxMask_.assign(size_t(boxStride_) * size_t(rows), 0);
    (void)mask_->readRegion(left_, top_, 0, boxStride_, rows, 1, boxMask_.data(), left_, top_, 0,
                            boxStride_, rows, 1, nullptr);
}

void SketchFloodFillOperation::storeBoxMask() {
    const int32_t rows = bottom_ - top_ + 1;
    (void)mask_->writeRegion(left_, top_, 0, boxStride_, rows, 1, boxMask_.data(), left_, top_, 0,
                             boxStride_, rows, 1, nullptr);
}

void SketchFloodFillOperation::dropBoxMask() {
    boxMask_.clear();
    boxMask_.shrink_to_fit();
    boxStride_ = 0;
}

void SketchFloodFillOperation::startWorkBuffers(int32_t seedX, int32_t seedY) {
    workX_ = seedX < x0_ ? seedX : x0_;
    workY_ = seedY < y0_ ? seedY : y0_;
    workColumns_ = (seedX > x1_ ? seedX : x1_) - workX_ + 1;
    workRows_ = (seedY > y1_ ? seedY : y1_) - workY_ + 1;
    distanceStride_ = workColumns_ + 2;
    firstBandTop_ = workY_ - (workY_ & (kBandRows - 1));
    const int32_t lastRow = workY_ + workRows_ - 1;
    boxBands_ = (lastRow - (lastRow & (kBandRows - 1)) - firstBandTop_) / kBandRows + 1;
    distances_.reset(
        new uint8_t[size_t(boxBands_) * size_t(kBandRows) * size_t(distanceStride_)]);
    // No band top is a row's band's top (those are multiples of the band).
    bandTop_.assign(size_t(boxBands_), 1);
    lastBand_ = 0;
    bandsWorkedOut_ = 0;
    reachedWords_ = (workColumns_ + 63) / 64;
    reached_.reset(new uint64_t[size_t(reachedWords_) * size_t(workRows_)]());
    for (int32_t d = 0; d < 256; ++d)
        maskValues_[d] = uint8_t(d > tolerance_ ? fringeValue(d) : 255);
}

// The reached box becomes the flat box mask, each reached pixel its mask
// value and the rest 0, and goes into the mask image (the rest of the
// search box is 0 there already). Whole pages the fill covers become
// constant pages (no page memory); the rest is copied a band of pages at a
// time.
void SketchFloodFillOperation::storeReached() {
    boxStride_ = right_ - left_ + 1;
    const int32_t rows = bottom_ - top_ + 1;
    boxMask_.resize(size_t(boxStride_) * size_t(rows));
    const int32_t from = left_ - workX_;
    auto storeRow = [&](int32_t y) {
        const uint64_t* bits = reachedRow(y);
        const uint8_t* d = distanceRow(y) + (from + 1);
        uint8_t* out = &maskAt(left_, y);
        for (int32_t i = 0; i < boxStride_;) {
            const int32_t at = from + i;
            const uint64_t word = bits[at >> 6] >> (at & 63);
            const int32_t span = 64 - (at & 63) < boxStride_ - i ? 64 - (at & 63) : boxStride_ - i;
            if (word == 0) {
                std::memset(out + i, 0, size_t(span));
            } else {
                for (int32_t k = 0; k < span; ++k)
                    out[i + k] = ((word >> k) & 1u) != 0 ? maskValues_[d[i + k]] : 0;
            }
            i += span;
        }
    };
    for (int32_t y = top_; y <= bottom_; ++y)
        storeRow(y);
    reached_.reset();
    reachedWords_ = 0;
    maskPending_ = true;
}

// The flat box mask goes into the mask image; the rest of the search box is
// 0 there already. Whole pages of 255 become constant pages (no page
// memory), the rest is copied a band of pages at a time. A fill that is
// only applied never needs the image, so it is made when first asked for.
void SketchFloodFillOperation::storeMaskImage() const {
    if (!maskPending_)
        return;
    maskPending_ = false;
    const int32_t rows = bottom_ - top_ + 1;
    const int32_t tile = kSmartPageSize;
    std::vector<ImageBox> fullRuns;
    auto copy = [&](int32_t x, int32_t y, int32_t nx, int32_t ny) {
        if (nx > 0)
            // (The region write takes its buffer as writable, never writes it.)
            (void)mask_->writeRegion(x, y, 0, nx, ny, 1, const_cast<uint8_t*>(boxMask_.data()),
                                     left_, top_, 0, boxStride_, rows, 1, nullptr);
    };
    for (int32_t ty = top_ - (top_ & (tile - 1)); ty <= bottom_; ty += tile) {
        const int32_t y0 = ty > top_ ? ty : top_;
        const int32_t y1 = ty + tile - 1 < bottom_ ? ty + tile - 1 : bottom_;
        int32_t pending = left_;
        if (y0 == ty && y1 - y0 + 1 == tile) {
            for (int32_t tx = left_ - (left_ & (tile - 1)); tx + tile - 1 <= right_; tx += tile) {
                if (tx < left_ || !isFullBlock(&maskAt(tx, ty), size_t(boxStride_)))
                    continue;
                copy(pending, y0, tx - pending, tile);
                pending = tx + tile;
                addFullTile(fullRuns, tx, ty, tile);
            }
        }
        copy(pending, y0, right_ + 1 - pending, y1 - y0 + 1);
    }
    const uint8_t full = 255;
    for (const ImageBox& run : fullRuns)
        (void)mask_->fillRegion(run.x, run.y, 0, run.nx, run.ny, 1, &full, nullptr, nullptr);
}

void SketchFloodFillOperation::dropDistances() {
    distances_.reset();
    reached_.reset();
    reachedWords_ = 0;
    workColumns_ = workRows_ = distanceStride_ = 0;
}

void SketchFloodFillOperation::clearWorkingRegion() {
    if (x1_ < x0_ || y1_ < y0_ || imageDataBounds(mask_.get()).isEmpty())
        return;
    (void)mask_->fillRegion(x0_, y0_, 0, x1_ - x0_ + 1, y1_ - y0_ + 1, 1, nullptr, nullptr,
                            nullptr);
}

// ---------------------------------------------------------------------------
// The fill

void SketchFloodFillOperation::fill(int32_t x, int32_t y, float tolerance, ilImage* source) {
    if (!source || x < canvasL_ || x > canvasR_ || y < canvasT_ || y > canvasB_)
        return;
    // A seed beyond the data moves onto the margin around it: the pixels
    // out there are all the fill value, so the region is the same.
    x = x < outerL_ ? outerL_ : (x > outerR_ ? outerR_ : x);
    y = y < outerT_ ? outerT_ : (y > outerB_ ? outerB_ : y);

    sourceCursor_ = std::make_unique<TilePixelCursor>(source);
    sourceSmart_ = ilSmartImage::asSmartImage(source);
    // The source decides how its pixels read: a mask layer filled from the
    // composite of all layers reads packed colours.
    singleChannel_ = sourceCursor_->pixelShift() == 0;
    left_ = right_ = x;
    top_ = bottom_ = y;
    seedX_ = x;
    seedY_ = y;
    seedValue_ = sourceCursor_->read(x, y);
    int32_t level = Pixel::roundHalfAway(tolerance * 255.0f);
    tolerance_ = level < 0 ? 0 : (level > 255 ? 255 : level);
    clearWorkingRegion();
    startWorkBuffers(x, y);
    filled_ = true;
    basicFill_ = false;

    seeds_.clear();
    seeds_.push(x, y);
    const ptrdiff_t dOff = 1 - ptrdiff_t(workX_);
    while (!seeds_.empty()) {
        const auto [sx, sy] = seeds_.pop();
        const uint8_t* dist = distanceRow(sy);
        uint64_t* bits = reachedRow(sy);
        setReached(bits, sx - workX_);

        // Along the row both ways for as long as the distance keeps
        // growing, or stays at the seed's.
        // From a pixel at the seed's distance every untouched pixel at it
        // continues the row and is reached: such stretches go whole.
        int32_t r = sx;
        for (int32_t xp = sx + 1, c = dist[sx + dOff]; xp <= x1_; ++xp) {
            if (c == 0) {
                int32_t n = clearRun(bits, xp - workX_, x1_ - xp + 1);
                n = zeroRun(dist + (xp + dOff), n);
                if (n > 0) {
                    setReachedRun(bits, xp - workX_, n);
                    xp += n;
                    r = xp - 1;
                    if (xp > x1_)
                        break;
                }
            }
            const int32_t d = dist[xp + dOff];
            if (isReached(bits, xp - workX_) || !continues(d, c))
                break;
            setReached(bits, xp - workX_);
            r = xp;
            c = d;
        }
        int32_t l = sx;
        for (int32_t xp = sx - 1, c = dist[sx + dOff]; xp >= x0_; --xp) {
            if (c == 0) {
                int32_t n = clearRunBack(bits, xp - workX_, xp - x0_ + 1);
                n = zeroRunBack(dist + (xp + dOff), n);
                if (n > 0) {
                    setReachedRun(bits, xp - workX_ - (n - 1), n);
                    xp -= n;
                    l = xp + 1;
                    if (xp < x0_)
                        break;
                }
            }
            const int32_t d = dist[xp + dOff];
            if (isReached(bits, xp - workX_) || !continues(d, c))
                break;
            setReached(bits, xp - workX_);
            l = xp;
            c = d;
        }

        left_ = l < left_ ? l : left_;
        right_ = r > right_ ? r : right_;
        if (sy > bottom_)
            bottom_ = sy;
        else if (sy < top_)
            top_ = sy;
        if (sy < y1_)
            scanRow(l, r, sy + 1, sy);
        if (sy > y0_)
            scanRow(l, r, sy - 1, sy);
    }

    seeds_.release();
    storeReached();
    extendToCanvas();
    if (!isSmooth()) {
        paintCorePrintf("Reverting to BasicFill!\n");
        makeBasicFill();
    }
    // The flat mask stays for applyFill: it holds what the mask image holds
    // over the box, the basic fill's ramps and blur included.
    dropDistances();
    sourceCursor_.reset();
    sourceSmart_ = nullptr;
}

void SketchFloodFillOperation::scanRow(int32_t l, int32_t r, int32_t ny, int32_t cy) {
    const uint64_t* bits = reachedRow(ny);
    for (int32_t x = l; x <= r; ++x) {
        // Reached pixels are passed by, a word of them at a time.
        const int32_t open = x + setRun(bits, x - workX_, r - x + 1);
        if (open > r)
            return;
        x = scanSegment(open, r, ny, cy);
    }
}

// Pushes one seed for every run of row ny that continues the span of row
// cy: at the last column of the run where the distance along ny did not
// grow and the pixel continues its neighbour in cy.
int32_t SketchFloodFillOperation::scanSegment(int32_t a, int32_t end, int32_t ny, int32_t cy) {
    const ptrdiff_t dOff = 1 - ptrdiff_t(workX_);
    const uint8_t* next = distanceRow(ny);
    const uint8_t* current = distanceRow(cy);
    const uint64_t* bits = reachedRow(ny);
    while (!continues(next[a + dOff], current[a + dOff])) {
        ++a;
        if (a > end || isReached(bits, a - workX_))
            return a;
    }
    int32_t start = a;
    bool open = true;
    int32_t p = next[a + dOff];
    int32_t i = a + 1;
    for (; i <= end && !isReached(bits, i - workX_); ++i) {
        if (p == 0) {
            // At the seed's distance in both rows every pixel continues
            // both ways: the run goes on, its seed moving to its end.
            int32_t n = clearRun(bits, i - workX_, end - i + 1);
            n = zeroRun(next + (i + dOff), current + (i + dOff), n);
            if (n > 0) {
                i += n;
                start = i - 1;
                open = true;
                if (i > end || isReached(bits, i - workX_))
                    break;
            }
        }
        const int32_t d = next[i + dOff];
        const bool g = continues(d, current[i + dOff]);
        const bool h = continues(p, d);
        if (h && g) {
            start = i;
            open = true;
        } else if (!h) {
            if (open)
                seeds_.push(start, ny);
            open = g;
            if (g)
                start = i;
        }
        p = d;
    }
    if (open)
        seeds_.push(start, ny);
    return i;
}

// A fill that reached the margin around the data reaches everything beyond
// it (all fill value): that side of the filled box moves to the canvas edge
// and the new part is filled whole.
bool SketchFloodFillOperation::extendToCanvas() {
    if (left_ > outerL_ && top_ > outerT_ && right_ < outerR_ && bottom_ < outerB_)
        return false;
    const ImageBox reached(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
    if (left_ <= outerL_)
        left_ = canvasL_;
    if (top_ <= outerT_)
        top_ = canvasT_;
    if (right_ >= outerR_)
        right_ = canvasR_;
    if (bottom_ >= outerB_)
        bottom_ = canvasB_;
    // The flat mask grows to the new box: 255 over it but for its last
    // column and row and the reached box, whose pixels (last column and row
    // included) keep their values; 0 elsewhere in the last column and row.
    const int32_t oldLeft = reached.x, oldTop = reached.y, oldStride = boxStride_;
    const int32_t oldBottom = reached.y + reached.ny;
    std::vector<uint8_t> old;
    old.swap(boxMask_);
    boxStride_ = right_ - left_ + 1;
    boxMask_.assign(size_t(boxStride_) * size_t(bottom_ - top_ + 1), 0);
    for (int32_t y = top_; y <= bottom_; ++y) {
        uint8_t* row = &maskAt(left_, y);
        if (y < bottom_)
            std::memset(row, 255, size_t(boxStride_ - 1));
        if (y >= oldTop && y <= oldBottom) {
            const uint8_t* from = &old[size_t(y - oldTop) * size_t(oldStride)];
            std::memcpy(row + (oldLeft - left_), from, size_t(oldStride));
        }
    }
    return true;
}

// Spikes are pixels that differ by more than half the range from both
// neighbours along a row or a column.
//
// Only the count matters, so both passes walk the rows in memory order: a
// row against its own shifted copy, then each row against the rows above
// and below it (a zero row above the first).
bool SketchFloodFillOperation::isSmooth() {
    if (forceBasic_)
        return false;
    const int32_t n = right_ - left_;
    if (n <= 0 || bottom_ <= top_)
        return true;
    const std::vector<uint8_t> zeros(size_t(n) + 1, 0);
    std::vector<uint8_t> before(size_t(n), 0);
    int32_t spikes = 0;
    for (int32_t y = top_; y < bottom_; ++y) {
        const uint8_t* row = &maskAt(left_, y);
        before[0] = 0;
        std::memcpy(before.data() + 1, row, size_t(n - 1));
        spikes += countSpikes(before.data(), row, row + 1, n);
        if (spikes > kSpikeLimit)
            return false;
    }
    for (int32_t y = top_; y < bottom_; ++y) {
        const uint8_t* above = y > top_ ? &maskAt(left_, y - 1) : zeros.data();
        spikes += countSpikes(above, &maskAt(left_, y), &maskAt(left_, y + 1), n);
        if (spikes > kSpikeLimit)
            return false;
    }
    return true;
}

// The basic fill: the pixels within tolerance, hard-edged, their staircase
// edges ramped, then blurred a little.
void SketchFloodFillOperation::makeBasicFill() {
    basicFill_ = true;
    for (int32_t y = top_; y <= bottom_; ++y) {
        uint8_t* row = &maskAt(left_, y);
        // Where the row's distances are kept, a whole stretch at once
        // (pixels not reached are 0 and stay 0); elsewhere pixel by pixel.
        int32_t lo = right_ + 1, hi = right_;
        if (uint32_t(y - workY_) < uint32_t(workRows_)) {
            lo = left_ > workX_ - 1 ? left_ : workX_ - 1;
            hi = right_ < workX_ - 2 + distanceStride_ ? right_ : workX_ - 2 + distanceStride_;
        }
        // Rows outside the kept distances: every pixel by itself, no
        // stretch (an empty stretch must stay empty, or its one pixel past
        // the row would be read).
        if (lo > hi) {
            lo = right_ + 1;
            hi = right_;
        }
        for (int32_t x = left_; x < lo; ++x) {
            if (row[x - left_] != 0 && distanceAt(x, y) > tolerance_)
                row[x - left_] = 0;
        }
        if (lo <= hi) {
            uint8_t* m = row + (lo - left_);
            const int32_t count = hi - lo + 1;
            uint8_t any = 0;
            for (int32_t i = 0; i < count; ++i)
                any |= m[i];
            if (any != 0) {
                const uint8_t* d = distanceRow(y) + (lo - workX_ + 1);
                const int32_t tolerance = tolerance_;
                for (int32_t i = 0; i < count; ++i)
                    m[i] = int32_t(d[i]) > tolerance ? 0 : m[i];
            }
        }
        for (int32_t x = hi + 1; x <= right_; ++x) {
            if (row[x - left_] != 0 && distanceAt(x, y) > tolerance_)
                row[x - left_] = 0;
        }
    }
    // The distances are not read again: their memory goes back before the
    // ramps and the blur take theirs.
    dropDistances();
    const ImageBox e(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
    rampEdges(e);
    blurMask(e);
}

namespace {

/// The ramp between positions start and end (excluded) from p to q, as
/// every ramp walk computes it.
int32_t rampValue(int32_t pos, int32_t start, int32_t end, int32_t p, int32_t q) {
    const float t = float(pos + 1 - start) / float(end + 1 - start);
    return int32_t(t * float(q) + (1.0f - t) * float(p));
}

void raiseByte(uint8_t* m, int32_t v) {
    if (v > *m)
        *m = uint8_t(v > 255 ? 255 : v);
}

/// The edge ramps along one pair of neighbouring lines (rows, or columns),
/// fed a position at a time: `at(line, pos)` reads the mask, `raise(line,
/// pos, v)` writes the ramp where it is above what is there. Lines are
/// independent, so the column pass can walk the rows in memory order and
/// keep one of these per column.
struct RampLine {
    // States: 0 neither line on, 1 the second only, 2 the first only, 3
    // both. A run is a stretch of state 1 or 2; its off line is the one not
    // on in it.
    int32_t g = 0, start = 0, e = 0, f = 0;

    static int32_t offLine(int32_t line, int32_t state) { return state == 1 ? line : line + 1; }

    template <class Raise>
    static void ramp(int32_t line, int32_t start, int32_t end, int32_t p, int32_t q, Raise& raise) {
        for (int32_t pos = start; pos < end; ++pos)
            raise(line, pos, rampValue(pos, start, end, p, q));
    }

    template <class Read, class Raise>
    void step(int32_t line, int32_t pos, int32_t firstPos, Read& at, Raise& raise) {
        const int32_t s = (at(line, pos) >= 1 ? 2 : 0) | (at(line + 1, pos) >= 1 ? 1 : 0);
        const bool inRun = g == 1 || g == 2;
        if ((s == 1 || s == 2) && s != g) {
            start = pos;
            e = g;
            f = pos > firstPos ? at(offLine(line, s), pos - 1) : 0;
        } else if (s == 3 && inRun) {
            const int32_t off = offLine(line, g);
            ramp(off, start, pos, f, at(off, pos), raise);
        } else if (s == 0 && inRun && (e == 3 || e == 3 - g)) {
            ramp(offLine(line, g), start, pos, f, 0, raise);
        }
        g = s;
    }
};


/// A box of the mask as bits, 64 to a word, a row at a time: set where the
/// byte is not 0.
struct MaskBits {
    int32_t words = 0;
    std::unique_ptr<uint64_t[]> bits;
    uint64_t* row(int32_t r) { return &bits[size_t(r) * size_t(words)]; }
};

/// Packs the n bytes at p into bits; false when a byte is neither 0 nor
/// 255 (the bits are then incomplete).
bool packBinaryRow(const uint8_t* p, int32_t n, uint64_t* out) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    for (; i + 64 <= n; i += 64) {
        uint64_t on = 0, saturated = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            on |= uint64_t(~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & 0xFFFFu)
                  << (16 * k);
            saturated |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, full))))
                         << (16 * k);
        }
        if (on != saturated)
            return false;
        out[i / 64] = on;
    }
#endif
    for (; i < n; i += 64) {
        uint64_t on = 0;
        const int32_t count = n - i < 64 ? n - i : 64;
        for (int32_t k = 0; k < count; ++k) {
            const uint8_t v = p[i + k];
            if (v != 0 && v != 255)
                return false;
            on |= uint64_t(v != 0) << k;
        }
        out[i / 64] = on;
    }
    return true;
}

bool bitAt(const uint64_t* bits, int32_t i) {
    return ((bits[i >> 6] >> (i & 63)) & 1u) != 0;
}

/// Stretches of one position at the set bits of `singles` (bit i the byte
/// at p + i), ending where both lines come on (`bothOn`) or both go off
/// (`bothOff`), started from 255 where `from255`: the ramp over one
/// position is 127, or 255 from 255 to 255; from 0 to 0 there is none.
void raiseSingles(uint8_t* p, uint64_t singles, uint64_t bothOn, uint64_t bothOff,
                  uint64_t from255) {
    const uint64_t full = singles & bothOn & from255;
    uint64_t half = singles & ((bothOn & ~from255) | (bothOff & from255));
    half |= full;
    while (half) {
        const int32_t i = __builtin_ctzll(half);
        half &= half - 1;
        const uint8_t v = uint8_t(127u + 128u * uint32_t((full >> i) & 1u));
        if (v > p[i])
            p[i] = v;
    }
}

/// The three ramps a 0/255 mask has (0 to 255, 255 to 255 and 255 to 0)
/// over stretches of up to kShortRamp positions, worked out once.
constexpr int32_t kShortRamp = 32;
struct ShortRamps {
    uint8_t values[3][kShortRamp + 1][kShortRamp];
    ShortRamps() {
        const int32_t ends[3][2] = {{0, 255}, {255, 255}, {255, 0}};
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t n = 1; n <= kShortRamp; ++n)
                for (int32_t k = 0; k < n; ++k)
                    values[kind][n][k] = uint8_t(rampValue(k, 0, n, ends[kind][0], ends[kind][1]));
    }
};

const ShortRamps& shortRamps() {
    static const ShortRamps ramps;
    return ramps;
}

/// Raises n positions `step` bytes apart from p by the ramp of that kind.
void raiseRamp(uint8_t* p, size_t step, int32_t n, int32_t kind) {
    if (n <= kShortRamp) {
        const uint8_t* v = shortRamps().values[kind][n];
        for (int32_t k = 0; k < n; ++k, p += step)
            if (v[k] > *p)
                *p = v[k];
        return;
    }
    const int32_t from = kind == 0 ? 0 : 255, to = kind == 2 ? 0 : 255;
    for (int32_t k = 0; k < n; ++k, p += step)
        raiseByte(p, rampValue(k, 0, n, from, to));
}

} // namespace

// A mask of 0 and 255 only (the basic fill's, always) needs no separate
// ramp image: a ramp lies along the off line of a stretch where only one
// of the two lines is on, so it only ever raises pixels that are 0, and
// laying the ramps over the mask leaves them as they are there. The walk
// reads the lines from their bits and raises the mask in place; only the
// stretches where exactly one line is on are visited, found a word of 64
// positions at a time, so runs of one state cost nothing per position.
// The state walk it follows: a stretch starting after state e (both lines
// on, or only its off line) starts from 255 at its off line, else from 0;
// it ramps to 255 where both lines come on, to 0 where both go off (only
// from 255), and not at all where the other line alone takes over or the
// line ends.
bool SketchFloodFillOperation::rampBinaryEdges(const ImageBox& e) {
    MaskBits mb;
    mb.words = (e.nx + 63) / 64;
    // One more row of words for the column pass's look one column on.
    mb.bits.reset(new uint64_t[size_t(mb.words) * size_t(e.ny) + 1]);
    for (int32_t r = 0; r < e.ny; ++r)
        if (!packBinaryRow(&maskAt(e.x, e.y + r), e.nx, mb.row(r)))
            return false;
    const int32_t words = mb.words, n = e.nx;

    // Along the rows: lines r and r + 1, positions the columns.
    for (int32_t r = 0; r + 1 < e.ny; ++r) {
        const uint64_t* a = mb.row(r);
        const uint64_t* b = mb.row(r + 1);
        for (int32_t g = 1; g <= 2; ++g) {
            // g 2: the first line on alone, its off line the second.
            const uint64_t* off = g == 2 ? b : a;
            uint8_t* offRow = &maskAt(e.x, e.y + r + (g == 2 ? 1 : 0));
            auto only = [&](int32_t w) { return g == 2 ? a[w] & ~b[w] : ~a[w] & b[w]; };
            uint64_t carry = 0;
            for (int32_t w = 0; w < words; ++w) {
                const uint64_t p = only(w);
                uint64_t starts = p & ~((p << 1) | carry);
                carry = p >> 63;
                if (!starts)
                    continue;
                // Stretches of one position (most of them in noise) all at
                // once: each ends at the next position, which must lie on
                // the line, and starts from its off line one before.
                const bool more = w + 1 < words;
                const uint64_t after = (p >> 1) | (more ? only(w + 1) << 63 : 0);
                const uint64_t aNext = (a[w] >> 1) | (more ? a[w + 1] << 63 : 0);
                const uint64_t bNext = (b[w] >> 1) | (more ? b[w + 1] << 63 : 0);
                const uint64_t offBefore = (off[w] << 1) | (w > 0 ? off[w - 1] >> 63 : 0);
                const int32_t lastStart = n - 2 - w * 64;
                const uint64_t inLine =
                    lastStart >= 63 ? ~uint64_t(0)
                                    : (lastStart < 0 ? 0 : (uint64_t(2) << lastStart) - 1);
                const uint64_t singles = starts & ~after;
                raiseSingles(offRow + w * 64, singles & inLine, aNext & bNext, ~aNext & ~bNext,
                             offBefore);
                starts &= ~singles;
                while (starts) {
                    const int32_t start = w * 64 + __builtin_ctzll(starts);
                    starts &= starts - 1;
                    // The stretch's end: the next position not in it.
                    int32_t end = start, ew = w;
                    uint64_t rest = ~only(ew) >> (start & 63);
                    if (rest) {
                        end = start + __builtin_ctzll(rest);
                    } else {
                        end = (ew + 1) * 64;
                        while (++ew < words && ~only(ew) == 0)
                            end += 64;
                        if (ew < words)
                            end = ew * 64 + __builtin_ctzll(~only(ew));
                    }
                    if (end >= n)
                        continue;
                    const bool from255 = start > 0 && bitAt(off, start - 1);
                    const bool firstOn = bitAt(a, end), secondOn = bitAt(b, end);
                    if (firstOn && secondOn)
                        raiseRamp(offRow + start, 1, end - start, from255 ? 1 : 0);
                    else if (!firstOn && !secondOn && from255)
                        raiseRamp(offRow + start, 1, end - start, 2);
                }
            }
        }
    }

    // Down the columns: lines c and c + 1 for c from 1 to n - 2, every
    // column at once a row of words at a time; a column's stretch keeps its
    // first row and where it started from.
    if (n >= 3) {
        std::vector<uint64_t> prevFirst(size_t(words), 0), prevSecond(size_t(words), 0);
        std::vector<uint64_t> from255(size_t(words), 0), prevStarts(size_t(words), 0);
        std::vector<int32_t> startRow(size_t(n), 0);
        std::vector<uint64_t> next(size_t(words) + 1, 0);
        const size_t stride = size_t(boxStride_);
        for (int32_t y = 0; y < e.ny; ++y) {
            const uint64_t* row = mb.row(y);
            const uint64_t* above = y > 0 ? mb.row(y - 1) : nullptr;
            for (int32_t w = 0; w < words; ++w)
                next[size_t(w)] = (row[w] >> 1) | (w + 1 < words ? row[w + 1] << 63 : 0);
            for (int32_t w = 0; w < words; ++w) {
                // Columns 1 to n - 2 only.
                uint64_t valid = ~uint64_t(0);
                if (w == 0)
                    valid &= ~uint64_t(1);
                const int32_t last = n - 2 - w * 64;
                if (last < 63)
                    valid &= last < 0 ? 0 : (uint64_t(2) << last) - 1;
                const uint64_t c = row[w], c1 = next[size_t(w)];
                const uint64_t first = c & ~c1 & valid, second = ~c & c1 & valid;
                const uint64_t pf = prevFirst[size_t(w)], ps = prevSecond[size_t(w)];
                uint64_t ends = (pf & ~first) | (ps & ~second);
                // Stretches of one row, started on the row above, all at
                // once; their off line is the column on when it was the
                // first line that was on.
                const uint64_t singles = ends & prevStarts[size_t(w)];
                if (singles) {
                    const uint64_t onFirst = singles & pf, onSecond = singles & ~pf;
                    uint8_t* up = &maskAt(e.x, e.y + y - 1) + w * 64;
                    const uint64_t f = from255[size_t(w)];
                    raiseSingles(up, onSecond, c & c1, ~c & ~c1, f);
                    raiseSingles(up + 1, onFirst, c & c1, ~c & ~c1, f);
                    ends &= ~singles;
                }
                while (ends) {
                    const int32_t bit = __builtin_ctzll(ends);
                    ends &= ends - 1;
                    const int32_t column = w * 64 + bit;
                    const bool wasFirst = ((pf >> bit) & 1u) != 0;
                    const bool bothOn = ((c & c1) >> bit) & 1u;
                    const bool bothOff = ((~c & ~c1) >> bit) & 1u;
                    const bool from = ((from255[size_t(w)] >> bit) & 1u) != 0;
                    const int32_t start = startRow[size_t(column)];
                    uint8_t* p = &maskAt(e.x + column + (wasFirst ? 1 : 0), e.y + start);
                    if (bothOn)
                        raiseRamp(p, stride, y - start, from ? 1 : 0);
                    else if (bothOff && from)
                        raiseRamp(p, stride, y - start, 2);
                }
                uint64_t starts = (first & ~pf) | (second & ~ps);
                prevStarts[size_t(w)] = starts;
                if (starts) {
                    // Where the stretch starts from: its off line one row up.
                    uint64_t f = 0;
                    if (above) {
                        const uint64_t aboveNext =
                            (above[w] >> 1) | (w + 1 < words ? above[w + 1] << 63 : 0);
                        f = (first & aboveNext) | (second & above[w]);
                    }
                    from255[size_t(w)] = (from255[size_t(w)] & ~starts) | (f & starts);
                    while (starts) {
                        const int32_t bit = __builtin_ctzll(starts);
                        starts &= starts - 1;
                        startRow[size_t(w * 64 + bit)] = y;
                    }
                }
                prevFirst[size_t(w)] = first;
                prevSecond[size_t(w)] = second;
            }
        }
    }
    return true;
}

void SketchFloodFillOperation::rampEdges(const ImageBox& e) {
    if (e.nx <= 0 || e.ny <= 0)
        return;
    if (rampBinaryEdges(e))
        return;
    // The ramps are raised in a flat copy of the box, then laid over the
    // mask where they are above it.
    std::vector<uint8_t> raised(size_t(e.nx) * size_t(e.ny), 0);
    {
        auto raiseAt = [&](int32_t x, int32_t y, int32_t v) {
            raiseByte(&raised[size_t(y - e.y) * size_t(e.nx) + size_t(x - e.x)], v);
        };
        auto rowAt = [&](int32_t row, int32_t x) { return int32_t(maskAt(x, row)); };
        auto rowRaise = [&](int32_t row, int32_t x, int32_t v) { raiseAt(x, row, v); };
        for (int32_t row = e.y; row <= e.y + e.ny - 2; ++row) {
            RampLine line;
            line.start = e.x;
            for (int32_t x = e.x; x < e.x + e.nx; ++x)
                line.step(row, x, e.x, rowAt, rowRaise);
        }
        auto columnAt = [&](int32_t column, int32_t y) { return int32_t(maskAt(column, y)); };
        auto columnRaise = [&](int32_t column, int32_t y, int32_t v) { raiseAt(column, y, v); };
        const int32_t firstColumn = e.x + 1, lastColumn = e.x + e.nx - 2;
        if (lastColumn >= firstColumn) {
            std::vector<RampLine> columns(size_t(lastColumn - firstColumn + 1));
            for (RampLine& line : columns)
                line.start = e.y;
            for (int32_t y = e.y; y < e.y + e.ny; ++y)
                for (int32_t column = firstColumn; column <= lastColumn; ++column)
                    columns[size_t(column - firstColumn)].step(column, y, e.y, columnAt,
                                                               columnRaise);
        }
    }
    // Laid over the flat mask by the rule of a (ONE, ONE_MINUS_SRC_ALPHA)
    // blend of one-channel images, row by row.
    for (int32_t y = e.y; y < e.y + e.ny; ++y)
        Pixel::overBytes(&maskAt(e.x, y), &raised[size_t(y - e.y) * size_t(e.nx)], e.nx);
}

void SketchFloodFillOperation::blurMask(const ImageBox& e) {
    if (e.nx <= 0 || e.ny <= 0)
        return;
    // The convolution image's blur (the same filter over the same rows),
    // run in place in the box's part of the flat mask. A box the
    // convolution image would refuse (a billion pixels or more) stays as it
    // is there too.
    if (size_t(e.nx) * size_t(e.ny) >= (size_t(1) << 30))
        return;
    const ConvolutionKernel blur(-1.0f, 1.5f, 1.0f / 3.0f);
    stackedBoxBlur1InPlace(&maskAt(e.x, e.y), boxStride_, e.nx, e.ny, blur.getSize());
}

// ---------------------------------------------------------------------------
// Writing the fill

void SketchFloodFillOperation::applyFill(const ktColor& color, ilImage* target) {
    fillColor_[0] = color.red;
    fillColor_[1] = color.green;
    fillColor_[2] = color.blue;
    fillColor_[3] = color.alpha;
    if (!filled_ || !target)
        return;
    const uint32_t packed = color.toRGBA32();
    TilePixelCursor out(target, sampleAll_ ? offsetX_ : 0, sampleAll_ ? offsetY_ : 0, true);
    // A one-channel target (a mask layer) takes the colour's alpha; the
    // seed's share is then its byte, or its alpha when the source was a
    // colour image.
    const bool single = out.pixelShift() == 0;
    const int32_t bytes = single ? 1 : 4;
    const uint32_t seedByte = singleChannel_ ? (seedValue_ & 0xFF) : (seedValue_ >> 24);
    uint32_t seedShare[4] = {0, 0, 0, 0}, fillShare[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < bytes; ++i) {
        seedShare[i] =
            single ? seedByte
                   : (singleChannel_ ? (seedValue_ & 0xFF) : (seedValue_ >> (8 * i)) & 0xFF);
        fillShare[i] = single ? (packed >> 24) : (packed >> (8 * i)) & 0xFF;
    }
#if defined(__SSE2__)
    const __m128 seedShares = _mm_setr_ps(float(seedShare[0]), float(seedShare[1]),
                                          float(seedShare[2]), float(seedShare[3]));
    const __m128 fillShares = _mm_setr_ps(float(fillShare[0]), float(fillShare[1]),
                                          float(fillShare[2]), float(fillShare[3]));
#endif
    if (boxStride_ == 0)
        loadBoxMask();
    // The box is worked through a target tile at a time. A whole tile the
    // mask covers fully becomes one constant page of the colour, filled
    // after the cursor has let go of its tiles (runs of such tiles along a
    // band in one go); the rest is written pixel by pixel.
    const int32_t tile = TilePixelCursor::kTile;
    const int32_t ox = sampleAll_ ? offsetX_ : 0, oy = sampleAll_ ? offsetY_ : 0;
    const bool constantTiles = ilSmartImage::asSmartImage(target) != nullptr;
    // The search runs a column and a row past the canvas (a seed on its far
    // edge is taken), and a fill that reaches the edge keeps a faint value
    // there; written, it would grow the layer's data past the canvas, go
    // into the undo and layered files, and show as a line once the canvas
    // is enlarged. Only the pixels on the canvas are written.
    const int32_t left = left_ > canvasL_ ? left_ : canvasL_;
    const int32_t top = top_ > canvasT_ ? top_ : canvasT_;
    const int32_t right = right_ < canvasR_ - 1 ? right_ : canvasR_ - 1;
    const int32_t bottom = bottom_ < canvasB_ - 1 ? bottom_ : canvasB_ - 1;
    std::vector<ImageBox> fullRuns;
    for (int32_t ty = top - ((top - oy) & (tile - 1)); ty <= bottom; ty += tile) {
        const int32_t y0 = ty > top ? ty : top;
        const int32_t y1 = ty + tile - 1 < bottom ? ty + tile - 1 : bottom;
        for (int32_t tx = left - ((left - ox) & (tile - 1)); tx <= right; tx += tile) {
            const int32_t x0 = tx > left ? tx : left;
            const int32_t x1 = tx + tile - 1 < right ? tx + tile - 1 : right;
            if (constantTiles && x0 == tx && y0 == ty && x1 - x0 + 1 == tile &&
                y1 - y0 + 1 == tile && isFullBlock(&maskAt(tx, ty), size_t(boxStride_))) {
                addFullTile(fullRuns, tx, ty, tile);
                continue;
            }
            for (int32_t y = y0; y <= y1; ++y) {
                const uint8_t* row = &maskAt(left_, y);
                int32_t x = x0;
                while (x <= x1 && row[x - left_] == 0)
                    ++x;
                if (x > x1)
                    continue;
                uint8_t* p = out.pixel(x, y);
                for (; x <= x1; ++x, p += bytes) {
                    const int32_t m = row[x - left_];
                    if (m == 0)
                        continue;
                    if (m == 255) {
                        if (single)
                            p[0] = uint8_t(packed >> 24);
                        else
                            TilePixelCursor::storeWord(p, packed);
                        continue;
                    }
                    const float f = float(double(m) * kUnit);
#if defined(__SSE2__)
                    if (!single) {
                        // The same steps on the four channels at once.
                        const __m128 fv = _mm_set1_ps(f);
                        const __m128i zero = _mm_setzero_si128();
                        const __m128i bytes4 = _mm_cvtsi32_si128(int32_t(TilePixelCursor::loadWord(p)));
                        const __m128 px = _mm_cvtepi32_ps(
                            _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes4, zero), zero));
                        __m128 v = _mm_sub_ps(px, _mm_mul_ps(seedShares, fv));
                        v = _mm_max_ps(v, _mm_setzero_ps());
                        v = _mm_add_ps(_mm_mul_ps(fillShares, fv), v);
                        v = _mm_min_ps(v, _mm_set1_ps(255.0f));
                        const __m128i w = _mm_cvttps_epi32(v);
                        const __m128i packed16 = _mm_packs_epi32(w, w);
                        TilePixelCursor::storeWord(
                            p, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed16, packed16))));
                        continue;
                    }
#endif
                    for (int32_t i = 0; i < bytes; ++i) {
                        float v = float(p[i]) - float(seedShare[i]) * f;
                        if (v < 0.0f)
                            v = 0.0f;
                        v = float(fillShare[i]) * f + v;
                        if (v > 255.0f)
                            v = 255.0f;
                        p[i] = uint8_t(int32_t(v));
                    }
                }
            }
        }
    }
    out.invalidate();
    uint8_t value[4];
    TilePixelCursor::storeWord(value, packed);
    if (single)
        value[0] = uint8_t(packed >> 24);
    for (const ImageBox& run : fullRuns)
        (void)target->fillRegion(run.x - ox, run.y - oy, 0, run.nx, run.ny, 1, value, nullptr,
                                 nullptr);
    // The flat mask is what the mask image holds until it is made.
    if (!maskPending_)
        dropBoxMask();
}

void SketchFloodFillOperation::applyTo(ilImage* image) {
    if (!filled_ || !image)
        return;
    storeMaskImage();
    // Copied as it is: weighted by its own alpha a one-channel mask would
    // come out squared, and full coverage short of 255.
    blendBox(image, mask_.get(), getBounds(), Pixel::kBlendOne, Pixel::kBlendZero);
}

ImageBox SketchFloodFillOperation::getBounds() const {
    if (!filled_)
        return ImageBox(0, 0, 0, 0, 0, 1);
    return ImageBox(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
}
