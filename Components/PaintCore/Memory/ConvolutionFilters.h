#pragma once

#include <cstdint>

/// The filter paths of the convolution image over raw buffers of width x
/// height pixels, rows with no gap: 4-channel pixels are words (each byte a
/// channel, alpha included), 1-channel pixels bytes. Source and target are
/// distinct buffers of the same size.
/// Threads: no state; calls on different buffers may run at once.

/// The plain blur: per line (rows, then columns) the average of four
/// stacked box windows of radii h, (176 h + 128) >> 8, (122 h + 128) >> 8
/// and (65 h + 128) >> 8 with h = size / 2, each sample counted once per
/// window that holds it, samples outside the line neither summed nor
/// counted; the quotient truncated. Every pixel is written.
void stackedBoxBlur4(const uint32_t* src, int32_t width, int32_t height, int32_t size,
                     uint32_t* dst);
void stackedBoxBlur1(const uint8_t* src, int32_t width, int32_t height, int32_t size, uint8_t* dst);
/// stackedBoxBlur1 in place over rows `stride` bytes apart. Size 3 (the
/// windows of radii 1, 1, 0 and 0: (a + 2 b + c) / 4 inside a line) runs
/// through three rows of row results; other sizes through whole copies.
void stackedBoxBlur1InPlace(uint8_t* rows, int64_t stride, int32_t width, int32_t height,
                            int32_t size);

/// The weighted window over the interior (pixels at least size / 2 from
/// every edge): weight (kr, kc) applies to the pixel at (x - h + kc, y - h +
/// kr). Other pixels of dst are not written. The fixed-point paths take
/// the int16 weights (scale 2048) and need an odd size above 2: per sample
/// ((s x 128) x w) >> 16 summed (16-bit signed saturating sums for 4
/// channels, taps added two at a time), the sum >> 2, clamped to 0..255.
/// The float paths sum weight x sample in order and truncate and clamp.
void convolveFixed4(const uint32_t* src, int32_t width, int32_t height, const int16_t* weights,
                    int32_t size, uint32_t* dst);
void convolveFixed1(const uint8_t* src, int32_t width, int32_t height, const int16_t* weights,
                    int32_t size, uint8_t* dst);
void convolveFloat4(const uint32_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint32_t* dst);
void convolveFloat1(const uint8_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint8_t* dst);
