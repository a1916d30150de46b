// The zoom kernels and the colour transform of RenderKernels.h.
#include "Components/PaintCore/Memory/RenderKernels.h"

#include <cmath>
#include <vector>

#include "Components/PaintCore/Memory/BSplineWeights.h"
#include "Components/PaintCore/Memory/ResampleTable.h"
#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"
#include "Components/PaintCore/Pixel/BilinearResample.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"

namespace {

// Also refuses NaN and infinity: the step comes from 1 / z, which a zero would make infinite and
// an infinity zero.
bool usableZoom(float z) {
    return z > 0.0f && std::isfinite(z);
}

// A fixed-point value of a non-negative double, cut to 32 bits the way the
// 16.16 walk holds it.
uint64_t fixedOf(double v) {
    // The negated test catches NaN along with negatives, so neither reaches the cast to unsigned.
    if (!(v >= 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 4294967295u;
    return uint64_t(v);
}

template <typename T> T* rowOf(const RenderTarget& dst, int32_t row) {
    return static_cast<T*>(dst.buffer) + (int64_t(dst.by) + row) * dst.bufW + dst.bx;
}

template <typename T>
void zoomNearest(const RenderSource& src, float x, float y, float w, float h,
                 const RenderTarget& dst) {
    if (!usableZoom(src.zoomX) || !usableZoom(src.zoomY))
        return;
    const ZoomRange r = zoomRange(src, x, y, w, h, dst);
    if (r.outW <= 0 || r.outH <= 0)
        return;
    const float ix = 1.0f / src.zoomX;
    const float iy = 1.0f / src.zoomY;
    // The 16.16 source distance per output pixel, with a half added to round: zoom 2 gives 32768
    // (half a pixel), zoom 0.5 gives 131072 (two pixels).
    const uint64_t stepX = fixedOf(double(ix * 65536.0f + 0.5f));
    const uint64_t stepY = fixedOf(double(iy * 65536.0f + 0.5f));
    const uint64_t maxX = uint64_t(src.width - 1) << 16;
    const uint64_t maxY = uint64_t(src.height - 1) << 16;
    // The half-pixel offset rounds each position to the nearest source pixel.
    // An output pixel's position is its number times the step, as the walk
    // from output 0 reaches it: a block drawn alone samples what the same
    // pixels of a larger block sample.
    uint64_t posX0 = uint64_t(r.dstX0 > 0 ? r.dstX0 : 0) * stepX + 0x8000;
    uint64_t posY = uint64_t(r.dstY0 > 0 ? r.dstY0 : 0) * stepY + 0x8000;
    const uint64_t lastInColumn = maxX + 0xFFFF; // any position of the last column
    // A start past the last column is pulled back onto it; otherwise the unsigned difference
    // lastInColumn - posX0 below would wrap to a huge count.
    if (posX0 > lastInColumn)
        posX0 = maxX;
    // posY >> 16 must stay a valid row. Cutting to maxY keeps a position that is already in the
    // last row in that same row.
    if (posY > maxY)
        posY = maxY;
    // Every output column whose source column lies in the image is sampled;
    // the rest repeat the last sampled pixel.
    int64_t sampled = r.outW;
    // At a very large zoom the step rounds to 0: each output pixel then reads the same column, and
    // the division must be skipped.
    if (stepX > 0) {
        // Width 4 at zoom 2, drawn from output 0: step 32768, start 32768 and lastInColumn 262143
        // give 229375 / 32768 + 1 = 7. The columns read are 0, 1, 1, 2, 2, 3, 3, and an eighth
        // pixel repeats column 3.
        const int64_t inside = int64_t((lastInColumn - posX0) / stepX) + 1;
        if (inside < sampled)
            sampled = inside;
    }
    const T* pixels = reinterpret_cast<const T*>(src.pixels);
    for (int32_t i = 0; i < r.outH; ++i) {
        const T* row = pixels + int64_t(posY >> 16) * src.width;
        T* out = rowOf<T>(dst, i);
        uint64_t px = posX0;
        for (int64_t k = 0; k < sampled; ++k, px += stepX)
            out[k] = row[px >> 16];
        // sampled is at least 1, because outW is positive and posX0 does not exceed lastInColumn,
        // so the index is valid.
        const T last = out[sampled - 1];
        for (int64_t k = sampled; k < r.outW; ++k)
            out[k] = last;
        posY += stepY;
        if (posY > maxY)
            posY = maxY;
    }
}

int32_t zoomClampTo(int32_t v, int32_t hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

// Turns table entries into four source columns (or rows) and a fraction per output pixel, once per
// block, so the pixel loops need no clamping. An entry has 8 fraction bits: 0x280 is position 2
// with fraction 128 and taps 1, 2, 3, 4. Taps off the image repeat its edge pixel.
std::vector<ColumnTaps> columnTaps(const ResampleTable& table, int32_t start, int32_t count,
                                   int32_t size) {
    std::vector<ColumnTaps> taps(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
        const int32_t t = table.at(start + j);
        const int32_t s = t >> 8;
        for (int k = 0; k < 4; ++k)
            taps[size_t(j)].col[k] = zoomClampTo(s - 1 + k, size - 1);
        taps[size_t(j)].fraction = uint32_t(t & 0xFF);
    }
    return taps;
}

bool tablesUsable(const RenderSource& src) {
    return src.tableX && src.tableY && src.tableX->count() > 0 && src.tableY->count() > 0;
}

template <typename T>
void zoomBicubic(const RenderSource& src, float x, float y, float w, float h,
                 const RenderTarget& dst) {
    // Without both tables nothing is drawn and the target keeps its contents.
    if (!tablesUsable(src))
        return;
    const ZoomRange r = zoomRange(src, x, y, w, h, dst);
    if (r.outW <= 0 || r.outH <= 0)
        return;
    const uint32_t* weights = bsplineWeights();
    const std::vector<ColumnTaps> cols = columnTaps(*src.tableX, r.dstX0, r.outW, src.width);
    const std::vector<ColumnTaps> rows = columnTaps(*src.tableY, r.dstY0, r.outH, src.height);
    const T* pixels = reinterpret_cast<const T*>(src.pixels);
    for (int32_t i = 0; i < r.outH; ++i) {
        const ColumnTaps& ry = rows[size_t(i)];
        const T* line[4];
        // Near the top or bottom edge some of the four pointers name the same row, since
        // columnTaps clamped them.
        for (int k = 0; k < 4; ++k)
            line[k] = pixels + int64_t(ry.col[k]) * src.width;
        const uint32_t wy = weights[ry.fraction];
        T* out = rowOf<T>(dst, i);
        if constexpr (sizeof(T) == 4) {
            // Four-byte rows go through renderKernels(), with the same arguments as the scalar
            // bicubicRow4 below; one-byte rows are filtered in place here.
            renderKernels().bicubicRow4(reinterpret_cast<const uint32_t* const*>(line), cols.data(),
                                        r.outW, weights, wy, reinterpret_cast<uint32_t*>(out));
        } else {
            for (int32_t j = 0; j < r.outW; ++j) {
                const ColumnTaps& c = cols[size_t(j)];
                const uint32_t wx = weights[c.fraction];
                uint32_t mid[4];
                for (int k = 0; k < 4; ++k)
                    mid[k] = filter4Taps1(line[k][c.col[0]], line[k][c.col[1]], line[k][c.col[2]],
                                          line[k][c.col[3]], wx);
                out[j] = T(filter4Taps1(mid[0], mid[1], mid[2], mid[3], wy));
            }
        }
    }
}

} // namespace

namespace RenderKernelsScalar {

// Filters four taps across on each of the four lines, then the four results down. wy is fixed for
// the row, while wx follows each column's fraction. The columns must already be clamped to the
// image, as nothing is checked here.
void bicubicRow4(const uint32_t* const* line, const ColumnTaps* cols, int32_t count,
                 const uint32_t* weights, uint32_t wy, uint32_t* out) {
    for (int32_t j = 0; j < count; ++j) {
        const ColumnTaps& c = cols[j];
        const uint32_t wx = weights[c.fraction];
        uint32_t mid[4];
        for (int k = 0; k < 4; ++k)
            mid[k] = filter4Taps4(line[k][c.col[0]], line[k][c.col[1]], line[k][c.col[2]],
                                  line[k][c.col[3]], wx);
        out[j] = filter4Taps4(mid[0], mid[1], mid[2], mid[3], wy);
    }
}

} // namespace RenderKernelsScalar

// Works out which part of the zoomed image lands in the target. The rectangle is cut to the image
// first, and the returned x, y, w, h are the cut values. dstX0 and dstY0 number the first output
// pixel within the zoomed image; the kernels index the tables and place their first sample by
// them.
ZoomRange zoomRange(const RenderSource& src, float x, float y, float w, float h,
                    const RenderTarget& dst) {
    // Zeroed, so the early return below has outW and outH 0, on which the kernels stop.
    ZoomRange r{};
    Pixel::clampZoomRect(src.width, src.height, x, y, w, h);
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    if (dst.bx < 0 || dst.by < 0)
        return r; // nothing lands before the buffer
    const Pixel::ZoomSource zs{src.words(), src.width, src.height, src.width, src.zoomX, src.zoomY};
    const Pixel::ZoomBlock b =
        Pixel::mapZoomRect(zs, x, y, w, h, dst.bx, dst.by, dst.bufW, dst.bufH);
    r.dstX0 = b.startX;
    r.dstY0 = b.startY;
    r.outW = b.countX;
    r.outH = b.countY;
    return r;
}

int32_t zoomNearest4(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst) {
    zoomNearest<uint32_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t zoomNearest1(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst) {
    zoomNearest<uint8_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t zoomBilinear1(const RenderSource& src, float x, float y, float w, float h,
                      const RenderTarget& dst) {
    if (!tablesUsable(src))
        return 0;
    const ZoomRange r = zoomRange(src, x, y, w, h, dst);
    if (r.outW <= 0 || r.outH <= 0)
        return 0;
    const std::vector<ColumnTaps> cols = columnTaps(*src.tableX, r.dstX0, r.outW, src.width);
    const std::vector<ColumnTaps> rows = columnTaps(*src.tableY, r.dstY0, r.outH, src.height);
    for (int32_t i = 0; i < r.outH; ++i) {
        const ColumnTaps& ry = rows[size_t(i)];
        // Taps 1 and 2 of the four are the sample position and the one after.
        const uint8_t* top = src.pixels + int64_t(ry.col[1]) * src.width;
        // On the last row the clamp makes this the same row as top, so the edge blends with
        // itself.
        const uint8_t* bottom = src.pixels + int64_t(ry.col[2]) * src.width;
        uint8_t* out = rowOf<uint8_t>(dst, i);
        for (int32_t j = 0; j < r.outW; ++j) {
            const ColumnTaps& c = cols[size_t(j)];
            out[j] = uint8_t(bilinear1(top[c.col[1]], top[c.col[2]], bottom[c.col[1]],
                                       bottom[c.col[2]], c.fraction, ry.fraction));
        }
    }
    return 0;
}

int32_t zoomBicubic4(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst) {
    zoomBicubic<uint32_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t zoomBicubic1(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst) {
    zoomBicubic<uint8_t>(src, x, y, w, h, dst);
    return 0;
}

// Needs no resample tables, unlike zoomBilinear1: the rectangle and the target's limits go
// straight to the Pixel routine.
int32_t zoomBilinear4(const RenderSource& src, float x, float y, float w, float h,
                      const RenderTarget& dst) {
    if (dst.bx < 0 || dst.by < 0)
        return 0;
    const Pixel::ZoomSource zs{src.words(), src.width, src.height, src.width, src.zoomX, src.zoomY};
    return Pixel::zoomBilinear4(zs, x, y, w, h, static_cast<uint32_t*>(dst.buffer), dst.bx, dst.by,
                                dst.bufW, dst.bufH);
}

void applyColorTransform(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* buffer, int32_t bufW,
                         uint32_t scale, uint32_t bias) {
    // A full scale with no bias in the low three bytes returns before the buffer is touched. The
    // bias's top byte does not count here: 0xFF000000 passes as no bias.
    if (scale == 0xFFFFFFFFu && (bias & 0x00FFFFFFu) == 0)
        return;
    if (!buffer || w <= 0 || h <= 0)
        return;
    Pixel::scaleOffsetRect(x, y, w, h, buffer, bufW, scale, bias);
}
