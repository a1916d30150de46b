/*
 * Checks how a memory image is drawn through zoom, offset, filters and colour transform, from the
 * lookup tables up to the drawing calls. The first two tests pin fixed-point weights and source
 * positions to worked numbers. The others mostly build a small image from a pixel function, set
 * filters and zoom on it, draw into a prefilled buffer and compare pixels. Filter 0 is nearest, 1
 * bilinear and 2 cubic. The prefill counts as much as the drawn values, because a pixel that still
 * holds it was not written. Settings stay on the image between draws, so loops set again whatever
 * they vary.
 */
#include "Components/PaintCore/Memory/RenderKernels.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/BSplineWeights.h"
#include "Components/PaintCore/Memory/ResampleTable.h"
#include "Components/PaintCore/Memory/tests/RenderTestSupport.h"

using rendertest::Held;
using rendertest::makeImage;

namespace {

// An entry packs four weights with k = 0 in the lowest byte. The weights {42, 171, 43, 0} pack to
// 0x002BAB2A, and k = 1 shifts that right by 8 and masks it to 0xAB, which is 171.
uint32_t weightByte(uint32_t entry, int k) {
    return (entry >> (8 * k)) & 0xFF;
}

// Renders with slot 25 into a fresh buffer of w x h pixels set to `canary`.
template <typename T>
std::vector<T> render(ilDKMemoryImg* image, float x, float y, float w, float h, int32_t bufW,
                      int32_t bufH, int32_t bx = 0, int32_t by = 0, T canary = T(0x5A)) {
    std::vector<T> out(size_t(bufW) * size_t(bufH), canary);
    // A wrong status is recorded without ending the test, and the buffer is returned either way,
    // so the caller's pixel checks still run.
    EXPECT_EQ(image->resampleRect(x, y, w, h, out.data(), bx, by, bufW, bufH), 0);
    return out;
}

} // namespace

TEST(BSplineWeights, TellingEntriesAndSums) {
    ensureBSplineWeights();
    const uint32_t* table = bsplineWeights();
    // The index is the fraction between two samples. Entry 0 leans on the second weight, entry 127
    // splits evenly at 123 and 123, and entry 255 is entry 0 read backwards.
    const struct {
        int index;
        uint32_t w[4];
    } rows[] = {{0, {42, 171, 43, 0}},
                {64, {18, 156, 81, 1}},
                {127, {5, 123, 123, 5}},
                {255, {0, 43, 171, 42}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(weightByte(table[row.index], k), row.w[k]);
    }
    // An exact sum of 256 lets a weighted sum over a flat area divide back to the same colour:
    // 0x77 * 256 / 256 is 0x77, while a sum of 255 would truncate to 0x76.
    for (int i = 0; i < 256; ++i) {
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += weightByte(table[i], k);
        EXPECT_EQ(sum, 256u) << "entry " << i;
    }
}

TEST(ResampleTable, BuildClampsAndAlwaysRebuilds) {
    ResampleTable t;
    // At scale 2, entry i holds the source position i / 2 - 0.5 in units of 1/256. Four source
    // pixels give destinations 0 to 8, and the entry at the end index itself can be read too.
    t.setScale(2.0f);
    ASSERT_TRUE(t.build(0, 4, 0, 10));
    EXPECT_EQ(t.dstStart, 0);
    EXPECT_EQ(t.dstEnd, 8);
    EXPECT_EQ(t.srcTo, 0u);
    EXPECT_EQ(t.at(0), 0);   // -0.5 clamps to the low end
    EXPECT_EQ(t.at(3), 256); // 3 / 2 - 0.5 = 1.0
    EXPECT_EQ(t.at(4), 384); // 1.5
    EXPECT_EQ(t.at(8), 896); // 3.5

    // Up to size - 2 normally; size - 1 when magnifying under a nearest
    // reduction filter.
    ASSERT_TRUE(t.build(0, 20, 0, 10));
    // Unclamped, the last entry would be 40 / 2 - 0.5 = 19.5, far past a source of ten pixels, so
    // only the upper limit decides this value.
    EXPECT_EQ(t.at(t.dstEnd), 8 * 256);
    t.minFilter = 0;
    ASSERT_TRUE(t.build(0, 20, 0, 10));
    EXPECT_EQ(t.at(t.dstEnd), 9 * 256);

    // An empty range leaves an empty table.
    ASSERT_TRUE(t.build(5, 5, 0, 10));
    EXPECT_EQ(t.count(), 0);
    // A build records no end, so ensure rebuilds for any positive end.
    ASSERT_TRUE(t.ensure(0, 4, 0, 10));
    const int32_t* first = t.data;
    EXPECT_NE(first, nullptr);
    ASSERT_TRUE(t.ensure(0, 4, 0, 10));
    EXPECT_EQ(t.srcTo, 0u);
}

TEST(ilDKMemoryImgRender, IdentityCopiesExactly) {
    std::mt19937 rng(7);
    for (int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        Held img(makeImage(9, 7, channels, [&](int32_t, int32_t) { return rng(); }));
        for (int filter : {0, 1, 2}) {
            // Both filters get the same value, so the result does not depend on which of them a
            // zoom of 1 selects.
            img->setMinFilter(filter);
            img->setMagFilter(filter);
            if (channels == 4) {
                // The source rectangle at (2, 1) lands at (1, 1) of a buffer 6 wide, from an image
                // 9 wide. Its first pixel is therefore buffer index 1 * 6 + 1 = 7 and source index
                // 1 * 9 + 2 = 11.
                const auto out = render<uint32_t>(img.image, 2, 1, 5, 4, 6, 5, 1, 1);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x)
                        ASSERT_EQ(out[size_t((y + 1) * 6 + x + 1)],
                                  img.words()[(y + 1) * 9 + x + 2]);
                EXPECT_EQ(out[0], 0x5Au); // outside the block
            } else {
                const auto out = render<uint8_t>(img.image, 2, 1, 5, 4, 6, 5, 1, 1);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x)
                        ASSERT_EQ(out[size_t((y + 1) * 6 + x + 1)],
                                  img.bytes()[(y + 1) * 9 + x + 2]);
            }
        }
    }
}

TEST(ilDKMemoryImgRender, UniformStaysUniformUnderEveryZoomKernel) {
    for (int channels : {1, 4}) {
        // The four bytes of the colour all differ, so a kernel that mixed up channels would show
        // here as well as one that lost precision.
        const uint32_t value = channels == 4 ? 0x80402010u : 0x77u;
        Held img(makeImage(13, 11, channels, [&](int32_t, int32_t) { return value; }));
        for (int filter : {0, 1, 2}) {
            for (float zoom : {0.5f, 1.7f, 3.0f}) {
                SCOPED_TRACE(testing::Message()
                             << channels << " channels, filter " << filter << ", zoom " << zoom);
                img->setMinFilter(filter);
                img->setMagFilter(filter);
                img->setZoom(zoom, zoom);
                // Sizes round up, so zoom 1.7 gives 22.1 and 18.7, hence 23 x 19 pixels. The
                // buffer has no spare pixels: a column or row left undrawn keeps the canary and
                // fails the comparison.
                const int32_t n = int32_t(std::ceil(13 * zoom)), m = int32_t(std::ceil(11 * zoom));
                if (channels == 4) {
                    const auto out = render<uint32_t>(img.image, 0, 0, 13, 11, n, m);
                    for (uint32_t p : out)
                        ASSERT_EQ(p, value);
                } else {
                    const auto out = render<uint8_t>(img.image, 0, 0, 13, 11, n, m);
                    for (uint8_t p : out)
                        ASSERT_EQ(p, value);
                }
            }
        }
    }
}

TEST(ilDKMemoryImgRender, NearestSamplesEveryColumnInsideTheImage) {
    Held img(makeImage(10, 2, 4, [](int32_t x, int32_t y) { return uint32_t(x + 16 * y); }));
    img->setMinFilter(0);
    img->setMagFilter(0);
    img->colorBias = 0x01000000; // not the identity, yet no transform runs
    const auto out = render<uint32_t>(img.image, 0, 0, 10, 2, 10, 2);
    // Each pixel holds its own position, so reading 9 in column 9 proves that the last column is
    // sampled and not replaced by column 8. The expected top byte is 0, where an applied bias of
    // 0x01 would show.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(out[size_t(x)], uint32_t(x)) << x;
        EXPECT_EQ(out[size_t(10 + x)], uint32_t(x + 16)) << x;
    }
}

TEST(ilDKMemoryImgRender, ColourTransformCases) {
    std::vector<uint32_t> buffer = {0xFFFFFFFFu, 0x80402010u};
    // The arguments are the block's x, y, width and height, then the buffer, its row length, the
    // scale and the bias. A scale of all ones skips the work as a whole.
    applyColorTransform(0, 0, 2, 1, buffer.data(), 2, 0xFFFFFFFFu, 0x80000000u);
    EXPECT_EQ(buffer[0], 0xFFFFFFFFu); // skipped, alpha bias included
    EXPECT_EQ(buffer[1], 0x80402010u);
    applyColorTransform(0, 0, 1, 1, buffer.data(), 2, 0xFFFFFFFEu, 0);
    // Each byte becomes p * s / 256, truncated. With s = 255, 255 * 255 / 256 gives 0xFE, and the
    // lowest byte with s = 254 gives 0xFD. Full scale is thus not neutral once the transform runs.
    EXPECT_EQ(buffer[0], 0xFEFEFEFDu);
    EXPECT_EQ(buffer[1], 0x80402010u); // outside the block
    applyColorTransform(1, 0, 1, 1, buffer.data(), 2, 0x80808080u, 0x00000010u);
    // Scaling by 0x80 halves each byte, 0x80402010 to 0x40201008, and then the bias adds 0x10 to
    // the lowest byte, giving 0x18.
    EXPECT_EQ(buffer[1], 0x40201018u);

    // After a zoom render of a 4-channel image, on exactly the block drawn.
    Held img(makeImage(4, 4, 4, [](int32_t, int32_t) { return 0xFFFFFFFFu; }));
    // The first factor belongs to the lowest byte. 0.5 becomes 127, and 255 * 127 / 256 truncates
    // to 0x7E, while the factors of 1 take the other bytes to 0xFE.
    img->setColorTransform(0.5f, 1, 1, 1, 0, 0, 0, 0);
    const auto out = render<uint32_t>(img.image, 0, 0, 4, 4, 5, 5);
    EXPECT_EQ(out[0], 0xFEFEFE7Eu);
    // Column 4 lies right of the 4 x 4 block. Had the transform covered the whole buffer, the
    // canary would have been scaled too.
    EXPECT_EQ(out[4], 0x5Au);
}

TEST(ilDKMemoryImgRender, VeryLargeZoomFillsFromTheCornerOn) {
    Held img(makeImage(4, 4, 4, [](int32_t x, int32_t y) { return uint32_t(x + 16 * y); }));
    img->setZoom(4097.0f, 1.0f);
    std::vector<uint32_t> out(6 * 3, 7);
    // The corner (2.7, 1.2) is cut down to source pixel (2, 1), whose value is 2 + 16 = 18.
    // Rounding would pick (3, 1) and give 19. That one pixel fills the buffer from (2, 1) to its
    // right and bottom edges.
    EXPECT_EQ(img->resampleRect(2.7f, 1.2f, 1, 1, out.data(), 2, 1, 6, 3), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out[size_t(y * 6 + x)], (x >= 2 && y >= 1) ? 18u : 7u) << x << "," << y;
}

TEST(ilDKMemoryImgRender, OffsetSkipsWhatLandsLeftOfTheBuffer) {
    Held img(makeImage(20, 2, 4, [](int32_t x, int32_t) { return uint32_t(x); }));
    img->setMinFilter(0);
    img->setMagFilter(0);
    img->setZoom(2.0f, 1.0f);
    // The offset counts zoomed pixels, so 10 at zoom 2 moves the view by 5 source pixels.
    img->setOffset(10.0f, 0.0f);
    std::vector<uint32_t> out(8 * 2, 0xEEu);
    EXPECT_EQ(img->resampleRectAtOffset(0, 0, 20, 2, out.data(), 8, 2), 0);
    // The source starts at x = 5 and lands in buffer column 0; nearest
    // sampling rounds each half-pixel position.
    const uint32_t expected[8] = {5, 6, 6, 7, 7, 8, 8, 9};
    // Column x expects 5 + x / 2 with halves rounded up: column 1 is at 5.5 and shows 6, column 7
    // is at 8.5 and shows 9.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[size_t(x)], expected[x]) << x;
}

// A view updated rectangle by rectangle after each edit must show what a
// whole new drawing shows: the same source pixel lands on each view pixel
// whatever rectangle draws it, and a rectangle grown by the reach of a view
// pixel redraws every view pixel that shows a changed source pixel.
TEST(ilDKMemoryImgRender, RectanglesAtAnOffsetMeetTheWholeRendering) {
    const struct {
        float zoom, offsetX, offsetY;
    } cases[] = {{0.65f, -37.4f, -12.6f}, {0.65f, 20.3f, 7.7f}, {0.3137f, -5.5f, 3.49f},
                 {0.5f, -0.5f, 0.5f},     {1.0f, -10.6f, 4.4f}, {2.0f, 13.5f, -6.3f}};
    constexpr int32_t kW = 200, kH = 150, kBufW = 180, kBufH = 140;
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " offset " << c.offsetX << "," << c.offsetY);
        Held img(makeImage(kW, kH, 4, [&](int32_t, int32_t) { return rng(); }));
        img->setMinFilter(0);
        img->setMagFilter(0);
        img->setZoom(c.zoom, c.zoom);
        img->setOffset(c.offsetX, c.offsetY);
        // Pixels the image does not reach stay 0 in each full drawing, so two full drawings can be
        // compared over the whole buffer.
        auto whole = [&] {
            std::vector<uint32_t> out(size_t(kBufW) * kBufH, 0u);
            EXPECT_EQ(img->resampleRectAtOffset(0, 0, kW, kH, out.data(), kBufW, kBufH), 0);
            return out;
        };
        // The view is carried through all the edits of a case and never redrawn whole, so a pixel
        // missed by one update would still be wrong when compared after it.
        std::vector<uint32_t> view = whole();
        // One view pixel spans 1 / zoom source pixels when shrinking and at most one when
        // enlarging. The two extra pixels are a margin for rounding. Zoom 0.3137 gives ceil(3.19)
        // + 2 = 6, and zoom 2 gives 1 + 2 = 3.
        const int32_t reach = int32_t(std::ceil(1.0f / std::min(c.zoom, 1.0f))) + 2;
        for (int edit = 0; edit < 40; ++edit) {
            const int32_t x = int32_t(rng() % kW), y = int32_t(rng() % kH);
            const int32_t w = 1 + int32_t(rng() % 9), h = 1 + int32_t(rng() % 9);
            // Edits may start near the right or bottom edge, so the writes stop at the image size.
            // The drawing calls below still get the unclipped rectangle, and the grown one may
            // also start at negative coordinates.
            for (int32_t j = y; j < std::min(kH, y + h); ++j)
                for (int32_t i = x; i < std::min(kW, x + w); ++i)
                    img.words()[size_t(j) * kW + size_t(i)] = rng();
            const std::vector<uint32_t> expected = whole();
            // The edited rectangle alone writes only pixels of the whole
            // rendering.
            std::vector<uint32_t> part(view.size(), 0x5A5A5A5Au);
            EXPECT_EQ(img->resampleRectAtOffset(float(x), float(y), float(w), float(h), part.data(),
                                                kBufW, kBufH),
                      0);
            int32_t wrong = 0;
            // A pixel counts as wrong only if it was written and differs from the full drawing.
            // Counting first gives one message for each edit instead of one for each pixel.
            for (size_t k = 0; k < part.size(); ++k)
                wrong += part[k] != 0x5A5A5A5Au && part[k] != expected[k];
            EXPECT_EQ(wrong, 0) << "rectangle " << x << "," << y << " " << w << "x" << h;
            // Grown by the reach, it brings the view up to date.
            EXPECT_EQ(img->resampleRectAtOffset(float(x - reach), float(y - reach),
                                                float(w + 2 * reach), float(h + 2 * reach),
                                                view.data(), kBufW, kBufH),
                      0);
            int32_t stale = 0;
            for (size_t k = 0; k < view.size(); ++k)
                stale += view[k] != expected[k];
            ASSERT_EQ(stale, 0) << "rectangle " << x << "," << y << " " << w << "x" << h;
        }
    }
}

TEST(ilDKMemoryImgRender, OneChannelCubicOnlyThroughSlot25) {
    std::mt19937 rng(3);
    Held img(makeImage(12, 9, 1, [&](int32_t, int32_t) { return rng() & 0xFF; }));
    // Zoom 2 makes the magnification filter the one in use, which is why only that filter changes
    // between the renders.
    img->setZoom(2.0f, 2.0f);
    auto renderWith = [&](int filter, bool atOffset) {
        img->setMagFilter(filter);
        std::vector<uint8_t> out(24 * 18, 0);
        if (atOffset)
            EXPECT_EQ(img->resampleRectAtOffset(0, 0, 12, 9, out.data(), 24, 18), 0);
        else
            EXPECT_EQ(img->resampleRect(0, 0, 12, 9, out.data(), 0, 0, 24, 18), 0);
        return out;
    };
    const auto cubic25 = renderWith(2, false);
    const auto bilinear25 = renderWith(1, false);
    const auto cubic26 = renderWith(2, true);
    // The random image makes the two kernels give different pixels; on a flat image they would
    // agree and prove nothing.
    EXPECT_NE(cubic25, bilinear25);
    // Drawing at an offset answers a cubic request with bilinear pixels for one channel. No offset
    // is set, so both calls draw the same area and can be compared byte for byte.
    EXPECT_EQ(cubic26, bilinear25);
}

TEST(ilDKMemoryImgRender, NullBufferAndUnreadableImages) {
    Held img(makeImage(4, 4, 4, [](int32_t, int32_t) { return 1u; }));
    EXPECT_EQ(img->resampleRect(0, 0, 4, 4, nullptr, 0, 0, 4, 4), 18);
    EXPECT_EQ(img->resampleRectOverBackground(0, 0, 4, 4, nullptr, 0, 0, 4, 4, false), 18);
    // A failed call does not leave the image looking broken to later reads.
    EXPECT_EQ(img->validate(), 0);
    std::vector<uint32_t> copy(16, 0);
    EXPECT_EQ(img->resampleRect(0, 0, 4, 4, copy.data(), 0, 0, 4, 4), 0);
    EXPECT_EQ(copy[15], 1u);

    ilDKMemoryImg empty; // incomplete: no size, no pixels
    std::vector<uint32_t> out(16, 3);
    // An image without size or pixels answers 7, distinct from 18 for a missing buffer, and the
    // prefill of 3 must survive both calls.
    EXPECT_EQ(empty.resampleRect(0, 0, 4, 4, out.data(), 0, 0, 4, 4), 7);
    empty.setZoom(2.0f, 2.0f);
    EXPECT_EQ(empty.resampleRectAtOffset(0, 0, 4, 4, out.data(), 4, 4), 7);
    for (uint32_t p : out)
        EXPECT_EQ(p, 3u);
}

TEST(ilDKMemoryImgRender, BlocksAreCutToTheBuffer) {
    // Pixel values start at 1, so a 0 in the buffer can only be a pixel that was not drawn.
    Held img(makeImage(8, 8, 4, [](int32_t x, int32_t y) { return uint32_t(1 + x + 8 * y); }));
    for (int filter : {0, 1, 2}) {
        for (float angle : {0.0f, 30.0f}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << ", angle " << angle);
            img->setMinFilter(filter);
            img->setMagFilter(filter);
            img->setRotZoom(3.0f, 3.0f, angle, 0, 0);
            // A 5 x 4 buffer at (3, 2): only a 2 x 2 corner remains (ASan
            // catches any write past it).
            std::vector<uint32_t> out(5 * 4, 0);
            EXPECT_EQ(img->resampleRect(0, 0, 8, 8, out.data(), 3, 2, 5, 4), 0);
            // Only the region left of column 3 or above row 2 is checked. The values in the
            // remaining corner depend on filter and angle.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    if (x < 3 || y < 2) {
                        EXPECT_EQ(out[size_t(y * 5 + x)], 0u);
                    }
            // A start at or past the edge writes nothing.
            EXPECT_EQ(img->resampleRect(0, 0, 8, 8, out.data(), 5, 0, 5, 4), 0);
            EXPECT_EQ(img->resampleRect(0, 0, 8, 8, out.data(), 0, 4, 5, 4), 0);
            // A negative start is not clipped to the visible part: nothing is drawn, and the call
            // still reports 0.
            EXPECT_EQ(img->resampleRect(0, 0, 8, 8, out.data(), -1, 0, 5, 4), 0);
            EXPECT_EQ(out[0], 0u);
        }
    }
}

TEST(ilDKMemoryImgRender, CubicZoomVariantsAgree) {
    std::mt19937 rng(11);
    Held img(makeImage(37, 23, 4, [&](int32_t, int32_t) { return rendertest::randomPixel(rng); }));
    img->setMinFilter(2);
    img->setMagFilter(2);
    for (float zoom : {0.7f, 2.3f}) {
        SCOPED_TRACE(zoom);
        img->setZoom(zoom, zoom);
        const int32_t n = int32_t(std::ceil(37 * zoom)), m = int32_t(std::ceil(23 * zoom));
        std::vector<std::vector<uint32_t>> results;
        // The rectangle starts at fractions of a pixel and is smaller than the image, so the
        // variants must agree on the sub-pixel phase as well as on the weights. Pixels beyond the
        // block keep the same canary in both runs.
        rendertest::forEachVariant([&](const char*) {
            results.push_back(render<uint32_t>(img.image, 0.5f, 0.25f, 36, 22, n, m));
        });
        // A variant that cannot be pinned is skipped without a message, so the count must be
        // checked before the two results are indexed.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0], results[1]);
    }
}
