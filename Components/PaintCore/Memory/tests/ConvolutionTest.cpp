/*
 * Checks how convolution kernels are built and how they filter images of one and four channels.
 * Kernels come from sharpness, radius and sigma or from the caller's weights; in these tests
 * sharpness 0 gives an identity and -1 the plain blur. Weighted filtering must leave a border band
 * of half the kernel size untouched, whereas the plain blur also reaches the edges. The blur is
 * compared with a slow reference written here, and then serves as the reference for its in-place
 * form.
 */
#include "Components/PaintCore/Memory/ConvolutionKernel.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ConvolutionFilters.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/tests/RenderTestSupport.h"

using rendertest::Held;
using rendertest::makeImage;

namespace {

// The plain blur as its definition reads: per line, the four windows
// summed and counted sample by sample.
std::vector<uint8_t> naiveBlurLine(const std::vector<uint8_t>& line, int32_t size) {
    const int32_t h = size / 2;
    // For size 9 the half width is 4 and the radii are 4, 3, 2 and 1. The windows share their
    // centre, so near samples are counted more often and the weights fall off in steps.
    const int32_t radius[4] = {h, (176 * h + 128) >> 8, (122 * h + 128) >> 8, (65 * h + 128) >> 8};
    const int32_t n = int32_t(line.size());
    std::vector<uint8_t> out(line.size());
    for (int32_t j = 0; j < n; ++j) {
        uint32_t sum = 0, count = 0;
        for (int32_t r : radius)
            for (int32_t i = j - r; i <= j + r; ++i)
                if (i >= 0 && i < n)
                    sum += line[size_t(i)], ++count;
        // Only samples inside the line are counted, so a constant line stays constant up to its
        // ends. The centre sample lies in all four windows, so count is at least 4. The division
        // drops the fraction.
        out[size_t(j)] = uint8_t(sum / count);
    }
    return out;
}

} // namespace

TEST(ConvolutionKernel, SizesAndIdentity) {
    const struct {
        float sharpness, radius;
        int32_t size;
    } cases[] = {{1, 0, 1}, {1, 1.9f, 3}, {1, 2.0f, 5}, {1, -3, 1}, {0, 3.5f, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sharpness << ", " << c.radius);
        ConvolutionKernel k(c.sharpness, c.radius, 0.33333334f);
        ASSERT_EQ(k.getSize(), c.size);
        EXPECT_TRUE(k.isBuilt());
        // Either condition must yield the identity: weight 1 in the centre and 0 elsewhere.
        if (c.sharpness == 0 || c.radius <= 0) {
            for (int32_t i = 0; i < c.size * c.size; ++i)
                EXPECT_EQ(k.getWeights()[i], i == c.size * c.size / 2 ? 1.0f : 0.0f);
        }
    }
    ConvolutionKernel sharp(1, 1, 0.33333334f);
    float sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += sharp.getWeights()[i];
    // A sum of 1 keeps flat areas at their value; the centre above 1 and the negative corner are
    // what sharpen.
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_GT(sharp.getWeights()[4], 1.0f);
    EXPECT_LT(sharp.getWeights()[0], 0.0f);
    ASSERT_NE(sharp.getFixedWeights(), nullptr);
    // Fixed weights are the float weights times 2048, cut to a whole number.
    EXPECT_EQ(sharp.getFixedWeights()[4], int16_t(int32_t(sharp.getWeights()[4] * 2048.0f)));

    ConvolutionKernel copy(sharp);
    EXPECT_EQ(copy.getSize(), 3);
    EXPECT_EQ(copy.getWeights()[4], sharp.getWeights()[4]);
    EXPECT_NE(copy.getFixedWeights(), nullptr);
}

TEST(ConvolutionKernel, LargeWeightsHaveNoFixedPointCopy) {
    std::vector<float> w(9, 0.0f);
    // The limit is the range of int16_t: 15.9995 x 2048 is cut to 32766 and fits, while 16 x 2048
    // = 32768 is one more than the type can hold.
    w[4] = 15.9995f;
    ConvolutionKernel inRange(w.data(), 3);
    EXPECT_NE(inRange.getFixedWeights(), nullptr);
    // Weights handed in by the caller do not count as built, unlike those computed from sharpness
    // and radius.
    EXPECT_FALSE(inRange.isBuilt());
    w[4] = 16.0f;
    ConvolutionKernel outOfRange(w.data(), 3);
    EXPECT_EQ(outOfRange.getFixedWeights(), nullptr);

    // Such a kernel filters through the float path: x 16 saturates.
    Held img(makeImage(5, 5, 4, [](int32_t, int32_t) { return 0x01020304u; }));
    img->convolve(&outOfRange);
    // Row 2, column 2 is the middle of the image, where the 3 x 3 kernel has all its neighbours.
    // Each byte is multiplied by 16 on its own, such as 0x04 to 0x40.
    EXPECT_EQ(img.words()[2 * 5 + 2], 0x10203040u);
}

TEST(ConvolutionKernel, PrintsItsWeights) {
    // Sharpness 0 gives identity weights, so the whole text is known beforehand. It is compared
    // exactly, including the extra space before the middle weight.
    ConvolutionKernel k(0, 1, 0.5f);
    testing::internal::CaptureStdout();
    k.print();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Sharpness = 0.000000, radius = 1.000000, sigma = 0.500000, Size = 3x3\n"
                   " 0.000000 0.000000 0.000000\n"
                   " 0.000000  1.000000 0.000000\n"
                   " 0.000000 0.000000 0.000000\n\n");
}

TEST(ilConvolutionImg, IdentityCopiesTheInteriorAndKeepsTheBand) {
    std::mt19937 rng(2);
    // Sharpness 0 at radius 2 runs the fixed-point path (size 5); radius 0
    // (size 1) the float path.
    for (int channels : {1, 4}) {
        for (float radius : {2.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, radius " << radius);
            Held img(makeImage(9, 7, channels, [&](int32_t, int32_t) { return rng(); }));
            // Copied before the call, because convolve changes the image's own pixels.
            const std::vector<uint8_t> before(img.bytes(), img.bytes() + 9 * 7 * channels);
            ConvolutionKernel k(0, radius, 0.33333334f);
            img->convolve(&k);
            const std::vector<uint8_t> after(img.bytes(), img.bytes() + 9 * 7 * channels);
            EXPECT_EQ(after, before);
        }
    }
}

TEST(ilConvolutionImg, WeightedPathsKeepTheBorderBand) {
    Held img(
        makeImage(8, 8, 4, [](int32_t x, int32_t y) { return uint32_t(x * 8 + y) * 0x01010101u; }));
    const std::vector<uint32_t> before(img.words(), img.words() + 64);
    // Radius 2 gives size 5 and a band of 2 pixels: rows and columns 0, 1, 6 and 7 of the 8.
    ConvolutionKernel sharpen(1.0f, 2.0f, 0.33333334f);
    img->convolve(&sharpen);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x < 2 || y < 2 || x >= 6 || y >= 6) {
                EXPECT_EQ(img.words()[y * 8 + x], before[size_t(y * 8 + x)]) << x << "," << y;
            }
}

TEST(ilConvolutionImg, PlainBlurOfConstantAndTinyImages) {
    ConvolutionKernel blur(-1, 6.0f, 0.33333334f);
    // The four channels hold different values, so mixing them up would show even in a flat image.
    Held flat(makeImage(20, 11, 4, [](int32_t, int32_t) { return 0x80402010u; }));
    flat->convolve(&blur);
    for (int i = 0; i < 20 * 11; ++i)
        ASSERT_EQ(flat.words()[i], 0x80402010u) << i;
    // With a single pixel, each window holds just that sample, and the average must return it
    // unchanged.
    Held one(makeImage(1, 1, 4, [](int32_t, int32_t) { return 0x11223344u; }));
    one->convolve(&blur);
    EXPECT_EQ(one.words()[0], 0x11223344u);
    Held oneGrey(makeImage(1, 1, 1, [](int32_t, int32_t) { return 77u; }));
    oneGrey->convolve(&blur);
    EXPECT_EQ(oneGrey.bytes()[0], 77);
}

TEST(ilConvolutionImg, PlainBlurMatchesItsDefinition) {
    std::mt19937 rng(4);
    // Rows narrower than the windows, rows where they fit once, and long
    // rows with a wide inside stretch.
    const int32_t cases[][3] = {{23, 9, 9},  {1, 3, 9},    {2, 4, 5},  {5, 6, 31},
                                {200, 5, 9}, {117, 3, 31}, {64, 2, 1}, {9, 40, 3}};
    for (const auto& c : cases) {
        const int32_t w = c[0], h = c[1], size = c[2];
        SCOPED_TRACE(testing::Message() << w << " x " << h << ", size " << size);
        std::vector<uint8_t> src(size_t(w) * h);
        for (auto& v : src)
            v = uint8_t(rng());
        std::vector<uint8_t> out(src.size());
        stackedBoxBlur1(src.data(), w, h, size, out.data());
        // Rows, then columns of the row results.
        std::vector<uint8_t> across(src.size());
        for (int32_t y = 0; y < h; ++y) {
            const std::vector<uint8_t> line(src.begin() + y * w, src.begin() + (y + 1) * w);
            const auto r = naiveBlurLine(line, size);
            std::copy(r.begin(), r.end(), across.begin() + y * w);
        }
        // The columns are read from row results that have already lost their fractions. Doing
        // columns first could round differently and break the exact comparison.
        for (int32_t x = 0; x < w; ++x) {
            std::vector<uint8_t> column(static_cast<size_t>(h));
            for (int32_t y = 0; y < h; ++y)
                column[size_t(y)] = across[size_t(y * w + x)];
            const auto r = naiveBlurLine(column, size);
            for (int32_t y = 0; y < h; ++y)
                ASSERT_EQ(out[size_t(y * w + x)], r[size_t(y)]) << x << "," << y;
        }
        // Each channel of a 4-channel pixel is blurred on its own.
        std::vector<uint32_t> words(src.size());
        for (size_t i = 0; i < src.size(); ++i)
            words[i] = uint32_t(src[i]) * 0x01010101u;
        std::vector<uint32_t> blurred(words.size());
        stackedBoxBlur4(words.data(), w, h, size, blurred.data());
        // With four equal bytes going in, each result must be the one-channel result repeated; a
        // carry from one channel into the next would break this.
        for (size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ(blurred[i], uint32_t(out[i]) * 0x01010101u) << i;
    }
}

TEST(ilConvolutionImg, FixedPathVariantsAgreeAndMatchTheSingleChannelSum) {
    std::mt19937 rng(9);
    const int32_t w = 31, h = 12;
    std::vector<uint32_t> src(size_t(w) * h);
    for (auto& p : src)
        p = rng();
    for (float radius : {1.0f, 2.5f}) {
        ConvolutionKernel k(1.5f, radius, 0.33333334f);
        ASSERT_NE(k.getFixedWeights(), nullptr);
        std::vector<std::vector<uint32_t>> results;
        rendertest::forEachVariant([&](const char*) {
            std::vector<uint32_t> out(src.size(), 0);
            convolveFixed4(src.data(), w, h, k.getFixedWeights(), k.getSize(), out.data());
            results.push_back(out);
        });
        // The comparison below needs one result from each of two variants; with fewer, results[1]
        // would not exist.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0], results[1]);
        // Without saturation, each channel equals the 1-channel path.
        std::vector<uint8_t> red(src.size()), redOut(src.size(), 0);
        for (size_t i = 0; i < src.size(); ++i)
            red[i] = uint8_t(src[i]);
        convolveFixed1(red.data(), w, h, k.getFixedWeights(), k.getSize(), redOut.data());
        const int32_t half = k.getSize() / 2;
        // Compares only pixels where the whole kernel fits: at radius 2.5 the size is 5, which
        // leaves rows 2 to 9 and columns 2 to 28.
        for (int32_t y = half; y < h - half; ++y)
            for (int32_t x = half; x < w - half; ++x)
                ASSERT_EQ(results[0][size_t(y * w + x)] & 0xFF, redOut[size_t(y * w + x)]);
    }
}

TEST(ilConvolutionImg, CallerOwnedPixelsAreLeftAloneAndChangesAreMarked) {
    std::vector<uint32_t> pixels(16, 0x10101010u);
    // One bright pixel on a darker ground: a blur written into this array would change it, so
    // equality afterwards shows that the caller's memory was left alone.
    pixels[5] = 0xFFFFFFFFu;
    const auto before = pixels;
    ilConvolutionImg probe(ilSize(1, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    EXPECT_STREQ(probe.getTypeName(), "Convolution Image");
    ilDKMemoryImg borrowed(pixels.data(), ilSize(4, 4, 1, 4), DataType::UChar,
                           DimensionOrder::Interleaved);
    ConvolutionKernel blur(-1, 2.0f, 0.33333334f);
    borrowed.convolve(&blur);
    EXPECT_EQ(pixels, before);

    // Only column 1 is white, so word 0 starts at 0 and can only gain light from its neighbour. By
    // the rule of naiveBlurLine at size 5, 4 of its 9 counted samples are white, which gives 255 x
    // 4 / 9 = 113.
    Held img(makeImage(4, 4, 4, [](int32_t x, int32_t) { return x == 1 ? 0xFFFFFFFFu : 0u; }));
    ilMemoryImg reader(img.image, true);
    // Validated before the blur so that the reader already holds the old pixels; otherwise the
    // later check would not show that it was told of the change.
    ASSERT_EQ(reader.validate(), 0);
    EXPECT_EQ(static_cast<uint32_t*>(reader.getBuffer())[0], 0u);
    img->convolve(&blur);
    EXPECT_NE(img.words()[0], 0u);
    // The reader learnt of the change and pulls the blurred pixels.
    ASSERT_EQ(reader.validate(), 0);
    EXPECT_EQ(static_cast<uint32_t*>(reader.getBuffer())[0], img.words()[0]);
}

TEST(ilConvolutionImg, PlainBlurInPlaceEqualsTheBlurIntoABuffer) {
    std::mt19937 rng(11);
    // Width, height, size, and bytes between rows beyond the width: size 3
    // takes the three-row path, others the copies; lines of one, two and
    // three samples, and masks of 0 and 255 only as well as any bytes.
    const int32_t cases[][4] = {{1, 1, 3, 0},   {1, 5, 3, 2},   {2, 1, 3, 0},  {3, 2, 3, 1},
                                {2, 3, 3, 5},   {37, 1, 3, 0},  {1, 41, 3, 0}, {131, 67, 3, 9},
                                {64, 64, 3, 0}, {23, 19, 5, 3}, {9, 40, 9, 0}, {50, 7, 2, 1}};
    for (const auto& c : cases) {
        const int32_t w = c[0], h = c[1], size = c[2], gap = c[3];
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", size " << size << ", gap "
                                            << gap << (binary ? ", 0/255" : ""));
            std::vector<uint8_t> src(size_t(w) * size_t(h));
            // In the binary runs about a third of the samples are 0 and the rest 255.
            for (auto& v : src)
                v = binary ? uint8_t(rng() % 3 == 0 ? 0 : 255) : uint8_t(rng());
            std::vector<uint8_t> expected(src.size());
            stackedBoxBlur1(src.data(), w, h, size, expected.data());
            const int64_t stride = w + gap;
            // The gap bytes keep the fill value 0xA5, so a write past the width of a row is caught
            // by the last loop. With width 3 and gap 1, byte 3 of each 4-byte row must still be
            // 0xA5.
            std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0xA5);
            for (int32_t y = 0; y < h; ++y)
                std::copy(src.begin() + y * w, src.begin() + (y + 1) * w, rows.begin() + y * stride);
            stackedBoxBlur1InPlace(rows.data(), stride, w, h, size);
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(rows[size_t(y * stride + x)], expected[size_t(y * w + x)])
                        << x << "," << y;
                for (int32_t x = w; x < stride; ++x)
                    ASSERT_EQ(rows[size_t(y * stride + x)], 0xA5) << "gap " << x << "," << y;
            }
        }
    }
}
