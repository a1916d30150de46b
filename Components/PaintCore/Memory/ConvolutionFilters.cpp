#include "Components/PaintCore/Memory/ConvolutionFilters.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"

namespace {

// The plain blur of one line of n samples of `lanes` interleaved bytes each
// (stride elements apart), read from in and written to out. The four window
// sums run along the line: a sample enters each window as the window's
// front reaches it and leaves after the window passes it.
template <typename T, int lanes>
void blurLine(const T* in, T* out, int32_t n, int64_t stride, const int32_t radius[4]) {
    uint32_t sums[4][lanes] = {};
    uint32_t counts[4] = {};
    auto channel = [&](int32_t i, int lane) -> uint32_t {
        const T v = in[int64_t(i) * stride];
        if constexpr (lanes == 1)
            return uint32_t(v);
        else
            return (uint32_t(v) >> (8 * lane)) & 0xFF;
    };
    // Prime each window with the samples ahead of position 0 but its front.
    for (int w = 0; w < 4; ++w) {
        for (int32_t i = 0; i < std::min(radius[w], n); ++i) {
            for (int l = 0; l < lanes; ++l)
                sums[w][l] += channel(i, l);
            ++counts[w];
        }
    }
    for (int32_t j = 0; j < n; ++j) {
        for (int w = 0; w < 4; ++w) {
            const int32_t front = j + radius[w];
            if (front < n) {
                for (int l = 0; l < lanes; ++l)
                    sums[w][l] += channel(front, l);
                ++counts[w];
            }
        }
        const uint32_t total = counts[0] + counts[1] + counts[2] + counts[3];
        uint32_t value = 0;
        for (int l = 0; l < lanes; ++l) {
            const uint32_t sum = sums[0][l] + sums[1][l] + sums[2][l] + sums[3][l];
            value |= (sum / total) << (8 * l);
        }
        out[int64_t(j) * stride] = T(value);
        for (int w = 0; w < 4; ++w) {
            const int32_t back = j - radius[w];
            if (back >= 0) {
                for (int l = 0; l < lanes; ++l)
                    sums[w][l] -= channel(back, l);
                --counts[w];
            }
        }
    }
}

template <typename T, int lanes>
void stackedBoxBlur(const T* src, int32_t width, int32_t height, int32_t size, T* dst) {
    if (!src || !dst || width <= 0 || height <= 0)
        return;
    const int32_t h = size / 2;
    const int32_t radius[4] = {h, (176 * h + 128) >> 8, (122 * h + 128) >> 8,
                               (65 * h + 128) >> 8};
    std::vector<T> across(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        blurLine<T, lanes>(src + int64_t(y) * width, across.data() + int64_t(y) * width, width, 1,
                           radius);
    for (int32_t x = 0; x < width; ++x)
        blurLine<T, lanes>(across.data() + x, dst + x, height, width, radius);
}

uint32_t clampByte(int32_t v) {
    return v < 0 ? 0u : (v > 255 ? 255u : uint32_t(v));
}

int16_t saturate16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// ((s << 7) x w) >> 16 as the high half of a signed 16 x 16 product.
int16_t fixedProduct(uint32_t sample, int16_t w) {
    return int16_t((int32_t(sample << 7) * int32_t(w)) >> 16);
}

} // namespace

namespace RenderKernelsScalar {

void convolveFixedRow4(const uint32_t* top, int32_t width, const int16_t* weights, int32_t size,
                       uint32_t* out) {
    const int32_t h = size / 2;
    for (int32_t x = h; x < width - h; ++x) {
        int16_t acc[4] = {0, 0, 0, 0};
        for (int32_t kr = 0; kr < size; ++kr) {
            const uint32_t* row = top + int64_t(kr) * width + (x - h);
            const int16_t* wr = weights + int64_t(kr) * size;
            int32_t kc = 0;
            for (; kc + 1 < size; kc += 2) {
                for (int l = 0; l < 4; ++l) {
                    const int16_t a = fixedProduct((row[kc] >> (8 * l)) & 0xFF, wr[kc]);
                    const int16_t b = fixedProduct((row[kc + 1] >> (8 * l)) & 0xFF, wr[kc + 1]);
                    acc[l] = saturate16(acc[l] + saturate16(a + b));
                }
            }
            for (; kc < size; ++kc)
                for (int l = 0; l < 4; ++l)
                    acc[l] = saturate16(acc[l] +
                                        fixedProduct((row[kc] >> (8 * l)) & 0xFF, wr[kc]));
        }
        uint32_t value = 0;
        for (int l = 0; l < 4; ++l)
            value |= clampByte(acc[l] >> 2) << (8 * l);
        out[x] = value;
    }
}

} // namespace RenderKernelsScalar

void stackedBoxBlur4(const uint32_t* src, int32_t width, int32_t height, int32_t size,
                     uint32_t* dst) {
    stackedBoxBlur<uint32_t, 4>(src, width, height, size, dst);
}

void stackedBoxBlur1(const uint8_t* src, int32_t width, int32_t height, int32_t size,
                     uint8_t* dst) {
    stackedBoxBlur<uint8_t, 1>(src, width, height, size, dst);
}

void convolveFixed4(const uint32_t* src, int32_t width, int32_t height, const int16_t* weights,
                    int32_t size, uint32_t* dst) {
    if (!src || !dst || !weights || size < 3 || (size & 1) == 0)
        return;
    const int32_t h = size / 2;
    const RenderKernelTable& kernels = renderKernels();
    for (int32_t y = h; y < height - h; ++y)
        kernels.convolveFixedRow4(src + int64_t(y - h) * width, width, weights, size,
                                  dst + int64_t(y) * width);
}

void convolveFixed1(const uint8_t* src, int32_t width, int32_t height, const int16_t* weights,
                    int32_t size, uint8_t* dst) {
    if (!src || !dst || !weights || size < 3 || (size & 1) == 0)
        return;
    const int32_t h = size / 2;
    for (int32_t y = h; y < height - h; ++y) {
        for (int32_t x = h; x < width - h; ++x) {
            int32_t sum = 0;
            for (int32_t kr = 0; kr < size; ++kr) {
                const uint8_t* row = src + int64_t(y - h + kr) * width + (x - h);
                for (int32_t kc = 0; kc < size; ++kc)
                    sum += (int32_t(row[kc]) * 128 * int32_t(weights[kr * size + kc])) >> 16;
            }
            dst[int64_t(y) * width + x] = uint8_t(clampByte(sum >> 2));
        }
    }
}

void convolveFloat4(const uint32_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint32_t* dst) {
    if (!src || !dst || !weights || size < 1)
        return;
    const int32_t h = size / 2;
    for (int32_t y = h; y < height - h; ++y) {
        for (int32_t x = h; x < width - h; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t kr = 0; kr < size; ++kr) {
                const uint32_t* row = src + int64_t(y - h + kr) * width + (x - h);
                for (int32_t kc = 0; kc < size; ++kc) {
                    const float w = weights[kr * size + kc];
                    for (int l = 0; l < 4; ++l)
                        sum[l] += w * float((row[kc] >> (8 * l)) & 0xFF);
                }
            }
            uint32_t value = 0;
            for (int l = 0; l < 4; ++l) {
                const float s = sum[l];
                const uint32_t b = s >= 255.0f ? 255u : (s > 0.0f ? uint32_t(s) : 0u);
                value |= b << (8 * l);
            }
            dst[int64_t(y) * width + x] = value;
        }
    }
}

void convolveFloat1(const uint8_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint8_t* dst) {
    if (!src || !dst || !weights || size < 1)
        return;
    const int32_t h = size / 2;
    for (int32_t y = h; y < height - h; ++y) {
        for (int32_t x = h; x < width - h; ++x) {
            float sum = 0.0f;
            for (int32_t kr = 0; kr < size; ++kr) {
                const uint8_t* row = src + int64_t(y - h + kr) * width + (x - h);
                for (int32_t kc = 0; kc < size; ++kc)
                    sum += weights[kr * size + kc] * float(row[kc]);
            }
            dst[int64_t(y) * width + x] =
                uint8_t(sum >= 255.0f ? 255u : (sum > 0.0f ? uint32_t(sum) : 0u));
        }
    }
}
