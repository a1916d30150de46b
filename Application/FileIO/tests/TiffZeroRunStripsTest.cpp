// A strip that is mostly long runs of zeros is deflated with the runs
// apart: the stream must inflate, through zlib as libtiff reads it, to the
// very bytes, wherever the runs lie, however long they are and however
// many lengths a strip holds; strips without such runs keep their whole
// Deflate.
#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

/// Bytes of a strip: zero runs and painted stretches in turn.
struct StripPart {
    size_t bytes;
    bool zero;
};

/// Painted bytes (never zero, so that the runs are exactly as laid out):
/// smooth where `seed` is even, noise where it is odd.
std::vector<uint8_t> stripOf(const std::vector<StripPart>& parts, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t state = seed * 2654435761u + 1;
    for (const StripPart& part : parts)
        for (size_t i = 0; i < part.bytes; ++i) {
            if (part.zero) {
                out.push_back(0);
                continue;
            }
            state = state * 1103515245u + 12345u;
            const uint8_t value = seed % 2 ? uint8_t(state >> 24) : uint8_t(i / 64 + seed);
            out.push_back(value ? value : uint8_t(1));
        }
    return out;
}

/// The strip's bytes inflated by zlib, or empty when the stream is
/// broken or not exactly that long.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t size) {
    std::vector<uint8_t> out(size + 1);
    uLongf got = uLongf(out.size());
    if (uncompress(out.data(), &got, stream.data(), uLong(stream.size())) != Z_OK || got != size)
        return {};
    out.resize(got);
    return out;
}

struct ZeroRunsRestore {
    ~ZeroRunsRestore() { ktTiffSupport::deflateZeroRunsApart(true); }
};

} // namespace

TEST(TiffZeroRunStrips, InflateToTheSameBytes) {
    ZeroRunsRestore restore;
    // Many run lengths in one strip (more than are kept between strips).
    std::vector<StripPart> manyLengths;
    for (size_t k = 0; k < 100; ++k) {
        manyLengths.push_back({2048 + 37 * k, true});
        manyLengths.push_back({1 + k % 7, false});
    }
    const struct {
        const char* name;
        std::vector<StripPart> parts;
        bool apart;
    } cases[] = {
        {"all zeros", {{64000, true}}, true},
        {"zeros then paint", {{60000, true}, {4000, false}}, true},
        {"paint then zeros", {{1600, false}, {62400, true}}, true},
        {"rows of a patch",
         {{1200, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {13200, true}},
         true},
        {"runs of exactly the least length", {{2048, true}, {2000, false}, {2048, true}}, true},
        {"runs one short of it", {{2047, true}, {100, false}, {2047, true}}, false},
        {"half in runs", {{4000, false}, {4000, true}}, true},
        {"less than half in runs", {{4001, false}, {4000, true}}, false},
        {"a run longer than the window", {{10, false}, {100000, true}, {10, false}}, true},
        {"a single byte between long runs", {{70000, true}, {1, false}, {70000, true}}, true},
        {"many lengths", manyLengths, true},
        {"no zeros", {{64000, false}}, false},
        {"too short for a run", {{100, true}}, false},
    };
    for (const bool apart : {true, false}) {
        ktTiffSupport::deflateZeroRunsApart(apart);
        for (const auto& c : cases)
            for (const uint32_t seed : {2u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + (seed % 2 ? ", noise" : ", smooth") +
                             (apart ? "" : ", apart switched off"));
                const std::vector<uint8_t> strip = stripOf(c.parts, seed);
                std::vector<uint8_t> stream;
                const uint64_t before = ktTiffSupport::zeroRunStripsDeflated();
                ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), stream));
                EXPECT_EQ(ktTiffSupport::zeroRunStripsDeflated() - before,
                          apart && c.apart ? 1u : 0u);
                EXPECT_TRUE(inflated(stream, strip.size()) == strip);
                // The same bytes in, the same stream out, whatever was
                // deflated before (the kept run blocks included).
                std::vector<uint8_t> again;
                ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), again));
                EXPECT_TRUE(again == stream);
            }
    }
}

TEST(TiffZeroRunStrips, RunsCostLittle) {
    // A strip of a canvas-wide composite through one painted patch: the
    // zero runs take a few bytes each, so the stream is about the size of
    // the painted bytes' own stream.
    const std::vector<uint8_t> painted = stripOf({{6400, false}}, 2);
    const std::vector<uint8_t> strip = stripOf({{7200, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {7200, true}},
                                               2);
    std::vector<uint8_t> alone, whole;
    ASSERT_TRUE(ktTiffSupport::deflateStrip(painted.data(), painted.size(), alone));
    ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), whole));
    EXPECT_LT(whole.size(), alone.size() + 5 * 64) << alone.size();
}

namespace {

/// The file rows of `image` as the horizontal predictor leaves them: each
/// byte less the same byte of the pixel before it in its row.
std::vector<uint8_t> predictedFileRows(const ktDocumentImage& image) {
    std::vector<uint8_t> rows = ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated);
    const size_t stride = image.rowBytes();
    for (size_t at = 0; at < rows.size(); at += stride)
        for (size_t i = stride - 1; i >= 4; --i)
            rows[at + i] = uint8_t(rows[at + i] - rows[at + i - 4]);
    return rows;
}

/// Sets pixel (x, y) of a four-channel image, counted from its top row.
void setPixel(ktDocumentImage& image, int32_t x, int32_t y, const uint8_t (&bgra)[4]) {
    std::memcpy(image.row(image.height - 1 - y) + size_t(x) * 4, bgra, 4);
}

} // namespace

TEST(TiffZeroRunStrips, AnImagesStripsAreItsPredictedRowsDeflatedWithTheirRunsApart) {
    // Each strip the writer writes must be the very stream its predicted
    // bytes get from `deflateStrip` and inflate back to them, whatever the
    // image: the writer's predictor, its runs and the check sum it counts
    // over pieces and runs together. The cases put run ends on every byte
    // of a pixel and of a 16-byte vector, runs across row ends, rows whose
    // width leaves a tail of pixels, flat colour (zeros after the
    // predictor) and runs just short of and at the least length.
    ZeroRunsRestore restore;
    const uint8_t paint[4] = {40, 90, 160, 200};
    const uint8_t blueOnly[4] = {7, 0, 0, 0};
    const uint8_t alphaOnly[4] = {0, 0, 0, 9};
    const struct {
        const char* name;
        int32_t width, height;
        std::function<void(ktDocumentImage&)> draw;
    } cases[] = {
        {"a patch through a wide canvas", 3001, 40,
         [&](ktDocumentImage& image) {
             for (int32_t y = 3; y < 37; ++y)
                 for (int32_t x = 1203 + y % 5; x < 1603 + y % 3; ++x)
                     setPixel(image, x, y, paint);
         }},
        {"single pixels whose zero channels end runs", 1283, 24,
         [&](ktDocumentImage& image) {
             for (int32_t y = 0; y < 24; ++y) {
                 setPixel(image, (y * 97) % 1283, y, y % 2 ? blueOnly : alphaOnly);
                 setPixel(image, (y * 389 + 5) % 1283, y, y % 3 ? alphaOnly : paint);
             }
         }},
        {"paint at the row ends, runs across them", 1025, 32,
         [&](ktDocumentImage& image) {
             for (int32_t y = 0; y < 32; ++y) {
                 setPixel(image, 0, y, paint);
                 setPixel(image, 1024, y, y % 2 ? blueOnly : paint);
             }
         }},
        {"flat paper and its edges", 2002, 20,
         [&](ktDocumentImage& image) {
             for (int32_t y = 0; y < 20; ++y)
                 for (int32_t x = 0; x < 2002; ++x)
                     setPixel(image, x, y, x < 700 + y || y % 7 == 0 ? paint : alphaOnly);
         }},
        {"gaps around the least run length", 4000, 16,
         [&](ktDocumentImage& image) {
             // Paint every 512 to 516 pixels: zero runs of 2040 to 2056
             // bytes between (the pixel after a painted one is not zero).
             for (int32_t y = 0; y < 16; ++y) {
                 int32_t k = y;
                 for (int32_t x = 0; x < 4000; x += 512 + (k++ * 2) % 5)
                     setPixel(image, x, y, paint);
             }
         }},
    };
    const std::string path = ::testing::TempDir() + "zero-run-strips.tif";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ktDocumentImage image;
        ktString::CString error;
        ASSERT_TRUE(image.allocate(c.width, c.height, 4, error));
        std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(0));
        c.draw(image);
        const uint64_t before = ktTiffSupport::zeroRunStripsDeflated();
        {
            ktTiffSupport::TiffFile file;
            ASSERT_TRUE(file.open(path.c_str(), "w"));
            ASSERT_TRUE(ktTiffSupport::setImageTags(file.get(), image));
            ASSERT_TRUE(ktTiffSupport::writeStrips(file.get(), image, {}));
            ASSERT_TRUE(TIFFWriteDirectory(file.get()));
            ASSERT_TRUE(file.close());
        }
        const uint64_t apart = ktTiffSupport::zeroRunStripsDeflated() - before;
        const std::vector<uint8_t> predicted = predictedFileRows(image);
        TIFF* t = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(t, nullptr);
        const size_t stripBytes = size_t(TIFFStripSize(t));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
            SCOPED_TRACE("strip " + std::to_string(s));
            const size_t from = size_t(s) * stripBytes;
            const size_t size = std::min(stripBytes, predicted.size() - from);
            std::vector<uint8_t> written(size_t(TIFFRawStripSize(t, s)));
            ASSERT_EQ(TIFFReadRawStrip(t, s, written.data(), tmsize_t(written.size())),
                      tmsize_t(written.size()));
            std::vector<uint8_t> expected;
            ASSERT_TRUE(ktTiffSupport::deflateStrip(predicted.data() + from, size, expected));
            EXPECT_TRUE(written == expected);
            EXPECT_TRUE(inflated(written, size) ==
                        std::vector<uint8_t>(predicted.begin() + ptrdiff_t(from),
                                             predicted.begin() + ptrdiff_t(from + size)));
        }
        TIFFClose(t);
        // Each case must reach the path it is about.
        EXPECT_GT(apart, 0u);
    }
    std::remove(path.c_str());
}
