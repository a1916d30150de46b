#pragma once

#include <cstdint>

struct ResampleTable;

/// The render kernels of the in-memory image: zoom (nearest, bilinear, cubic
/// B-spline), rotation and the colour transform, for images of 8-bit samples
/// with 1 or 4 channels. A 4-channel pixel is one little-endian word (red in
/// bits 0-7, alpha in bits 24-31); a 1-channel pixel is one byte.
///
/// Every kernel writes a block of the caller's buffer (bufW pixels per row)
/// starting at column bx, row by, cut to the buffer: nothing lands at or
/// beyond column bufW or row bufH, and a start outside the buffer writes
/// nothing. Kernels return 0.
/// Threads: no state of their own; the weight table must be built first.

/// The image being rendered and its placement.
struct RenderSource {
    const uint8_t* pixels = nullptr; ///< width x height pixels, no row gap
    int32_t width = 0;
    int32_t height = 0;
    /// The first 4 bytes (4 channels) or the first byte (1 channel) of the
    /// image's fill value: what the rotating kernels write outside it.
    uint32_t fill = 0;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    float angle = 0.0f; ///< degrees
    float centerX = 0.0f;
    float centerY = 0.0f;
    /// The per-axis tables of the table-driven zoom kernels (built by the
    /// caller for the rectangle).
    const ResampleTable* tableX = nullptr;
    const ResampleTable* tableY = nullptr;

    const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(pixels); }
};

/// Where a render goes.
struct RenderTarget {
    void* buffer = nullptr;
    int32_t bx = 0;
    int32_t by = 0;
    int32_t bufW = 0;
    int32_t bufH = 0;
};

/// The zoom kernels' output block of the rectangle (x, y, w, h): the
/// rectangle is clamped to the image, the block starts at the zoomed corner
/// (round(zoom x corner)) and has ceil(zoom x extent) pixels, cut to the
/// target.
struct ZoomRange {
    float x, y, w, h;     ///< the clamped rectangle
    int32_t dstX0, dstY0; ///< zoomed corner
    int32_t outW, outH;   ///< block size after the cut
};
ZoomRange zoomRange(const RenderSource& src, float x, float y, float w, float h,
                    const RenderTarget& dst);

// Zoom kernels (angle 0). The table-driven ones (bilinear 1-channel and the
// cubic ones) read src.tableX and src.tableY.
int32_t zoomNearest4(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst);
int32_t zoomNearest1(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst);
int32_t zoomBilinear1(const RenderSource& src, float x, float y, float w, float h,
                      const RenderTarget& dst);
int32_t zoomBicubic4(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst);
int32_t zoomBicubic1(const RenderSource& src, float x, float y, float w, float h,
                     const RenderTarget& dst);
/// The 4-channel bilinear zoom (the pixel library's kernel over this source).
int32_t zoomBilinear4(const RenderSource& src, float x, float y, float w, float h,
                      const RenderTarget& dst);

/// Output size and the four source points that the output corners of a
/// rotated rectangle sample, relative to the rectangle's corner: c0 for the
/// output's top-left, c1 bottom-left, c2 bottom-right, c3 top-right.
struct InverseCorners {
    int32_t outW = 0, outH = 0;
    float c[4][2] = {};
};
InverseCorners inverseQuadCorners(const RenderSource& src, float x, float y, float w, float h);

// Rotating kernels: the outW x outH block of inverseQuadCorners, sampled
// along fixed-point steppers; outside the image the fill.
int32_t rotateNearest4(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst);
int32_t rotateNearest1(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst);
int32_t rotateBilinear4(const RenderSource& src, float x, float y, float w, float h,
                        const RenderTarget& dst);
int32_t rotateBilinear1(const RenderSource& src, float x, float y, float w, float h,
                        const RenderTarget& dst);
int32_t rotateBicubic4(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst);
int32_t rotateBicubic1(const RenderSource& src, float x, float y, float w, float h,
                       const RenderTarget& dst);

/// The rotating bilinear render of the rectangle at its own position with
/// `background` where the image does not reach (4 channels only). With
/// reachOutside, steps that leave the rotated rectangle but stay inside the
/// image copy the image's pixel there.
int32_t rotateOverBackground(const RenderSource& src, float x, float y, float w, float h,
                             const RenderTarget& dst, bool reachOutside, uint32_t background);

/// Per channel: (top x (256 - fy) + bottom x fy) >> 8 with top = (p00 x (256
/// - fx) + p10 x fx) >> 8 and bottom likewise from p01, p11: two truncations.
constexpr uint32_t bilinear4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                             uint32_t fy) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t top = (((p00 >> s) & 0xFF) * (256 - fx) + ((p10 >> s) & 0xFF) * fx) >> 8;
        const uint32_t bottom = (((p01 >> s) & 0xFF) * (256 - fx) + ((p11 >> s) & 0xFF) * fx) >> 8;
        out |= ((top * (256 - fy) + bottom * fy) >> 8) << s;
    }
    return out;
}

/// One-byte blend with a single truncation: ((p00 (256 - fx) + p10 fx) (256 -
/// fy) + (p01 (256 - fx) + p11 fx) fy) >> 16.
constexpr uint32_t bilinear1(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                             uint32_t fy) {
    return ((p00 * (256 - fx) + p10 * fx) * (256 - fy) + (p01 * (256 - fx) + p11 * fx) * fy) >> 16;
}

/// Four taps of 4-channel pixels under four byte weights (byte k of
/// `weights` for tap k): per channel ((t0 + t1) + (t2 + t3)) >> 8 with
/// 16-bit saturating sums of the byte products.
constexpr uint32_t filter4Taps4(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3,
                                uint32_t weights) {
    const uint32_t w0 = weights & 0xFF, w1 = (weights >> 8) & 0xFF, w2 = (weights >> 16) & 0xFF,
                   w3 = weights >> 24;
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        uint32_t a = ((p0 >> s) & 0xFF) * w0 + ((p1 >> s) & 0xFF) * w1;
        uint32_t b = ((p2 >> s) & 0xFF) * w2 + ((p3 >> s) & 0xFF) * w3;
        a = a > 65535 ? 65535 : a;
        b = b > 65535 ? 65535 : b;
        uint32_t t = a + b;
        t = t > 65535 ? 65535 : t;
        out |= (t >> 8) << s;
    }
    return out;
}

/// filter4Taps4 for one-byte samples.
constexpr uint32_t filter4Taps1(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3,
                                uint32_t weights) {
    uint32_t a = p0 * (weights & 0xFF) + p1 * ((weights >> 8) & 0xFF);
    uint32_t b = p2 * ((weights >> 16) & 0xFF) + p3 * (weights >> 24);
    a = a > 65535 ? 65535 : a;
    b = b > 65535 ? 65535 : b;
    const uint32_t t = a + b > 65535 ? 65535 : a + b;
    return t >> 8;
}

/// The colour transform over the block (x, y, w, h) of a 4-channel buffer:
/// every byte k becomes min(65535, scale_k x p_k + 256 x bias_k) >> 8.
/// Skipped entirely (the alpha byte of bias included) when scale is
/// 0xFFFFFFFF and the three low bytes of bias are 0.
void applyColorTransform(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* buffer, int32_t bufW,
                         uint32_t scale, uint32_t bias);
