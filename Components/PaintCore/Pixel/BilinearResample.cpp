/*
 * Scales images of four 8-bit channels per pixel by bilinear interpolation, along two paths.
 * resampleBilinear clamps a source rectangle, maps it to an output block and packs 16.16 positions
 * into a BilinearPlan, which the active table's block routine walks row by row. The other path
 * works from precomputed taps: BilinearWindowStore sorts them into pixel windows, rows are
 * filtered horizontally, and two filtered rows are mixed vertically. The Scalar namespace holds
 * plain versions of these routines and the row stepping and edge handling of the block path.
 * Windows must be prepared from the same taps they are later used with.
 */
#include "Components/PaintCore/Pixel/BilinearResample.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <algorithm>
#include <cmath>

namespace Pixel {

namespace {

// Float to int32 for values already known to be finite; saturates instead of
// overflowing.
int32_t saturateToInt32(double v) {
    // Written as a negation so that NaN lands here too and becomes 0. Casting a double outside the
    // int32 range is undefined, so both ends are caught before the cast.
    if (!(v > -2147483648.0)) {
        return v != v ? 0 : INT32_MIN;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

// Halves away from zero, on the value as a float holds it.
int32_t roundToNearestAway(float v) {
    return saturateToInt32(std::round(static_cast<double>(v)));
}

// truncate(v) taken modulo 2^32, for a non-negative v.
uint32_t truncateLow32(double v) {
    // Negative values, NaN and anything from 2^64 up would make the 64-bit cast undefined; they
    // give 0. Below that the second cast drops the high half: 4294967297.0 gives 1.
    if (!(v >= 0.0) || v >= 18446744073709551616.0) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

// Expects w from 0 to 255 and rounds down: a = 100, b = 200, w = 64 gives (19200 + 12800) >> 8 =
// 125.
uint32_t sampleChannelPair(uint32_t a, uint32_t b, uint32_t w) {
    return (a * (256 - w) + b * w) >> 8;
}

} // namespace

// The start is clamped before the size, because the room left depends on it. With a width of 10, x
// = 12 becomes 9 and w = 5 is then cut to 1. NaN becomes 0 through the comparisons with itself.
void clampZoomRect(int32_t width, int32_t height, float& x, float& y, float& w, float& h) {
    const float maxX = static_cast<float>(width - 1);
    const float maxY = static_cast<float>(height - 1);
    x = x < 0.0f || x != x ? 0.0f : (x > maxX ? maxX : x);
    y = y < 0.0f || y != y ? 0.0f : (y > maxY ? maxY : y);
    const float roomX = static_cast<float>(width) - x;
    const float roomY = static_cast<float>(height) - y;
    w = w < 0.0f || w != w ? 0.0f : (w > roomX ? roomX : w);
    h = h < 0.0f || h != h ? 0.0f : (h > roomY ? roomY : h);
}

ZoomBlock mapZoomRect(const ZoomSource& src, float x, float y, float w, float h, int32_t outX,
                      int32_t outY, int32_t outWidth, int32_t outHeight) {
    clampZoomRect(src.width, src.height, x, y, w, h);
    const float zx = src.zoomX;
    const float zy = src.zoomY;
    ZoomBlock b{};
    b.startX = roundToNearestAway(zx * x);
    b.startY = roundToNearestAway(zy * y);
    b.countX = saturateToInt32(std::ceil(static_cast<double>(w * zx)));
    b.countY = saturateToInt32(std::ceil(static_cast<double>(h * zy)));
    // Cut to what remains of the output after the start. A start at or beyond
    // the edge leaves nothing (rather than an uncut block written past it).
    const int64_t roomX = static_cast<int64_t>(outWidth) - outX;
    const int64_t roomY = static_cast<int64_t>(outHeight) - outY;
    // With an output width of 10 and outX = 7, a count of 5 is cut to 3.
    if (b.countX > roomX) {
        b.countX = static_cast<int32_t>(roomX < 0 ? 0 : roomX);
    }
    if (b.countY > roomY) {
        b.countY = static_cast<int32_t>(roomY < 0 ? 0 : roomY);
    }
    // A negative zoom would give a negative count. resampleBilinear rejects such zooms, but this
    // function can also be called directly.
    if (b.countX < 0) {
        b.countX = 0;
    }
    if (b.countY < 0) {
        b.countY = 0;
    }
    return b;
}

void bilinearSample(const uint32_t* p, const uint32_t* q, uint32_t wx, uint32_t wy, uint32_t* out) {
    wx &= 0xff;
    wy &= 0xff;
    const uint32_t a = p[0];
    // A neighbour is read only when its weight is not zero. This lets a caller sample the last
    // column or last row without p[1] or q pointing at valid pixels, provided the matching weight
    // is 0.
    const uint32_t b = wx != 0 ? p[1] : a;
    uint32_t c = a;
    uint32_t d = b;
    if (wy != 0) {
        c = q[0];
        d = wx != 0 ? q[1] : c;
    }
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = sampleChannelPair((a >> shift) & 0xff, (b >> shift) & 0xff, wx);
        const uint32_t bottom = sampleChannelPair((c >> shift) & 0xff, (d >> shift) & 0xff, wx);
        result |= sampleChannelPair(top, bottom, wy) << shift;
    }
    *out = result;
}

// Each exit returns 0, so the result does not tell whether pixels were written. outWidth doubles
// as the row stride of out, counted in pixels.
int32_t resampleBilinear(const ZoomSource& src, float x, float y, float w, float h, uint32_t* out,
                         int32_t outX, int32_t outY, int32_t outWidth, int32_t outHeight) {
    if (outY > outHeight) {
        return 0;
    }
    // Bad arguments write nothing: a negative start would write before the
    // buffer, and a zoom that is not a positive number has no steps.
    if (out == nullptr || src.pixels == nullptr || src.width <= 0 || src.height <= 0 || outX < 0 ||
        outY < 0 || !(src.zoomX > 0.0f) || !(src.zoomY > 0.0f) || std::isinf(src.zoomX) ||
        std::isinf(src.zoomY)) {
        return 0;
    }
    const float ix = 1.0f / src.zoomX;
    const float iy = 1.0f / src.zoomY;
    // Source distance per output pixel in 16.16, rounded: a zoom of 2 gives 32768, a zoom of 0.5
    // gives 131072. A very large zoom rounds to a step of 0, which the edge count below has to
    // allow for.
    const uint32_t stepX = truncateLow32(ix * 65536.0f + 0.5f);
    const uint32_t stepY = truncateLow32(iy * 65536.0f + 0.5f);

    const ZoomBlock block = mapZoomRect(src, x, y, w, h, outX, outY, outWidth, outHeight);
    if (block.countX <= 0 || block.countY <= 0) {
        return 0;
    }

    const uint64_t lastX = static_cast<uint64_t>(src.width - 1) << 16;
    const uint64_t lastY = static_cast<uint64_t>(src.height - 1) << 16;
    // The start in 16.16, from the single-precision reciprocal in double.
    const double startX = block.startX < 0 ? 0.0 : block.startX;
    const double startY = block.startY < 0 ? 0.0 : block.startY;
    const uint64_t posX = truncateLow32(startX * static_cast<double>(ix) * 65536.0);
    const uint64_t posY = truncateLow32(startY * static_cast<double>(iy) * 65536.0);

    // Output pixels whose position would pass the last column form the
    // right-edge run; 64-bit so that no sum wraps.
    const uint64_t endX = posX + static_cast<uint64_t>(stepX) * block.countX;
    uint64_t edge = 0;
    if (endX > lastX) {
        // A step of 0 would divide by zero. In that case the start itself lies past the last
        // column, so the whole row is edge.
        edge = stepX == 0 ? block.countX : (endX - lastX + stepX - 1) / stepX;
        if (edge > static_cast<uint64_t>(block.countX)) {
            edge = block.countX;
        }
    }

    BilinearPlan plan{};
    plan.src = src.pixels;
    plan.srcStride = src.stride;
    plan.width = src.width;
    plan.height = src.height;
    // A start past the last column is pulled back to it; the main run is then empty and the edge
    // run reads that column.
    plan.posX = static_cast<uint32_t>(posX < lastX ? posX : lastX);
    plan.posY = static_cast<uint32_t>(posY < lastY ? posY : lastY);
    plan.stepX = stepX;
    plan.stepY = stepY;
    plan.lastY = static_cast<uint32_t>(lastY);
    plan.edgeCount = static_cast<int32_t>(edge);
    plan.mainCount = block.countX - plan.edgeCount;
    plan.rows = block.countY;
    // Widened before the multiplication, so that a large output does not overflow 32 bits.
    plan.out = out + static_cast<intptr_t>(outY) * outWidth + outX;
    plan.outStride = outWidth;
    activeTable().bilinearBlock(plan);
    return 0;
}

void bilinearRowHorizontal(const uint32_t* row, const BilinearTaps& taps, uint32_t* out) {
    activeTable().bilinearHorizontal(row, taps, out);
}

// Finds one window of 8 or 16 pixels holding both taps of eight columns, or returns -1. For left
// taps 5, 5, 6, 6, 7, 7, 8, 8 and a last pixel of 9, the spread is 4, the window is 8 wide and its
// base moves back from 5 to 2 so that it ends at pixel 9; the places become 3, 3, 4, 4 up to 6. On
// -1, kind is left as it was and place may be partly filled.
int32_t bilinearGroupWindow(const int32_t* left, int32_t last, BilinearWindowKind& kind,
                            int32_t place[8]) {
    const int32_t first = left[0], end = left[7];
    const int32_t low = std::min(first, end);
    const int32_t spread = std::max(first, end) + 1 - low;
    const int32_t window = spread < 8 ? 8 : 16;
    const int32_t base = std::min(low, last + 1 - window);
    // A spread of 16 does not fit the larger window, and a negative base means that the row is
    // shorter than the window.
    if (spread >= 16 || base < 0)
        return -1;
    // Every tap inside the window (the taps need not be in order).
    bool evenPairs = true;
    for (int32_t k = 0; k < 8; ++k) {
        place[k] = left[k] - base;
        // The right tap at place + 1 must fit as well, so a place may be at most 6 in a window of
        // 8, or 14 in one of 16.
        if (place[k] < 0 || place[k] + 1 > window - 1)
            return -1;
        evenPairs = evenPairs && place[k] == 2 * k;
    }
    // Columns two pixels apart (a zoom to a half) take their taps as the
    // window's pixel pairs: a split into even and odd pixels instead of a
    // pick by place.
    kind = evenPairs ? BilinearWindowKind::EvenPairs
                     : (window == 16 ? BilinearWindowKind::Wide : BilinearWindowKind::Narrow);
    return base;
}

// Must run again whenever the taps change; it replaces all earlier results, so one store can be
// reused. Fewer than 8 columns make no groups, and 20 columns make 3. A group without a usable
// window keeps a base of -1.
void BilinearWindowStore::prepare(const BilinearTaps& taps) {
    const int32_t n = taps.count;
    const int32_t groups = n < 8 ? 0 : (n + 7) / 8;
    count_ = n;
    base_.assign(size_t(groups), -1);
    kind_.assign(size_t(groups), BilinearWindowKind::Narrow);
    place_.assign(size_t(groups) * 8, 0);
    // Set before the early return: with no groups the tests at the end would hold trivially and
    // report true.
    allWide_ = false;
    if (groups == 0)
        return;
    // No window reaches past the rightmost tap of the first or last column:
    // the row holds that pixel whatever the order of the rest.
    const int32_t last = std::max(taps.left[0], taps.left[n - 1]) + 1;
    for (int32_t g = 0; g < groups; ++g) {
        // bilinearGroupWindow reads eight taps from here, so the start must leave eight columns
        // even for the last, partly filled group.
        const int32_t at = bilinearGroupStart(g, n);
        base_[size_t(g)] =
            bilinearGroupWindow(taps.left + at, last, kind_[size_t(g)], &place_[size_t(8 * g)]);
    }
    // One group without a window, or of the Narrow or EvenPairs kind, is enough to make this
    // false.
    allWide_ = std::all_of(base_.begin(), base_.end(), [](int32_t base) { return base >= 0; }) &&
               std::all_of(kind_.begin(), kind_.end(), [](BilinearWindowKind kind) {
                   return kind == BilinearWindowKind::Wide;
               });
}

void bilinearRowHorizontal(const uint32_t* row, const BilinearTaps& taps,
                           const BilinearWindows& windows, uint32_t* out) {
    activeTable().bilinearHorizontalWindowed(row, taps, windows, out);
}

void bilinearRowsVertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                          uint32_t* out) {
    activeTable().bilinearVertical(top, bottom, wy, n, out);
}

void bilinearRowPair(const uint32_t* topRow, const uint32_t* bottomRow, const BilinearTaps& taps,
                     const BilinearWindows& windows, uint32_t wy, uint32_t* keptTop,
                     uint32_t* keptBottom, int32_t from, int32_t to, uint32_t* out) {
    activeTable().bilinearRowPair(topRow, bottomRow, taps, windows, wy, keptTop, keptBottom, from,
                                  to, out);
}

namespace Scalar {

namespace {

// Per channel (a (256 - w) + b w) / 256.
uint32_t bilinearResampleLerp(uint32_t a, uint32_t b, uint32_t w) {
    // Here w may go up to 256, which gives b exactly; beyond that 256 - w would wrap around.
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ac = (a >> shift) & 0xff, bc = (b >> shift) & 0xff;
        result |= ((ac * (256 - w) + bc * w) >> 8) << shift;
    }
    return result;
}

} // namespace

// Unlike bilinearSample, this reads the right tap even at a weight of 0, so the row must hold
// pixel left + 1 for each column.
void bilinearHorizontal(const uint32_t* row, const BilinearTaps& taps, uint32_t* out) {
    for (int32_t k = 0; k < taps.count; ++k)
        out[k] = bilinearResampleLerp(row[taps.left[k]], row[taps.left[k] + 1],
                                      taps.rightWeight[k] & 0xffff);
}

// The windows merely speed up the picking of pixels and do not affect the result, so they are
// ignored. The call goes back through the active table's plain horizontal routine.
void bilinearHorizontalWindowed(const uint32_t* row, const BilinearTaps& taps,
                                const BilinearWindows&, uint32_t* out) {
    bilinearRowHorizontal(row, taps, out);
}

void bilinearVertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                      uint32_t* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = bilinearResampleLerp(top[k], bottom[k], wy);
}

// A non-null keptTop or keptBottom receives its whole filtered row, so that the caller can use it
// again. Columns from up to but not including to are mixed, and out[0] belongs to column from. An
// empty range still fills the kept rows.
void bilinearRowPair(const uint32_t* topRow, const uint32_t* bottomRow, const BilinearTaps& taps,
                     const BilinearWindows& windows, uint32_t wy, uint32_t* keptTop,
                     uint32_t* keptBottom, int32_t from, int32_t to, uint32_t* out) {
    const PrimitiveTable& table = activeTable();
    if (keptTop != nullptr)
        table.bilinearHorizontalWindowed(topRow, taps, windows, keptTop);
    if (keptBottom != nullptr)
        table.bilinearHorizontalWindowed(bottomRow, taps, windows, keptBottom);
    if (keptTop != nullptr && keptBottom != nullptr) {
        if (from < to)
            table.bilinearVertical(keptTop + from, keptBottom + from, wy, to - from, out);
        return;
    }
    // A row not kept is filtered only over the mixed columns, a piece at a
    // time.
    constexpr int32_t kPiece = 64;
    uint32_t topPiece[kPiece], bottomPiece[kPiece];
    // For columns 10 to 150 the pieces are 64, 64 and 12 pixels, written at out + 0, 64 and 128.
    // The scratch rows on the stack therefore never need more than 64 pixels.
    for (int32_t at = from; at < to; at += kPiece) {
        const int32_t count = std::min(kPiece, to - at);
        // The taps are shifted to start at this piece. The windows describe groups counted from
        // the start of the full row, so the pieces use the horizontal routine that takes none.
        const BilinearTaps piece{count, taps.left + at, taps.leftWeight + at,
                                 taps.rightWeight + at};
        const uint32_t* top = topPiece;
        const uint32_t* bottom = bottomPiece;
        if (keptTop != nullptr)
            top = keptTop + at;
        else
            table.bilinearHorizontal(topRow, piece, topPiece);
        if (keptBottom != nullptr)
            bottom = keptBottom + at;
        else
            table.bilinearHorizontal(bottomRow, piece, bottomPiece);
        table.bilinearVertical(top, bottom, wy, count, out + (at - from));
    }
}

void bilinearRow(const BilinearPlan& plan, const uint32_t* row, int32_t next, uint32_t wy,
                 uint32_t* out) {
    uint32_t x = plan.posX;
    for (int32_t k = 0; k < plan.mainCount; ++k) {
        // The high 16 bits of x are the column and the next 8 the weight: 0x00028000 is column 2
        // with weight 128. The lowest 8 bits are not used for sampling but carry over into later
        // steps.
        const uint32_t* p = row + (x >> 16);
        bilinearSample(p, p + next, (x >> 8) & 0xff, wy, out + k);
        x += plan.stepX;
    }
}

// The row function covers the main run alone; stepping and the edge run are shared through
// bilinearBlockWith.
void bilinearBlock(const BilinearPlan& plan) {
    noteIsaRun(Isa::Scalar);
    bilinearBlockWith(plan, bilinearRow);
}

// Splits a 16.16 position into row and weight: 0x00018000 is row 1 with weight 128. On the last
// row both next and wy become 0, so no pixel below the image is read.
BilinearRowStep bilinearRowStep(const BilinearPlan& plan, uint32_t posY) {
    BilinearRowStep step{};
    step.rowIndex = static_cast<int32_t>(posY >> 16);
    const int32_t lastRow = plan.height - 1;
    if (step.rowIndex > lastRow) {
        step.rowIndex = lastRow;
    }
    step.wy = (posY >> 8) & 0xff;
    step.next = step.rowIndex == lastRow ? 0 : plan.srcStride;
    if (step.next == 0) {
        step.wy = 0;
    }
    step.row = plan.src + static_cast<intptr_t>(step.rowIndex) * plan.srcStride;
    return step;
}

void bilinearEdge(const BilinearPlan& plan, const BilinearRowStep& step, uint32_t* out) {
    if (plan.edgeCount <= 0) {
        return;
    }
    // The value at the last reachable position, repeated.
    const int32_t edgeRowFrom = plan.height - 2 > 0 ? plan.height - 2 : 0;
    // This is the first position after the main run. The edge count was rounded up, so it does not
    // pass the last column. With a width of 4, a step of about 0.7 and six pixels, the main run
    // takes four and the edge value comes from about 2.8.
    const uint32_t x = plan.posX + plan.stepX * static_cast<uint32_t>(plan.mainCount);
    const int32_t column = static_cast<int32_t>(x >> 16);
    uint32_t wx = (x >> 8) & 0xff;
    uint32_t ewy = step.wy;
    int32_t enext = step.next;
    // In the last column there is no right neighbour to mix in. From the second-last row on, the
    // vertical mix is dropped too: at a height of 4, rows 2 and 3 give their own pixel unmixed.
    if (column == plan.width - 1) {
        wx = 0;
        if (step.rowIndex >= edgeRowFrom) {
            enext = 0;
            ewy = 0;
        }
    }
    uint32_t value;
    if (wx == 0 && ewy == 0) {
        value = step.row[column];
    } else {
        bilinearSample(step.row + column, step.row + column + enext, wx, ewy, &value);
    }
    uint32_t* edgeOut = out + plan.mainCount;
    for (int32_t k = 0; k < plan.edgeCount; ++k) {
        edgeOut[k] = value;
    }
}

uint32_t bilinearNextY(const BilinearPlan& plan, uint32_t posY) {
    // Added in 64 bits so that the sum cannot wrap to a small position. Once the last row is
    // reached the position stays there, and further output rows repeat it.
    const uint64_t nextY = static_cast<uint64_t>(posY) + plan.stepY;
    return static_cast<uint32_t>(nextY < plan.lastY ? nextY : plan.lastY);
}

// Both runs of a row must use the same step, so posY moves on only after the edge is written.
// mainRow has to fill exactly mainCount pixels, since the edge run begins right behind them.
void bilinearBlockWith(const BilinearPlan& plan, BilinearRowFn mainRow) {
    uint32_t posY = plan.posY;
    uint32_t* out = plan.out;
    for (int32_t i = 0; i < plan.rows; ++i) {
        const BilinearRowStep step = bilinearRowStep(plan, posY);
        mainRow(plan, step.row, step.next, step.wy, out);
        bilinearEdge(plan, step, out);
        posY = bilinearNextY(plan, posY);
        out += plan.outStride;
    }
}

} // namespace Scalar

} // namespace Pixel
