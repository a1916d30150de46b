/*
 * Draws an image into a warped quad by running over the output pixels and asking a solver where
 * each one comes from in the source. makeWarpSolver picks the solver, walkWarp owns the loop and
 * the coarse range test, and each kernel supplies a lambda that does the exact test for its own
 * filter and produces one pixel. A lambda that returns false leaves the output pixel as it was.
 * Nothing is kept between calls.
 */
#include "Components/PaintCore/Memory/WarpKernels.h"

#include "Components/PaintCore/Memory/BSplineWeights.h"

std::unique_ptr<QuadSolver> makeWarpSolver(const ktQuad& quad, float imageW, float imageH,
                                           bool forcePerspective, double exponentX,
                                           double exponentY) {
    // A parallelogram goes to the perspective solver even without the flag, so this function never
    // gives one to the corner solver.
    if (!forcePerspective && !quad.isParallelogram())
        return std::make_unique<CornerWarpSolver>(imageW, imageH, exponentX, exponentY, quad);
    return std::make_unique<PerspectiveWarpSolver>(imageW, imageH, exponentX, exponentY, quad);
}

namespace {

// Source points far outside any image are rejected before conversion to
// integers.
bool finiteNear(float v, int32_t size) {
    // Both comparisons fail for NaN, so that is refused too; converting it or a huge value to
    // int32_t would be undefined. Width 100 lets through values between -2 and 102, so the lambdas
    // still need their exact tests.
    return v > -2.0f && v < float(size) + 2.0f;
}

template <typename T, typename Sample>
void walkWarp(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
              int32_t outH, Sample sample) {
    if (!buffer || !src.pixels || outW <= 0 || outH <= 0 || src.width <= 0 || src.height <= 0)
        return;
    T* out = static_cast<T*>(buffer);
    for (int32_t i = 0; i < outH; ++i) {
        for (int32_t j = 0; j < outW; ++j) {
            // mapScaled overwrites u and v, which enter as the output pixel and leave as the
            // source point, so they are set afresh for each pixel.
            float u = float(j), v = float(i);
            if (!solver.mapScaled(u, v))
                continue;
            if (!finiteNear(u, src.width) || !finiteNear(v, src.height))
                continue;
            T value;
            if (sample(u, v, value))
                out[int64_t(i) * outW + j] = value;
        }
    }
}

template <typename T> T warpPixelAt(const RenderSource& src, int32_t sx, int32_t sy) {
    return reinterpret_cast<const T*>(src.pixels)[int64_t(sy) * src.width + sx];
}

template <typename T>
void warpNearest(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                 int32_t outH) {
    walkWarp<T>(src, solver, buffer, outW, outH, [&](float u, float v, T& out) {
        // Adding a half before the cut rounds to the nearest pixel: 2.4 gives 2 and 2.5 gives 3.
        // With width 100, 99.5 gives 100 and is refused.
        const int32_t sx = int32_t(u + 0.5f), sy = int32_t(v + 0.5f);
        if (sx < 0 || sx >= src.width || sy < 0 || sy >= src.height)
            return false;
        out = warpPixelAt<T>(src, sx, sy);
        return true;
    });
}

// The fraction byte of a warp position: a scale of 255.
uint32_t fraction255(float u, int32_t s) {
    // Position 3.5 with s 3 gives 127 (127.5 cut down). The mask keeps the result within 0 to 255,
    // the range the weight table is indexed by.
    return uint32_t(int32_t((u - float(s)) * 255.0f)) & 0xFF;
}

template <typename T>
void warpBicubic(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                 int32_t outH) {
    const uint32_t* weights = bsplineWeights();
    walkWarp<T>(src, solver, buffer, outW, outH, [&](float u, float v, T& out) {
        const int32_t sx = int32_t(u), sy = int32_t(v);
        // All 16 taps must lie in the image, since the rows are read below without clamping. Width
        // 100 allows sx from 1 to 97, and an image under 4 pixels wide or high draws nothing.
        if (!(0 < sx && sx < src.width - 2 && 0 < sy && sy < src.height - 2))
            return false;
        const uint32_t wx = weights[fraction255(u, sx)], wy = weights[fraction255(v, sy)];
        uint32_t mid[4];
        for (int k = 0; k < 4; ++k) {
            // Starts at column sx - 1, so row[0] to row[3] are the four taps across.
            const T* row =
                reinterpret_cast<const T*>(src.pixels) + int64_t(sy - 1 + k) * src.width + (sx - 1);
            if constexpr (sizeof(T) == 4)
                mid[k] = filter4Taps4(row[0], row[1], row[2], row[3], wx);
            else
                mid[k] = filter4Taps1(row[0], row[1], row[2], row[3], wx);
        }
        if constexpr (sizeof(T) == 4)
            out = filter4Taps4(mid[0], mid[1], mid[2], mid[3], wy);
        else
            out = T(filter4Taps1(mid[0], mid[1], mid[2], mid[3], wy));
        return true;
    });
}

} // namespace

int32_t warpNearest4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH) {
    warpNearest<uint32_t>(src, solver, buffer, outW, outH);
    return 0;
}

int32_t warpNearest1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH) {
    warpNearest<uint8_t>(src, solver, buffer, outW, outH);
    return 0;
}

int32_t warpBilinear4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                      int32_t outH) {
    const int32_t W = src.width, H = src.height;
    walkWarp<uint32_t>(src, solver, buffer, outW, outH, [&](float u, float v, uint32_t& out) {
        const int32_t sx = int32_t(u), sy = int32_t(v);
        if (sx < 0 || sy < 0 || sx >= W || sy >= H)
            return false;
        const uint32_t fx = fraction255(u, sx), fy = fraction255(v, sy);
        // On the last column the right-hand pixels are 0, on the last row the
        // lower ones.
        const bool right = sx < W - 1, below = sy < H - 1;
        out = bilinear4(warpPixelAt<uint32_t>(src, sx, sy),
                        right ? warpPixelAt<uint32_t>(src, sx + 1, sy) : 0,
                        below ? warpPixelAt<uint32_t>(src, sx, sy + 1) : 0,
                        right && below ? warpPixelAt<uint32_t>(src, sx + 1, sy + 1) : 0, fx, fy);
        return true;
    });
    return 0;
}

int32_t warpBilinear1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                      int32_t outH) {
    const int32_t W = src.width, H = src.height;
    walkWarp<uint8_t>(src, solver, buffer, outW, outH, [&](float u, float v, uint8_t& out) {
        const int32_t sx = int32_t(u), sy = int32_t(v);
        // Unlike in warpBilinear4, the right and lower neighbours must both exist: width 100 stops
        // at sx 98, so the last column and row serve as neighbours only.
        if (sx < 0 || sy < 0 || sx >= W - 1 || sy >= H - 1)
            return false;
        out = uint8_t(bilinear1(
            warpPixelAt<uint8_t>(src, sx, sy), warpPixelAt<uint8_t>(src, sx + 1, sy),
            warpPixelAt<uint8_t>(src, sx, sy + 1), warpPixelAt<uint8_t>(src, sx + 1, sy + 1),
            fraction255(u, sx), fraction255(v, sy)));
        return true;
    });
    return 0;
}

int32_t warpBicubic4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH) {
    warpBicubic<uint32_t>(src, solver, buffer, outW, outH);
    return 0;
}

int32_t warpBicubic1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH) {
    warpBicubic<uint8_t>(src, solver, buffer, outW, outH);
    return 0;
}
