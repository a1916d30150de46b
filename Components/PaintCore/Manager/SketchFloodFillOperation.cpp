#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"

#include <cstdlib>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Manager/TilePixelCursor.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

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

void SketchFloodFillOperation::computeDistanceRow(int32_t row) {
    uint8_t* out = &distances_[size_t(row) * size_t(distanceStride_)];
    const int32_t y = workY_ + row;
    const int32_t first = workX_ - 1, end = workX_ - 1 + distanceStride_;
    const int32_t shift = sourceCursor_->pixelShift();
    // A tile at a time: the cursor is asked once per tile, the pixels of
    // the run are then read straight from it.
    for (int32_t x = first; x < end;) {
        int32_t run = 0;
        const uint8_t* p = sourceCursor_->pixelRun(x, y, &run);
        const int32_t runEnd = x + run < end ? x + run : end;
        for (; x < runEnd; ++x, p += size_t(1) << shift) {
            out[x - first] =
                uint8_t(seedDistance(shift == 0 ? p[0] : TilePixelCursor::loadWord(p)));
        }
    }
    distanceRowReady_[size_t(row)] = 1;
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
    const size_t cells = size_t(workColumns_) * size_t(workRows_);
    distances_.reset(new uint8_t[size_t(distanceStride_) * size_t(workRows_)]);
    distanceRowReady_.assign(size_t(workRows_), 0);
    workMask_.reset(new uint8_t[cells]());
}

// The reached box of the search's mask goes into the mask image; the rest
// of the search box is 0 there already.
void SketchFloodFillOperation::storeWorkMask() {
    (void)mask_->writeRegion(left_, top_, 0, right_ - left_ + 1, bottom_ - top_ + 1, 1,
                             workMask_.get(), workX_, workY_, 0, workColumns_, workRows_, 1,
                             nullptr);
    workMask_.reset();
}

void SketchFloodFillOperation::dropDistances() {
    distances_.reset();
    distanceRowReady_.clear();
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
    seeds_.emplace_back(x, y);
    const ptrdiff_t dOff = 1 - ptrdiff_t(workX_), mOff = -ptrdiff_t(workX_);
    while (!seeds_.empty()) {
        const int32_t sx = seeds_.back().first, sy = seeds_.back().second;
        seeds_.pop_back();
        const uint8_t* dist = distanceRow(sy);
        uint8_t* mask = workMaskRow(sy);
        mask[sx + mOff] = maskValue(dist[sx + dOff]);

        // Along the row both ways for as long as the distance keeps
        // growing, or stays at the seed's.
        int32_t r = sx;
        for (int32_t xp = sx + 1, c = dist[sx + dOff]; xp <= x1_; ++xp) {
            const int32_t d = dist[xp + dOff];
            if (mask[xp + mOff] != 0 || !continues(d, c))
                break;
            mask[xp + mOff] = maskValue(d);
            r = xp;
            c = d;
        }
        int32_t l = sx;
        for (int32_t xp = sx - 1, c = dist[sx + dOff]; xp >= x0_; --xp) {
            const int32_t d = dist[xp + dOff];
            if (mask[xp + mOff] != 0 || !continues(d, c))
                break;
            mask[xp + mOff] = maskValue(d);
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

    storeWorkMask();
    extendToCanvas();
    loadBoxMask();
    if (!isSmooth()) {
        paintCorePrintf("Reverting to BasicFill!\n");
        makeBasicFill();
    }
    dropBoxMask();
    dropDistances();
    sourceCursor_.reset();
}

void SketchFloodFillOperation::scanRow(int32_t l, int32_t r, int32_t ny, int32_t cy) {
    const uint8_t* mask = workMaskRow(ny);
    for (int32_t x = l; x <= r; ++x) {
        if (mask[x - workX_] == 0)
            x = scanSegment(x, r, ny, cy);
    }
}

// Pushes one seed for every run of row ny that continues the span of row
// cy: at the last column of the run where the distance along ny did not
// grow and the pixel continues its neighbour in cy.
int32_t SketchFloodFillOperation::scanSegment(int32_t a, int32_t end, int32_t ny, int32_t cy) {
    const ptrdiff_t dOff = 1 - ptrdiff_t(workX_), mOff = -ptrdiff_t(workX_);
    const uint8_t* next = distanceRow(ny);
    const uint8_t* current = distanceRow(cy);
    const uint8_t* mask = workMaskRow(ny);
    while (!continues(next[a + dOff], current[a + dOff])) {
        ++a;
        if (a > end || mask[a + mOff] != 0)
            return a;
    }
    int32_t start = a;
    bool open = true;
    int32_t p = next[a + dOff];
    int32_t i = a + 1;
    for (; i <= end && mask[i + mOff] == 0; ++i) {
        const int32_t d = next[i + dOff];
        const bool g = continues(d, current[i + dOff]);
        const bool h = continues(p, d);
        if (h && g) {
            start = i;
            open = true;
        } else if (!h) {
            if (open)
                seeds_.emplace_back(start, ny);
            open = g;
            if (g)
                start = i;
        }
        p = d;
    }
    if (open)
        seeds_.emplace_back(start, ny);
    return i;
}

// A fill that reached the margin around the data reaches everything beyond
// it (all fill value): that side of the filled box moves to the canvas edge
// and the new part is filled whole.
void SketchFloodFillOperation::extendToCanvas() {
    if (left_ > outerL_ && top_ > outerT_ && right_ < outerR_ && bottom_ < outerB_)
        return;
    const ImageBox reached(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
    if (left_ <= outerL_)
        left_ = canvasL_;
    if (top_ <= outerT_)
        top_ = canvasT_;
    if (right_ >= outerR_)
        right_ = canvasR_;
    if (bottom_ >= outerB_)
        bottom_ = canvasB_;
    const uint8_t full = 255;
    (void)mask_->fillRegion(left_, top_, 0, right_ - left_, bottom_ - top_, 1, &full, nullptr,
                            &reached);
}

// Spikes are pixels that differ by more than half the range from both
// neighbours along a row or a column.
bool SketchFloodFillOperation::isSmooth() {
    if (forceBasic_)
        return false;
    int32_t spikes = 0;
    for (int32_t y = top_; y < bottom_; ++y) {
        int32_t a = 0;
        for (int32_t x = left_; x < right_; ++x) {
            const int32_t b = maskAt(x, y), c = maskAt(x + 1, y);
            if (std::abs(b - c) > 128 && std::abs(b - a) > 128 && ++spikes > kSpikeLimit)
                return false;
            a = b;
        }
    }
    for (int32_t x = left_; x < right_; ++x) {
        int32_t a = 0;
        for (int32_t y = top_; y < bottom_; ++y) {
            const int32_t b = maskAt(x, y), c = maskAt(x, y + 1);
            if (std::abs(b - c) > 128 && std::abs(b - a) > 128 && ++spikes > kSpikeLimit)
                return false;
            a = b;
        }
    }
    return true;
}

// The basic fill: the pixels within tolerance, hard-edged, their staircase
// edges ramped, then blurred a little.
void SketchFloodFillOperation::makeBasicFill() {
    basicFill_ = true;
    for (int32_t y = top_; y <= bottom_; ++y) {
        uint8_t* row = &maskAt(left_, y);
        for (int32_t x = left_; x <= right_; ++x) {
            if (row[x - left_] != 0 && distanceAt(x, y) > tolerance_)
                row[x - left_] = 0;
        }
    }
    storeBoxMask();
    const ImageBox e(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
    rampEdges(e);
    sourceCursor_->invalidate();
    blurMask(e);
}

namespace {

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
        for (int32_t pos = start; pos < end; ++pos) {
            const float t = float(pos + 1 - start) / float(end + 1 - start);
            raise(line, pos, int32_t(t * float(q) + (1.0f - t) * float(p)));
        }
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

} // namespace

void SketchFloodFillOperation::rampEdges(const ImageBox& e) {
    if (e.nx <= 0 || e.ny <= 0)
        return;
    // The ramps are raised in a flat copy of the box, then laid over the
    // mask where they are above it.
    std::vector<uint8_t> raised(size_t(e.nx) * size_t(e.ny), 0);
    {
        auto raiseAt = [&](int32_t x, int32_t y, int32_t v) {
            uint8_t* p = &raised[size_t(y - e.y) * size_t(e.nx) + size_t(x - e.x)];
            if (v > *p)
                *p = uint8_t(v > 255 ? 255 : v);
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
    ilImageRef ramps = newEmptyMask();
    (void)ramps->writeRegion(e.x, e.y, 0, e.nx, e.ny, 1, raised.data(), e.x, e.y, 0, e.nx, e.ny, 1,
                             nullptr);
    blendBox(mask_.get(), ramps.get(), e, Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
}

void SketchFloodFillOperation::blurMask(const ImageBox& e) {
    if (e.nx <= 0 || e.ny <= 0)
        return;
    ilImageRef work(new ilConvolutionImg(ilSize(e.nx, e.ny, 1, 1), DataType::UChar,
                                         DimensionOrder::Interleaved));
    auto* convolution = static_cast<ilConvolutionImg*>(work.get());
    (void)convolution->copyRegionFrom(0, 0, 0, e.nx, e.ny, 1, mask_.get(), e.x, e.y, 0, nullptr,
                                      true);
    const ConvolutionKernel blur(-1.0f, 1.5f, 1.0f / 3.0f);
    convolution->convolve(&blur);
    (void)mask_->copyRegionFrom(e.x, e.y, 0, e.nx, e.ny, 1, convolution, 0, 0, 0, nullptr, true);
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
    loadBoxMask();
    for (int32_t y = top_; y <= bottom_; ++y) {
        const uint8_t* row = &maskAt(left_, y);
        for (int32_t x = left_; x <= right_;) {
            if (row[x - left_] == 0) {
                ++x;
                continue;
            }
            // The rest of the target's tile along the row is stepped through
            // directly.
            int32_t run = 0;
            uint8_t* p = out.pixelRun(x, y, &run);
            const int32_t runEnd = x + run <= right_ + 1 ? x + run : right_ + 1;
            for (; x < runEnd; ++x, p += bytes) {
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
    dropBoxMask();
}

void SketchFloodFillOperation::applyTo(ilImage* image) {
    if (!filled_ || !image)
        return;
    // Copied as it is: weighted by its own alpha a one-channel mask would
    // come out squared, and full coverage short of 255.
    blendBox(image, mask_.get(), getBounds(), Pixel::kBlendOne, Pixel::kBlendZero);
}

ImageBox SketchFloodFillOperation::getBounds() const {
    if (!filled_)
        return ImageBox(0, 0, 0, 0, 0, 1);
    return ImageBox(left_, top_, 0, right_ - left_, bottom_ - top_, 1);
}
