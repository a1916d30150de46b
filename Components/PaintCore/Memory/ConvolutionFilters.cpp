#include "Components/PaintCore/Memory/ConvolutionFilters.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"

namespace {

// The plain blur runs the same walk along rows and down columns: one
// running sum per sample stands for four windows together. As position j
// is reached, the sample at j + R enters the sum once for each window of
// radius R, and after j is written the sample at j - R leaves it; so at j
// window R holds positions max(0, j - R) to min(n - 1, j + R), and the
// count of terms renormalises the quotient at the ends of a line.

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

// One row of the walk from prefix sums: each window's sum is a difference
// of two prefix sums, the very integers the running sum would hold.
// Where every window lies inside the row the count is the same, so its
// quotient is set up once.
template <int lanes>
void blurRowByPrefix(const uint8_t* row, int32_t n, const int32_t radius[4], uint32_t* prefix,
                     uint8_t* target) {
    for (int l = 0; l < lanes; ++l)
        prefix[l] = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int l = 0; l < lanes; ++l)
            prefix[size_t(i + 1) * lanes + l] =
                prefix[size_t(i) * lanes + l] + row[size_t(i) * lanes + l];
    const int32_t widest = std::max(std::max(radius[0], radius[1]), std::max(radius[2], radius[3]));
    auto edge = [&](int32_t j) {
        uint32_t count = 0;
        uint32_t sum[lanes] = {};
        for (int w = 0; w < 4; ++w) {
            const int32_t lo = std::max(j - radius[w], 0), hi = std::min(j + radius[w], n - 1);
            count += uint32_t(hi - lo + 1);
            for (int l = 0; l < lanes; ++l)
                sum[l] += prefix[size_t(hi + 1) * lanes + l] - prefix[size_t(lo) * lanes + l];
        }
        const ExactQuotient q(count);
        for (int l = 0; l < lanes; ++l)
            target[size_t(j) * lanes + l] = q(sum[l]);
    };
    const int32_t innerFirst = std::min(widest, n), innerEnd = std::max(n - widest, innerFirst);
    for (int32_t j = 0; j < innerFirst; ++j)
        edge(j);
    if (innerEnd > innerFirst) {
        uint32_t count = 0;
        for (int w = 0; w < 4; ++w)
            count += uint32_t(2 * radius[w] + 1);
        const ExactQuotient q(count);
        for (int32_t j = innerFirst; j < innerEnd; ++j) {
            for (int l = 0; l < lanes; ++l) {
                uint32_t sum = 0;
                for (int w = 0; w < 4; ++w)
                    sum += prefix[size_t(j + radius[w] + 1) * lanes + l] -
                           prefix[size_t(j - radius[w]) * lanes + l];
                target[size_t(j) * lanes + l] = q(sum);
            }
        }
    }
    for (int32_t j = innerEnd; j < n; ++j)
        edge(j);
}

// The walk down the columns, every column at once: whole rows enter and
// leave the sums (loops that run in vector registers), and a row's
// quotients share one multiplier.
void blurColumns(const uint8_t* across, int64_t rowBytes, int32_t n, const int32_t radius[4],
                 uint8_t* out) {
    std::vector<uint32_t> sums(size_t(rowBytes), 0);
    uint32_t* s = sums.data();
    uint32_t count = 0;
    auto enter = [&](int32_t j) {
        const uint8_t* v = across + j * rowBytes;
        for (int64_t l = 0; l < rowBytes; ++l)
            s[l] += v[l];
        ++count;
    };
    auto leave = [&](int32_t j) {
        const uint8_t* v = across + j * rowBytes;
        for (int64_t l = 0; l < rowBytes; ++l)
            s[l] -= v[l];
        --count;
    };
    for (int w = 0; w < 4; ++w)
        for (int32_t i = 0; i < std::min(radius[w], n); ++i)
            enter(i);
    for (int32_t j = 0; j < n; ++j) {
        for (int w = 0; w < 4; ++w)
            if (j + radius[w] < n)
                enter(j + radius[w]);
        uint8_t* target = out + j * rowBytes;
        const ExactQuotient q(count);
        if (count < 4096) {
            const uint64_t m = q.m;
            for (int64_t l = 0; l < rowBytes; ++l)
                target[l] = uint8_t((uint64_t(s[l]) * m) >> 32);
        } else {
            for (int64_t l = 0; l < rowBytes; ++l)
                target[l] = q(s[l]);
        }
        for (int w = 0; w < 4; ++w)
            if (j - radius[w] >= 0)
                leave(j - radius[w]);
    }
}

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
    // The row pass writes every byte before the column pass reads it: no
    // zeroing.
    const std::unique_ptr<uint8_t[]> across(new uint8_t[size_t(width) * size_t(height) * lanes]);
    const int64_t rowBytes = int64_t(width) * lanes;
    // Along each row: one line at a time, its pixels the positions.
    const std::unique_ptr<uint32_t[]> prefix(new uint32_t[(size_t(width) + 1) * lanes]);
    for (int32_t y = 0; y < height; ++y)
        blurRowByPrefix<lanes>(in + y * rowBytes, width, radius, prefix.get(),
                               across.get() + y * rowBytes);
    // Down the columns: every column at once, row after row, so memory is
    // read in order.
    blurColumns(across.get(), rowBytes, height, radius, out);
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

namespace {

// The windows of radii 1, 1, 0 and 0 inside a line: 2 (a + b + c) + 2 b
// over 8 terms, which is (a + 2 b + c) / 4. Down the columns a, b and c are
// three rows of row results; along a row they are the row shifted by one.
void narrowBlurInside(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t n,
                      uint8_t* out) {
    for (int32_t j = 0; j < n; ++j)
        out[j] = uint8_t((uint32_t(a[j]) + 2 * uint32_t(b[j]) + c[j]) >> 2);
}

// Along one line of n samples: at an end 4 x0 + 2 x1 over 6 terms,
// (2 x0 + x1) / 3; a line of one sample keeps it.
void narrowBlurRow(const uint8_t* in, int32_t n, uint8_t* out) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    out[0] = uint8_t((2 * uint32_t(in[0]) + in[1]) / 3);
    narrowBlurInside(in, in + 1, in + 2, n - 2, out + 1);
    out[n - 1] = uint8_t((2 * uint32_t(in[n - 1]) + in[n - 2]) / 3);
}

// (v x 43691) >> 17 is v / 3 truncated for every v up to 765: its error
// stays below 0.003, and a third's fractions lie 1/3 apart.
void narrowBlurEnd(const uint8_t* end, const uint8_t* next, int32_t n, uint8_t* out) {
    for (int32_t j = 0; j < n; ++j)
        out[j] = uint8_t(((2 * uint32_t(end[j]) + next[j]) * 43691u) >> 17);
}

} // namespace

void stackedBoxBlur1InPlace(uint8_t* rows, int64_t stride, int32_t width, int32_t height,
                            int32_t size) {
    if (!rows || width <= 0 || height <= 0)
        return;
    const size_t n = size_t(width);
    if (size / 2 != 1) {
        const size_t count = n * size_t(height);
        const std::unique_ptr<uint8_t[]> in(new uint8_t[count]), out(new uint8_t[count]);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&in[size_t(y) * n], rows + y * stride, n);
        stackedBoxBlur1(in.get(), width, height, size, out.get());
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(rows + y * stride, &out[size_t(y) * n], n);
        return;
    }
    // Row y is written once the row results of y - 1, y and y + 1 are in
    // the ring; row y + 1 is read before that, so every row is read as it
    // was.
    const std::unique_ptr<uint8_t[]> ring(new uint8_t[3 * n]);
    auto across = [&](int32_t y) { return &ring[size_t(y % 3) * n]; };
    narrowBlurRow(rows, width, across(0));
    if (height == 1) {
        std::memcpy(rows, across(0), n);
        return;
    }
    narrowBlurRow(rows + stride, width, across(1));
    narrowBlurEnd(across(0), across(1), width, rows);
    for (int32_t y = 1; y + 1 < height; ++y) {
        narrowBlurRow(rows + (y + 1) * stride, width, across(y + 1));
        narrowBlurInside(across(y - 1), across(y), across(y + 1), width, rows + y * stride);
    }
    narrowBlurEnd(across(height - 1), across(height - 2), width, rows + (height - 1) * stride);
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
