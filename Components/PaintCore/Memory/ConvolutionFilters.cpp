#include "Components/PaintCore/Memory/ConvolutionFilters.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"

namespace {

// The plain blur runs the same walk along rows and down columns: `lines`
// lines of n positions, each position holding `lanes` byte samples. One
// running sum per lane stands for the four windows together: as position j
// is reached, the sample at j + R enters the sum once for each window of
// radius R, and after j is written the sample at j - R leaves it. The count
// of terms follows the same events, so the quotient renormalises at the
// ends of the line.
//
// The sample of lane l of line k at position j is at(k, j)[l].
template <typename Fetch, typename Store>
void blurWalk(int32_t n, int32_t lines, int32_t lanes, const int32_t radius[4], Fetch at,
              Store put) {
    std::vector<uint32_t> sums(size_t(lines) * size_t(lanes), 0);
    uint32_t count = 0;
    auto add = [&](int32_t j, bool enter) {
        for (int32_t k = 0; k < lines; ++k) {
            const uint8_t* v = at(k, j);
            uint32_t* s = sums.data() + size_t(k) * size_t(lanes);
            if (enter) {
                for (int32_t l = 0; l < lanes; ++l)
                    s[l] += v[l];
            } else {
                for (int32_t l = 0; l < lanes; ++l)
                    s[l] -= v[l];
            }
        }
        count = enter ? count + 1 : count - 1;
    };
    for (int w = 0; w < 4; ++w)
        for (int32_t i = 0; i < std::min(radius[w], n); ++i)
            add(i, true);
    for (int32_t j = 0; j < n; ++j) {
        for (int w = 0; w < 4; ++w)
            if (j + radius[w] < n)
                add(j + radius[w], true);
        for (int32_t k = 0; k < lines; ++k)
            put(k, j, sums.data() + size_t(k) * size_t(lanes), count);
        for (int w = 0; w < 4; ++w)
            if (j - radius[w] >= 0)
                add(j - radius[w], false);
    }
}

// floor(sum / count) for sums of at most 255 x count terms: a multiply by
// floor(2^32 / count) + 1 and a shift. The product overshoots sum / count
// by less than 255 x count / 2^32, below the 1 / count that separates a
// quotient from the next whole number while count < 4096; larger counts
// divide.
struct ExactQuotient {
    uint64_t m;
    uint32_t count;
    explicit ExactQuotient(uint32_t c) : m((uint64_t(1) << 32) / c + 1), count(c) {}
    uint8_t operator()(uint32_t sum) const {
        return uint8_t(count < 4096 ? uint32_t((uint64_t(sum) * m) >> 32) : sum / count);
    }
};

template <typename T, int lanes>
void stackedBoxBlur(const T* src, int32_t width, int32_t height, int32_t size, T* dst) {
    if (!src || !dst || width <= 0 || height <= 0)
        return;
    const int32_t h = size / 2;
    const int32_t radius[4] = {h, (176 * h + 128) >> 8, (122 * h + 128) >> 8, (65 * h + 128) >> 8};
    // Pixels are byte lanes in memory (little-endian words), so both passes
    // read and write bytes.
    const auto* in = reinterpret_cast<const uint8_t*>(src);
    auto* out = reinterpret_cast<uint8_t*>(dst);
    std::vector<uint8_t> across(size_t(width) * size_t(height) * lanes);
    const int64_t rowBytes = int64_t(width) * lanes;
    // Along each row: one line at a time, its pixels the positions.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = in + y * rowBytes;
        uint8_t* target = across.data() + y * rowBytes;
        blurWalk(
            width, 1, lanes, radius, [&](int32_t, int32_t j) { return row + int64_t(j) * lanes; },
            [&](int32_t, int32_t j, const uint32_t* sum, uint32_t count) {
                const ExactQuotient q(count);
                for (int l = 0; l < lanes; ++l)
                    target[int64_t(j) * lanes + l] = q(sum[l]);
            });
    }
    // Down the columns: every column at once, row after row, so memory is
    // read in order.
    blurWalk(
        height, 1, int32_t(rowBytes), radius,
        [&](int32_t, int32_t j) { return across.data() + j * rowBytes; },
        [&](int32_t, int32_t j, const uint32_t* sum, uint32_t count) {
            const ExactQuotient q(count);
            uint8_t* target = out + j * rowBytes;
            for (int64_t l = 0; l < rowBytes; ++l)
                target[l] = q(sum[l]);
        });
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
                    acc[l] = saturate16(acc[l] + fixedProduct((row[kc] >> (8 * l)) & 0xFF, wr[kc]));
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

namespace {

// The float window over the interior, each of `lanes` byte lanes summed on
// its own in window order, truncated and clamped.
template <typename T, int lanes>
void convolveFloat(const T* src, int32_t width, int32_t height, const float* weights, int32_t size,
                   T* dst) {
    if (!src || !dst || !weights || size < 1)
        return;
    const int32_t h = size / 2;
    for (int32_t y = h; y < height - h; ++y) {
        for (int32_t x = h; x < width - h; ++x) {
            float sum[lanes] = {};
            for (int32_t kr = 0; kr < size; ++kr) {
                const T* row = src + int64_t(y - h + kr) * width + (x - h);
                for (int32_t kc = 0; kc < size; ++kc) {
                    const float w = weights[kr * size + kc];
                    for (int l = 0; l < lanes; ++l)
                        sum[l] += w * float((uint32_t(row[kc]) >> (8 * l)) & 0xFF);
                }
            }
            uint32_t value = 0;
            for (int l = 0; l < lanes; ++l) {
                const float v = sum[l];
                const uint32_t b = v >= 255.0f ? 255u : (v > 0.0f ? uint32_t(v) : 0u);
                value |= b << (8 * l);
            }
            dst[int64_t(y) * width + x] = T(value);
        }
    }
}

} // namespace

void convolveFloat4(const uint32_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint32_t* dst) {
    convolveFloat<uint32_t, 4>(src, width, height, weights, size, dst);
}

void convolveFloat1(const uint8_t* src, int32_t width, int32_t height, const float* weights,
                    int32_t size, uint8_t* dst) {
    convolveFloat<uint8_t, 1>(src, width, height, weights, size, dst);
}
