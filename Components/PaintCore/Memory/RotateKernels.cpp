// The rotating kernels of RenderKernels.h: the output block is the integer
// box of the rotated rectangle, walked with fixed-point steppers (scale
// 65535) down its left and right edges and across each row.
#include "Components/PaintCore/Memory/RenderKernels.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Memory/BSplineWeights.h"
#include "Components/PaintCore/Memory/FixedStepper.h"
#include "Components/PaintCore/Memory/ktQuad.h"

// Maps the rectangle forward (about the centre, zoomed, then turned), takes the integer box of the
// result and maps that box's corners back to source pixels. The corners are measured from the
// image of (x, y), so they are offsets from that point, not image positions. At zoom 2 and angle
// 0, a 10 x 10 rectangle at (5, 5) fills 20 x 20 output pixels and its corners come back as (0, 0)
// to (10, 10).
InverseCorners inverseQuadCorners(const RenderSource& src, float x, float y, float w, float h) {
    const float zx = src.zoomX, zy = src.zoomY;
    ktQuad fwd(x, y, x, y + h, x + w, y + h, x + w, y);
    fwd.translate(-src.centerX, -src.centerY);
    fwd.scale(zx, zy);
    fwd.rotate(src.angle);
    fwd.translate(src.centerX * zx, src.centerY * zy);
    // Where (x, y) itself lands; the first corner of the box is in general another point.
    const ktQuad::Corner p0 = fwd.p[0];
    ktQuad bounds = fwd.boundingQuad();
    const ImageBox box = bounds.integerBox();
    InverseCorners out;
    out.outW = box.nx;
    out.outH = box.ny;
    bounds.translate(-p0.x, -p0.y);
    // Undoing runs in reverse order: turn back first, then unzoom. With unequal zooms the other
    // order would skew the corners.
    bounds.rotate(-src.angle);
    bounds.scale(1.0f / zx, 1.0f / zy);
    for (int k = 0; k < 4; ++k) {
        out.c[k][0] = bounds.p[k].x;
        out.c[k][1] = bounds.p[k].y;
    }
    return out;
}

namespace {

// Walks the rotated block cut to the target and calls put(out, i, j, px, py)
// with the stepper's point for every output pixel written.
template <typename T, typename Put>
void walkRotated(const RenderSource& src, float x, float y, float w, float h,
                 const RenderTarget& dst, Put put) {
    // The zoom tests are negated so that NaN is refused too; inverseQuadCorners divides by both
    // zooms.
    if (!src.pixels || !dst.buffer || dst.bx < 0 || dst.by < 0 || src.width <= 0 ||
        src.height <= 0 || !(src.zoomX > 0.0f) || !(src.zoomY > 0.0f))
        return;
    const InverseCorners ic = inverseQuadCorners(src, x, y, w, h);
    if (ic.outW <= 0 || ic.outH <= 0)
        return;
    // Cutting to the buffer shortens the loops and nothing else: the steppers are still set up for
    // the full outW and outH, so a clipped block samples the same points as an unclipped one.
    const int64_t rows = std::min<int64_t>(ic.outH, int64_t(dst.bufH) - dst.by);
    const int64_t cols = std::min<int64_t>(ic.outW, int64_t(dst.bufW) - dst.bx);
    if (rows <= 0 || cols <= 0)
        return;
    EdgeStepper left, right;
    // Corners 0 and 1 bound the left edge, 3 and 2 the right one, both from top to bottom. Each
    // edge is spread over outH rows and gives one end of every output row.
    left.setRange(ic.c[0][0], ic.c[0][1], ic.c[1][0], ic.c[1][1], float(ic.outH));
    right.setRange(ic.c[3][0], ic.c[3][1], ic.c[2][0], ic.c[2][1], float(ic.outH));
    // A little more than one step per pixel: for outW 1000 it is about 1000.015.
    const float rowSteps = float(ic.outW) * 65536.0f * (1.0f / 65535.0f);
    for (int64_t i = 0; i < rows; ++i) {
        int32_t lu, lv, ru, rv;
        left.advance(&lu, &lv);
        right.advance(&ru, &rv);
        // The ends are fixed-point values already, so they go straight into the fields instead of
        // through setRange, which takes floating-point corners.
        EdgeStepper across;
        across.startU = across.curU = lu;
        across.startV = across.curV = lv;
        across.endU = ru;
        across.endV = rv;
        across.setSteps(rowSteps);
        T* out = static_cast<T*>(dst.buffer) + (int64_t(dst.by) + i) * dst.bufW + dst.bx;
        for (int64_t j = 0; j < cols; ++j) {
            int32_t px, py;
            across.advance(&px, &py);
            out[j] = put(px, py);
        }
    }
}

// The upper 16 bits are the pixel, the lower 16 the fraction. With width 100, px 6553599 is still
// column 99 and 6553600 is outside.
bool outside(const RenderSource& src, int32_t px, int32_t py) {
    return px < 0 || py < 0 || (px >> 16) >= src.width || (py >> 16) >= src.height;
}

int32_t clampTo(int32_t v, int32_t hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

template <typename T> T pixelAt(const RenderSource& src, int32_t sx, int32_t sy) {
    return reinterpret_cast<const T*>(src.pixels)[int64_t(sy) * src.width + sx];
}

// The cubic B-spline footprint of columns sx - 1 .. sx + 2 and rows sy - 1 ..
// sy + 2, clamped to the image.
template <typename T>
uint32_t bicubicAt(const RenderSource& src, int32_t sx, int32_t sy, uint32_t fx, uint32_t fy) {
    // Filters each of the four rows across with the weight for fx, then the four results down with
    // the weight for fy. At sx 0 in an image at least 3 wide, the clamp turns columns -1, 0, 1, 2
    // into 0, 0, 1, 2, so the edge pixel is used twice.
    const uint32_t* weights = bsplineWeights();
    const uint32_t wx = weights[fx], wy = weights[fy];
    int32_t c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = clampTo(sx - 1 + k, src.width - 1);
    uint32_t mid[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t r = clampTo(sy - 1 + k, src.height - 1);
        if constexpr (sizeof(T) == 4)
            mid[k] = filter4Taps4(pixelAt<T>(src, c[0], r), pixelAt<T>(src, c[1], r),
                                  pixelAt<T>(src, c[2], r), pixelAt<T>(src, c[3], r), wx);
        else
            mid[k] = filter4Taps1(pixelAt<T>(src, c[0], r), pixelAt<T>(src, c[1], r),
                                  pixelAt<T>(src, c[2], r), pixelAt<T>(src, c[3], r), wx);
    }
    if constexpr (sizeof(T) == 4)
        return filter4Taps4(mid[0], mid[1], mid[2], mid[3], wy);
    else
        return filter4Taps1(mid[0], mid[1], mid[2], mid[3], wy);
}

template <typename T>
void rotateNearest(const RenderSource& src, float x, float y, float w, float h,
                   const RenderTarget& dst) {
    // For one-byte images only the low byte of the fill survives.
    const T fill = T(src.fill);
    walkRotated<T>(src, x, y, w, h, dst, [&](int32_t px, int32_t py) -> T {
        if (outside(src, px, py))
            return fill;
        return pixelAt<T>(src, px >> 16, py >> 16);
    });
}

template <typename T>
void rotateBicubic(const RenderSource& src, float x, float y, float w, float h,
                   const RenderTarget& dst) {
    const T fill = T(src.fill);
    walkRotated<T>(src, x, y, w, h, dst, [&](int32_t px, int32_t py) -> T {
        if (outside(src, px, py))
            return fill;
        // The upper 8 bits of the 16-bit fraction select the weight: px 0x28000 is column 2 with
        // fraction 0x80.
        return T(bicubicAt<T>(src, px >> 16, py >> 16, uint32_t(px >> 8) & 0xFF,
                              uint32_t(py >> 8) & 0xFF));
    });
}

} // namespace

int32_t rotateNearest4(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst) {
    rotateNearest<uint32_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t rotateNearest1(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst) {
    rotateNearest<uint8_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t rotateBilinear4(const RenderSource& src, float x, float y, float w, float h,
                        const RenderTarget& dst) {
    walkRotated<uint32_t>(src, x, y, w, h, dst, [&](int32_t px, int32_t py) -> uint32_t {
        if (outside(src, px, py))
            return src.fill;
        const int32_t sx = px >> 16, sy = py >> 16;
        const uint32_t fx = uint32_t(px >> 8) & 0xFF, fy = uint32_t(py >> 8) & 0xFF;
        // Missing neighbours count as transparent black.
        const bool right = sx + 1 < src.width, below = sy + 1 < src.height;
        const uint32_t p00 = pixelAt<uint32_t>(src, sx, sy);
        const uint32_t p10 = right ? pixelAt<uint32_t>(src, sx + 1, sy) : 0;
        const uint32_t p01 = below ? pixelAt<uint32_t>(src, sx, sy + 1) : 0;
        const uint32_t p11 = right && below ? pixelAt<uint32_t>(src, sx + 1, sy + 1) : 0;
        return bilinear4(p00, p10, p01, p11, fx, fy);
    });
    return 0;
}

int32_t rotateBilinear1(const RenderSource& src, float x, float y, float w, float h,
                        const RenderTarget& dst) {
    const uint8_t fill = uint8_t(src.fill);
    walkRotated<uint8_t>(src, x, y, w, h, dst, [&](int32_t px, int32_t py) -> uint8_t {
        if (outside(src, px, py))
            return fill;
        const int32_t sx = px >> 16, sy = py >> 16;
        const uint32_t fx = uint32_t(px >> 8) & 0xFF, fy = uint32_t(py >> 8) & 0xFF;
        // Missing neighbours take the fill byte.
        const bool right = sx + 1 < src.width, below = sy + 1 < src.height;
        const uint32_t p00 = pixelAt<uint8_t>(src, sx, sy);
        const uint32_t p10 = right ? pixelAt<uint8_t>(src, sx + 1, sy) : fill;
        const uint32_t p01 = below ? pixelAt<uint8_t>(src, sx, sy + 1) : fill;
        const uint32_t p11 = right && below ? pixelAt<uint8_t>(src, sx + 1, sy + 1) : fill;
        return uint8_t(bilinear1(p00, p10, p01, p11, fx, fy));
    });
    return 0;
}

int32_t rotateBicubic4(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst) {
    rotateBicubic<uint32_t>(src, x, y, w, h, dst);
    return 0;
}

int32_t rotateBicubic1(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst) {
    rotateBicubic<uint8_t>(src, x, y, w, h, dst);
    return 0;
}

// The walk yields offsets from (x, y), so the whole part of x and y is added here to find the
// pixel to read. Walk points within the image's size are blended from four pixels; points beyond
// it are read only when reachOutside is set. Points that fail the border tests become background.
int32_t rotateOverBackground(const RenderSource& src, float x, float y, float w, float h,
                             const RenderTarget& dst, bool reachOutside, uint32_t background) {
    const int32_t W = src.width, H = src.height;
    const int32_t tx = int32_t(x), ty = int32_t(y);
    // x 2.6 gives tx 2 but rx 3: the blended path uses the truncated offset, the reachOutside path
    // the rounded one.
    const int32_t rx = int32_t(std::round(x)), ry = int32_t(std::round(y));
    // Every read is checked against the image, so no position of the walk
    // can reach outside the pixels.
    auto at = [&](int32_t sx, int32_t sy) -> uint32_t {
        if (sx < 0 || sy < 0 || sx >= W || sy >= H)
            return 0;
        return pixelAt<uint32_t>(src, sx, sy);
    };
    walkRotated<uint32_t>(src, x, y, w, h, dst, [&](int32_t px, int32_t py) -> uint32_t {
        const int32_t hx = px >> 16, hy = py >> 16;
        if (!outside(src, px, py)) {
            const int32_t cx = int32_t(x + float(hx)), cy = int32_t(y + float(hy));
            // Leaves out a one-pixel border of the image: with W 100, columns 1 to 98 pass.
            if (!(0 < cy && cy < H - 1 && 0 < cx && cx < W - 1))
                return background;
            const int32_t ox = hx + tx, oy = hy + ty;
            const uint32_t fx = uint32_t(px >> 8) & 0xFF, fy = uint32_t(py >> 8) & 0xFF;
            const bool right = hx + 1 < W, below = hy + 1 < H;
            return bilinear4(at(ox, oy), right ? at(ox + 1, oy) : 0, below ? at(ox, oy + 1) : 0,
                             right && below ? at(ox + 1, oy + 1) : 0, fx, fy);
        }
        // hx and hy may be negative here, as the shift rounds down, yet adding the offset can
        // still land inside the image. Such points take one pixel, unfiltered.
        if (reachOutside && 0 < hy + ty && hy + ty < H - 1 && 0 < hx + tx && hx + tx < W - 1)
            return at(rx + hx, ry + hy);
        return background;
    });
    return 0;
}
