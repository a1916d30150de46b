/*
 * Exercises the calls that write or read caller pixels and whole images on a small 8 x 4 target:
 * readRect, writeRect, writePixels, copyImageAt and pasteImageAt. Each test sets a blend state
 * first, makes the call, then checks the return value and mostly the target words or the changed
 * box. Blend state stays in the operations object between calls, so later steps of a test run with
 * what earlier ones set.
 */
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace PaintOpsTest;

namespace {

// ops is built from image, so image has to be declared first; it is then also destroyed last. at()
// relies on the width of 8 for its row step.
struct Fixture {
    std::unique_ptr<ilDKMemoryImg> image{newMemoryImage(8, 4, 4)};
    SoftPaintOps ops{image.get()};
    uint32_t at(int x, int y) { return wordsOf(image.get())[y * 8 + x]; }
    ImageBox changed() {
        ImageBox out;
        ops.getChangedBounds(&out, true, false, false);
        return out;
    }
};

} // namespace

TEST(PixelWrites, ReadRectReadsTheTargetAndFailsOnAnImageError) {
    Fixture f;
    for (int i = 0; i < 32; ++i)
        wordsOf(f.image.get())[i] = 0x01000000u * uint32_t(i);
    std::vector<uint32_t> out(4);
    EXPECT_EQ(f.ops.readRect(2, 1, 2, 2, out.data(), nullptr), 0);
    // The words hold their own index in the top byte: pixel (2, 1) is 1 * 8 + 2 = 10 = 0x0a, and
    // the next row starts 8 later at 0x12.
    EXPECT_EQ(out, (std::vector<uint32_t>{0x0a000000u, 0x0b000000u, 0x12000000u, 0x13000000u}));
    EXPECT_EQ(f.changed().nx, 0);

    PagedTestImage failing(4, 8, 8, 8, 8, false);
    failing.readStatus = 5;
    SoftPaintOps onFailing(&failing);
    EXPECT_EQ(onFailing.readRect(0, 0, 2, 2, out.data(), nullptr), -1);
}

TEST(PixelWrites, WriteRectBlendsTheCallersPixels) {
    Fixture f;
    std::fill(wordsOf(f.image.get()), wordsOf(f.image.get()) + 32, 0xffffffffu);
    f.ops.setBlendFunc(1, 7);
    const std::vector<uint32_t> pixels = {0x80000000u, 0xff0000ffu, 0, 0x40404040u};
    EXPECT_EQ(f.ops.writeRect(3, 1, 2, 2, pixels.data(), nullptr), 0);
    // Pair (1, 7) adds the source to the target times (255 - source alpha): black at alpha 0x80
    // over white leaves 0xff - 0x80 = 0x7f per colour, and alpha 0x80 + 0x7f = 0xff.
    EXPECT_EQ(f.at(3, 1), 0xff7f7f7fu);
    EXPECT_EQ(f.at(4, 1), 0xff0000ffu);
    EXPECT_EQ(f.at(3, 2), 0xffffffffu);
    EXPECT_EQ(f.at(2, 1), 0xffffffffu);
    // The box is the written rectangle, including (3, 2), where a source pixel of 0 left the
    // target as it was.
    EXPECT_EQ(f.changed(), ImageBox(3, 1, 0, 2, 2, 1));
}

TEST(PixelWrites, WriteRectOfThreeChannelsIsRefusedUnlessItIsAPlainCopy) {
    Fixture f;
    const uint8_t rgb[3 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 3);
    f.ops.setBlendFunc(1, 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.ops.writeRect(0, 0, 2, 2, rgb, &layout), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("format incompatibilities"),
              std::string::npos);
    EXPECT_EQ(f.at(0, 0), 0u);
    // A plain replace is the image library's copy (which answers for the
    // format itself): no walk, no message.
    f.ops.setBlendFunc(1, 0);
    testing::internal::CaptureStdout();
    (void)f.ops.writeRect(0, 0, 2, 2, rgb, &layout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(PixelWrites, WritePixelsFillsDirectlyWithTheDefaultState) {
    Fixture f;
    const uint32_t red = 0xff0000ffu;
    // A width of 0 succeeds and leaves the changed box empty.
    EXPECT_EQ(f.ops.writePixels(1, 1, 0, 5, &red, nullptr), 0);
    EXPECT_EQ(f.changed().nx, 0);
    // The scale applies to position and extent: x 1 becomes 2 and width 2 becomes 4, so columns 2
    // to 5 are filled, while rows 1 and 2 stay as given.
    f.ops.setScale(2, 1);
    EXPECT_EQ(f.ops.writePixels(1, 1, 2, 2, &red, nullptr), 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(f.at(x, 1), (x >= 2 && x <= 5) ? red : 0u) << x;
    EXPECT_EQ(f.at(3, 2), red);
    EXPECT_EQ(f.at(3, 3), 0u);
    EXPECT_EQ(f.changed(), ImageBox(2, 1, 0, 4, 2, 1));
}

TEST(PixelWrites, WritePixelsBlendsThroughTheConstantImage) {
    Fixture f;
    std::fill(wordsOf(f.image.get()), wordsOf(f.image.get()) + 32, 0xffffffffu);
    f.ops.setBlendFunc(1, 7);
    const uint32_t halfBlack = 0x80000000u;
    EXPECT_EQ(f.ops.writePixels(0, 0, 8, 2, &halfBlack, nullptr), 0);
    EXPECT_EQ(f.at(7, 1), 0xff7f7f7fu);
    EXPECT_EQ(f.at(7, 2), 0xffffffffu);
    EXPECT_EQ(f.changed(), ImageBox(0, 0, 0, 8, 2, 1));
    EXPECT_EQ(f.ops.writePixels(0, 2, 1, 1, &halfBlack, nullptr), 0);
    EXPECT_EQ(f.at(0, 2), 0xff7f7f7fu);

    // The channel-write mask keeps what it masks.
    f.ops.setChannelMask(1, 1, 1, 0); // byte 0 kept
    const uint32_t blue = 0xffff0000u;
    EXPECT_EQ(f.ops.writePixels(0, 3, 2, 1, &blue, nullptr), 0);
    EXPECT_EQ(f.at(1, 3), 0xffff00ffu);
}

TEST(PixelWrites, CopyImageAtPlacesTheImagesOrigin) {
    Fixture f;
    f.ops.setBlendFunc(1, 7);
    EXPECT_EQ(f.ops.copyImageAt(nullptr, 0, 0, 0, 0), -1);
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(20, 10, 4));
    for (int i = 0; i < 200; ++i)
        wordsOf(image.get())[i] = 0xff000000u | uint32_t(i);
    EXPECT_EQ(f.ops.copyImageAt(image.get(), 10, 5, 0, 0), 0);
    // Image pixel (10, 5) lands on the target's (0, 0), so target (7, 3) shows image pixel (17,
    // 8). What reaches past the 8 x 4 target is clipped.
    EXPECT_EQ(f.at(0, 0), 0xff000000u | (5 * 20 + 10));
    EXPECT_EQ(f.at(7, 3), 0xff000000u | (8 * 20 + 17));
    EXPECT_EQ(f.ops.pasteImageAt(image.get(), 0, 0, 0, 0), 0);
}
