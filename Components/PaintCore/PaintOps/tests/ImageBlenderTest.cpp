/*
 * Checks the blender that drives a PaintOps front through a small mode number instead of a pair of
 * blend factors. The tests set a mode, then either read the pair back from the inner paintOps or
 * write and copy pixels into small memory images and compare exact words. Reading the mode is not
 * passive: a pair that belongs to no mode is replaced during the read. Pixels are premultiplied
 * 32-bit words with alpha in the top byte.
 */
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace PaintOpsTest;

TEST(ImageBlender, ModesMapToTheirFactorPairs) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    ImageBlender blender(image.get());
    EXPECT_EQ(blender.getTarget(), image.get());
    EXPECT_EQ(blender.getBlendMode(), 0);
    const int pairs[5][2] = {{1, 0}, {1, 7}, {9, 1}, {0, 6}, {0, 7}};
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        blender.setBlendMode(mode);
        int src = -1, dst = -1;
        blender.paintOps->getBlendFunc(&src, &dst);
        EXPECT_EQ(src, pairs[mode][0]);
        EXPECT_EQ(dst, pairs[mode][1]);
        EXPECT_EQ(blender.getBlendMode(), mode);
    }
    for (int odd : {7, -1, 9}) {
        // Mode 2 goes in first so that the 0 read afterwards proves the fallback; otherwise it
        // could be left over from the round before.
        blender.setBlendMode(2);
        blender.setBlendMode(odd);
        EXPECT_EQ(blender.getBlendMode(), 0) << odd;
    }
    // A pair of no mode reads as mode 0 and is replaced by its pair.
    blender.paintOps->setBlendFunc(8, 0);
    EXPECT_EQ(blender.getBlendMode(), 0);
    int src = -1, dst = -1;
    // Has to follow getBlendMode, because that read is what swaps (8, 0) for (1, 0).
    blender.paintOps->getBlendFunc(&src, &dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 0);
}

TEST(ImageBlender, OverOfTransparentChangesNothingAndReplaceClears) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(4, 4, 4));
    std::unique_ptr<ilDKMemoryImg> clear(newMemoryImage(4, 4, 4));
    uint32_t* t = wordsOf(image.get());
    std::fill(t, t + 16, 0xff336699u);
    ImageBlender blender(image.get());
    blender.setBlendMode(1);
    EXPECT_EQ(blender.copyRect(0, 0, 4, 4, clear.get(), 0, 0, nullptr), 0);
    EXPECT_EQ(t[5], 0xff336699u);
    blender.setBlendMode(0);
    // In a 4-wide image word 5 is pixel (1, 1), the first of this 2 by 2 block; word 0 lies
    // outside it and must survive.
    EXPECT_EQ(blender.copyRect(1, 1, 2, 2, clear.get(), 0, 0, nullptr), 0);
    EXPECT_EQ(t[5], 0u);
    EXPECT_EQ(t[0], 0xff336699u);
}

TEST(ImageBlender, ModesOnPremultipliedPixels) {
    const uint32_t dstPixel = 0x80404040u;
    const uint32_t srcPixel = 0xff0000ffu;
    struct Case {
        int mode;
        uint32_t want;
    };
    // under: the source shows through 1 - 128/256; keep scales every channel
    // by the source's (the one pixel of the constant image is a per-pixel
    // source); erase scales by 1 - 255/256.
    const Case cases[] = {{1, 0xff0000ffu}, {2, 0xff4040bfu}, {3, 0x7f00003fu}, {4, 0x00000000u}};
    // Mode 2 traced: the source's 0xff * 128 / 256 is cut to 0x7f, so the low byte becomes 0x40 +
    // 0x7f = 0xbf and alpha 0x80 + 0x7f = 0xff. The second word of the image stays 0, which shows
    // that the write kept to its one pixel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(2, 1, 4));
        wordsOf(image.get())[0] = dstPixel;
        ImageBlender blender(image.get());
        blender.setBlendMode(c.mode);
        EXPECT_EQ(blender.writePixels(0, 0, 1, 1, &srcPixel), 0);
        EXPECT_EQ(wordsOf(image.get())[0], c.want);
        EXPECT_EQ(wordsOf(image.get())[1], 0u);
    }
}

TEST(ImageBlender, SharedThroughReferenceCounting) {
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(2, 2, 4));
    // The blender's own count starts at 0, so two ref calls and one unref leave 1. It is held by a
    // plain pointer since the last unref deletes it.
    auto* blender = new ImageBlender(image.get());
    EXPECT_EQ(blender->paintOps->getRefCount(), 1);
    blender->ref();
    blender->ref();
    blender->unref();
    EXPECT_EQ(blender->getRefCount(), 1);
    blender->unref(); // the last holder: deleted with its front
}

// A colour written OVER gives the bytes of a picture of that colour copied
// OVER, whether it is opaque (a plain fill) or not (a blend), over
// translucent and opaque pixels alike.
TEST(ImageBlender, OverOfAColourEqualsOverOfItsPicture) {
    for (const uint32_t colour : {0xff2080c0u, 0x80102040u, 0x00000000u}) {
        SCOPED_TRACE(colour);
        std::unique_ptr<ilDKMemoryImg> written(newMemoryImage(7, 5, 4));
        std::unique_ptr<ilDKMemoryImg> copied(newMemoryImage(7, 5, 4));
        std::unique_ptr<ilDKMemoryImg> picture(newMemoryImage(7, 5, 4));
        for (int i = 0; i < 35; ++i) {
            const uint32_t a = uint32_t(i * 37 % 256);
            // Three quarters of alpha keeps each channel at or below alpha, as premultiplied
            // pixels require: i = 1 gives a = 37, c = 27 and the word 0x251b000d.
            const uint32_t c = a * 3 / 4;
            wordsOf(written.get())[i] = wordsOf(copied.get())[i] = a << 24 | c << 16 | c / 2;
            wordsOf(picture.get())[i] = colour;
        }
        ImageBlender byColour(written.get());
        byColour.setBlendMode(1);
        EXPECT_EQ(byColour.writePixels(1, 1, 5, 3, &colour), 0);
        ImageBlender byPicture(copied.get());
        byPicture.setBlendMode(1);
        EXPECT_EQ(byPicture.copyRect(1, 1, 5, 3, picture.get(), 1, 1, nullptr), 0);
        // All 35 words are compared, so the one-pixel border around the 5 by 3 area is checked as
        // well.
        EXPECT_EQ(std::vector<uint32_t>(wordsOf(written.get()), wordsOf(written.get()) + 35),
                  std::vector<uint32_t>(wordsOf(copied.get()), wordsOf(copied.get()) + 35));
    }
}
