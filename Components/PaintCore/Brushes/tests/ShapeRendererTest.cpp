/*
 * Exercises the renderer base class: turning a colour image into one grey channel, painting a
 * colour through a mask, cutting a mask to a box, and counting and tracing live renderers. The
 * static functions are called directly, the others through a minimal subclass. Target images wrap
 * vectors owned by the tests, so painted pixels are read straight from those vectors. The trace
 * test installs global hooks and has to take them out again.
 */
#include "Components/PaintCore/Brushes/ShapeRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Gives the base class the one override it needs to be created here. The box is handed back
// untouched, so no test may rely on its bounds.
class PlainRenderer final : public ShapeRenderer {
public:
    ImageBox* getBounds(ImageBox* out, Shape*) override { return out; }
};

ilImageRef smartMask() {
    return ilImageRef(new ilSmartImage(PixelValue(DataType::UChar, 1)));
}

// The bytes are packed row by row for exactly this box, since source and destination box are the
// same. A failed ASSERT leaves only this helper, not the test that called it.
void write(ilImage* image, const ImageBox& b, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(image->writeRegion(b.x, b.y, 0, b.nx, b.ny, 1, const_cast<uint8_t*>(bytes.data()),
                                 b.x, b.y, 0, b.nx, b.ny, 1, nullptr),
              0);
}

int traceLevel = 0;
int traceQuery() {
    return traceLevel;
}

} // namespace

TEST(ShapeRenderer, MaskToSingleChannel) {
    // Red sits in the lowest byte and alpha in the highest. Full red gives 255 * 77 >> 8 = 76 even
    // with alpha 0. White with alpha 0 gives 253: 76 for red, 150 for green and 27 left for blue,
    // each rounded down. The last pixel has only green 0x80, so 128 * 151 >> 8 = 75.
    std::vector<uint32_t> pixels = {0xFFFFFFFFu, 0x00FFFFFFu, 0x000000FFu, 0x80008000u};
    ilImageRef colour(new ilDKMemoryImg(pixels.data(), ilSize(2, 2, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    const uint8_t fill[4] = {0, 255, 0, 255};
    ASSERT_EQ(colour->setFillValue(PixelValue(DataType::UChar, 4, fill)), 0);
    // The result is a new image that the caller must unref. An image that already has one channel
    // yields null instead, so null has to be handled before use.
    ilImage* grey = ShapeRenderer::maskToSingleChannel(colour.get());
    ASSERT_NE(grey, nullptr);
    grey->validate();
    EXPECT_EQ(grey->channels, 1);
    EXPECT_EQ(grey->sizeX, 2);
    const auto* g = static_cast<const uint8_t*>(static_cast<ilDKMemoryImg*>(grey)->getBuffer());
    EXPECT_EQ(g[0], 255);
    EXPECT_EQ(g[1], 253);
    EXPECT_EQ(g[2], 76);
    EXPECT_EQ(g[3], 150 * 0 + (0x80 * 151 >> 8));
    EXPECT_EQ(grey->fillValue.samples[0], 0xFF * 151 >> 8);
    grey->unref();
    std::vector<uint8_t> bytes(4);
    ilImageRef one(new ilDKMemoryImg(bytes.data(), ilSize(2, 2, 1, 1), DataType::UChar,
                                     DimensionOrder::Interleaved));
    EXPECT_EQ(ShapeRenderer::maskToSingleChannel(one.get()), nullptr);
}

TEST(ShapeRenderer, ApplyMaskPaintsThroughTheMask) {
    // Mask data box (10, 20, 4, 1): full, half, none, full.
    ilImageRef mask = smartMask();
    write(mask.get(), ImageBox(10, 20, 0, 4, 1, 1), {255, 128, 0, 255});
    // One colour pixel for each column of the mask's data box: the first lands on column 10, not
    // on column 0 of the target.
    std::vector<uint32_t> red(4, 0xFF0000FFu);
    ilImageRef colour(new ilDKMemoryImg(red.data(), ilSize(4, 1, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    std::vector<uint32_t> canvas(32 * 32, 0u);
    ilImageRef target(new ilDKMemoryImg(canvas.data(), ilSize(32, 32, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    auto* ops = new PaintOps(target.get(), 1);
    ops->ref();
    ShapeRenderer::applyMask(mask.get(), colour.get(), ops);
    EXPECT_EQ(canvas[20 * 32 + 10], 0xFF0000FFu);
    // A mask value of 128 scales alpha and red alike, from 255 to about 128, so the target holds
    // colour already multiplied by alpha. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(double(canvas[20 * 32 + 11] >> 24), 128.0, 1.0);
    EXPECT_NEAR(double(canvas[20 * 32 + 11] & 0xFF), 128.0, 1.0);
    EXPECT_EQ(canvas[20 * 32 + 12], 0u);
    EXPECT_EQ(canvas[20 * 32 + 13], 0xFF0000FFu);
    EXPECT_EQ(canvas[20 * 32 + 14], 0u);
    int src = -1, dst = -1;
    ops->getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 0);
    ops->unref();

    // A 1-channel target gets the grey of the masked colour. (Painting read
    // the first mask through page leases, which grew its data box to the
    // page: a fresh mask keeps the box the colour image was made for.)
    mask = smartMask();
    write(mask.get(), ImageBox(10, 20, 0, 4, 1, 1), {255, 128, 0, 255});
    std::vector<uint8_t> plane(32 * 32, 0);
    ilImageRef greyTarget(new ilDKMemoryImg(plane.data(), ilSize(32, 32, 1, 1), DataType::UChar,
                                            DimensionOrder::Interleaved));
    auto* greyOps = new PaintOps(greyTarget.get(), 1);
    greyOps->ref();
    ShapeRenderer::applyMask(mask.get(), colour.get(), greyOps);
    EXPECT_EQ(plane[20 * 32 + 10], 255 * 77 >> 8);
    EXPECT_EQ(plane[20 * 32 + 12], 0);
    greyOps->unref();
    ShapeRenderer::applyMask(nullptr, colour.get(), ops);
}

TEST(ShapeRenderer, ClipMaskKeepsTheBox) {
    PlainRenderer renderer;
    ilImageRef mask = smartMask();
    write(mask.get(), ImageBox(0, 0, 0, 8, 8, 1), std::vector<uint8_t>(64, 200));
    renderer.setMask(mask.get());
    renderer.clipMask(ImageBox(2, 3, 5, 4, 2, 9));
    // Filled with a value that is neither 200 nor 0, so a byte that readRegion failed to write
    // cannot pass for a result. The box keeps columns 2 to 5 and rows 3 to 4; its z of 5 and depth
    // of 9 play no part.
    std::vector<uint8_t> out(64, 0xEE);
    ASSERT_EQ(mask->readRegion(0, 0, 0, 8, 8, 1, out.data(), 0, 0, 0, 8, 8, 1, nullptr), 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(out[size_t(y) * 8 + x], (x >= 2 && x < 6 && y >= 3 && y < 5) ? 200 : 0)
                << x << "," << y;
}

TEST(ShapeRenderer, CountsAndTraces) {
    std::string text;
    setOXRPrintSink([](const char* t, void* s) { *static_cast<std::string*>(s) += t; }, &text);
    setDebugLevelQuery(traceQuery);
    traceLevel = 8110;
    // Other renderers may be alive already, so the counts are checked relative to this one.
    const int32_t before = ShapeRenderer::liveCount();
    {
        PlainRenderer a;
        ilImageRef mask = smartMask();
        a.setMask(mask.get());
        a.maskDirty = 1;
        PlainRenderer b(a);
        EXPECT_EQ(b.mask(), mask.get());
        EXPECT_EQ(b.maskDirty, 1);
        EXPECT_EQ(ShapeRenderer::liveCount(), before + 2);
        a.render(nullptr, nullptr); // nothing without a target
    }
    EXPECT_EQ(ShapeRenderer::liveCount(), before);
    // The sink points at the local string, so it must be removed before that string goes out of
    // scope.
    traceLevel = 0;
    setDebugLevelQuery(nullptr);
    setOXRPrintSink(nullptr, nullptr);
    // The copy b prints this line, which shows that copying counts and traces like construction. b
    // is destroyed first and a last, so the final line carries the starting count.
    EXPECT_NE(text.find("Creating shape Renderer - count = " + std::to_string(before + 2)),
              std::string::npos);
    EXPECT_NE(text.find("Destroying shape Renderer - count = " + std::to_string(before)),
              std::string::npos);
}
