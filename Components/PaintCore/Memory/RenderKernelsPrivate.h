#pragma once

// The speed-critical inner loops of the render, reduction and convolution
// kernels, behind one table with a portable reference and an SSE2 variant
// that gives the same bits. The pixel library's variant switch
// (Pixel::pinIsa) chooses between them: its scalar setting runs the
// reference here too, any other setting the SSE2 variant. Private to this
// directory and its tests.

#include <cstdint>

/// Per output coordinate of a table-driven kernel: the four clamped source
/// coordinates from one before the sample position on, and the fraction
/// byte that indexes the weight table.
struct ColumnTaps {
    int32_t col[4];
    uint32_t fraction;
};

struct RenderKernelTable {
    /// One output row of the 4-channel cubic zoom: count pixels, each from
    /// the four source rows `line` at the columns of cols, filtered across
    /// with weights[fraction] and down with wy.
    void (*bicubicRow4)(const uint32_t* const* line, const ColumnTaps* cols, int32_t count,
                        const uint32_t* weights, uint32_t wy, uint32_t* out);
    /// The box filter of block 2^k (k = 1..4) over srcW x srcH pixels into
    /// (srcW >> k) x (srcH >> k) pixels, dstW pixels per output row.
    void (*boxFilter)(int k, const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst,
                      int32_t dstW);
    /// One interior row of the 16-bit fixed-point convolution of 4-channel
    /// pixels: output columns h .. width - h - 1 of the row whose window
    /// starts at source row `top` (size rows of width pixels).
    void (*convolveFixedRow4)(const uint32_t* top, int32_t width, const int16_t* weights,
                              int32_t size, uint32_t* out);
};

/// The table of the variant in use.
const RenderKernelTable& renderKernels();
/// The portable reference and the SSE2 variant.
const RenderKernelTable& renderKernelsScalar();
const RenderKernelTable& renderKernelsSse2();

namespace RenderKernelsScalar {
void bicubicRow4(const uint32_t* const* line, const ColumnTaps* cols, int32_t count,
                 const uint32_t* weights, uint32_t wy, uint32_t* out);
void boxFilter(int k, const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW);
void convolveFixedRow4(const uint32_t* top, int32_t width, const int16_t* weights, int32_t size,
                       uint32_t* out);
} // namespace RenderKernelsScalar
