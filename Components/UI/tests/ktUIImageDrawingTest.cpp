/*
 * Draws into small images whose pixels lie in vectors the tests own, then compares every pixel
 * with a value computed from its position. Source pixels encode their own coordinates, so a
 * shifted, repeated or missing tile shows up as a wrong value and not just a wrong colour. The
 * cases cover tiling, filling, drawing whole images and regions, and making images from buffers.
 * Rectangles are given as fractions, and each table states the whole-pixel rectangle they must
 * become.
 */
#include "Components/UI/ktUIImageDrawing.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Its red byte is 0x10 while source pixels have red 0, so an untouched pixel cannot be mistaken
// for a drawn one.
constexpr uint32_t kBackground = 0xFF102030u;

/// A target of w x h pixels over a vector the test reads, filled with the
/// background.
struct Canvas {
    // The image draws straight into the vector's memory, so pixels must be declared before image
    // and must not be resized afterwards. Copying a canvas would leave the copy's image pointing
    // at the first one's pixels.
    Canvas(int width, int height)
        : w(width), h(height), pixels(size_t(width) * height, kBackground),
          image(ktUI::imageFromPixels(width, height, pixels.data())) {}
    // Rows follow one another without padding. Nothing checks the range, so callers stay within w
    // and h.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * w + x]; }
    int w, h;
    std::vector<uint32_t> pixels;
    kt::RefPtr<ktUI::Image> image;
};

/// An opaque source whose every pixel says where it lies.
uint32_t sourcePixel(int x, int y) {
    // The column goes into the second byte and the row plus one into the lowest, so (2, 1) becomes
    // 0xFF000202. Values are unique while x stays below 256 and y below 255.
    return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y + 1);
}

struct Source {
    Source(int width, int height) : w(width), h(height), pixels(size_t(width) * height) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = sourcePixel(x, y);
        // The image uses this vector's memory, so the source has to outlive any drawing from it.
        image = ktUI::imageFromPixels(w, h, pixels.data());
    }
    int w, h;
    std::vector<uint32_t> pixels;
    kt::RefPtr<ktUI::Image> image;
};

} // namespace

TEST(ktUIImageDrawing, TilingRepeatsWholeTilesAndClipsTheLastOnes) {
    struct Case {
        int iw, ih;
        ktUI::Rectangle rect;
        int x, y, w, h; // the rectangle as drawn
        bool replace;
    };
    // Fractions round to the nearest whole number, halves up: (0.6, 0.4, 7.4, 4.5) becomes (1, 0,
    // 7, 5). A rectangle with no width paints nothing but still counts as success. The source is
    // opaque, so replacing and compositing must give the same pixels.
    const Case cases[] = {
        // Three columns (10, 10, 5) and two rows (10, 2).
        {10, 10, {1, 2, 25, 12}, 1, 2, 25, 12, true},
        {3, 2, {0.6, 0.4, 7.4, 4.5}, 1, 0, 7, 5, false},
        {16, 1, {2, 1, 40, 3}, 2, 1, 40, 3, true},
        {4, 4, {3, 3, 2, 2}, 3, 3, 2, 2, true}, // smaller than one tile
        {4, 4, {3, 3, 0, 5}, 3, 3, 0, 0, true}, // nothing to fill
        // Many tiles: whole and clipped copies of a larger tile built from
        // the source, with the same pixels.
        {7, 3, {5, 4, 590, 290}, 5, 4, 590, 290, true},
        {7, 3, {5, 4, 590, 290}, 5, 4, 590, 290, false},
        {16, 1, {0, 0, 600, 300}, 0, 0, 600, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.iw << " x " << c.ih << " over " << c.w << " x " << c.h);
        Canvas target(600, 300);
        Source source(c.iw, c.ih);
        EXPECT_TRUE(
            ktUI::tileIlImage(target.image->ilImage(), source.image->ilImage(), c.rect, c.replace));
        for (int y = 0; y < target.h; ++y) {
            for (int x = 0; x < target.w; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // The pattern starts at the rectangle's corner, not at the target's. In the first
                // case x = 12 lies 11 columns in, and 11 % 10 gives source column 1.
                const uint32_t want =
                    inside ? sourcePixel((x - c.x) % c.iw, (y - c.y) % c.ih) : kBackground;
                ASSERT_EQ(target.at(x, y), want) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(ktUIImageDrawing, AnEmptySourceDrawsNothing) {
    Canvas target(4, 4);
    kt::RefPtr<ktUI::Image> empty = ktUI::imageFromPixels(0, 3, nullptr);
    ImageBlender blender(target.image->ilImage());
    // A source with a width of 0 is reported as false, just like a null one, and leaves the target
    // alone.
    EXPECT_FALSE(ktUI::tileImage(&blender, ktUI::Rectangle(0, 0, 4, 4), empty->ilImage()));
    EXPECT_FALSE(ktUI::tileImage(&blender, ktUI::Rectangle(0, 0, 4, 4), nullptr));
    for (uint32_t p : target.pixels)
        ASSERT_EQ(p, kBackground);
}

TEST(ktUIImageDrawing, FillsTheRoundedRectangleWithThePackedColour) {
    kt::RefPtr<ktUI::Color> orange;
    ktUI::makeColor(orange, 255, 128, 0, 255);
    struct Case {
        ktUI::Rectangle rect;
        int x, y, w, h;
    };
    // Position and size are rounded separately. In the first case y 0.6 becomes 1 and height 1.5
    // becomes 2, so rows 1 and 2 are filled; rounding the far edge, 2.1, would have left only row
    // 1.
    const Case cases[] = {
        {{1.4, 0.6, 2.5, 1.5}, 1, 1, 3, 2}, {{0, 0, 6, 5}, 0, 0, 6, 5}, {{5, 4, 1, 1}, 5, 4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Canvas target(6, 5);
        EXPECT_TRUE(ktUI::fillImageRect(target.image.get(), orange.get(), c.rect, true));
        for (int y = 0; y < target.h; ++y)
            for (int x = 0; x < target.w; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // The colour (255, 128, 0, 255) is packed with alpha in the top byte, then red,
                // green and blue, which gives 0xFFFF8000.
                ASSERT_EQ(target.at(x, y), inside ? 0xFFFF8000u : kBackground)
                    << "at " << x << ", " << y;
            }
    }

    // Replacing with a clear colour clears; compositing it changes nothing.
    kt::RefPtr<ktUI::Color> clear;
    ktUI::makeColor(clear, 0, 0, 0, 0);
    Canvas target(3, 3);
    // The last argument chooses between compositing (false) and replacing (true). Compositing has
    // to be tested first, while the background is still there to be preserved.
    EXPECT_TRUE(ktUI::fillImage(target.image.get(), clear.get(), false));
    for (uint32_t p : target.pixels)
        ASSERT_EQ(p, kBackground);
    EXPECT_TRUE(ktUI::fillImage(target.image.get(), clear.get(), true));
    for (uint32_t p : target.pixels)
        ASSERT_EQ(p, 0u);
}

TEST(ktUIImageDrawing, RectanglesPartlyOutsideKeepTheirFarEdges) {
    kt::RefPtr<ktUI::Color> orange;
    ktUI::makeColor(orange, 255, 128, 0, 255);
    struct Case {
        const char* what;
        ktUI::Rectangle rect;
        int x, y, w, h; // the rectangle as rounded, before clipping
    };
    // Clipping must cut off the outside part, not move the rectangle: (-3, 1, 5, 2) covers columns
    // -3 to 1, so only columns 0 and 1 are painted, not five columns from 0. A rectangle that lies
    // wholly outside still returns true.
    const Case cases[] = {
        {"whole columns left of the image", {-3, 1, 5, 2}, -3, 1, 5, 2},
        {"a fraction left of the image", {-0.6, 0, 2, 1}, -1, 0, 2, 1},
        {"a fraction that rounds to the first column", {-0.4, 0, 2, 1}, 0, 0, 2, 1},
        {"below and left at once", {-2.6, -1.4, 4, 3}, -3, -1, 4, 3},
        {"wholly left of the image", {-5, 0, 3, 2}, -5, 0, 3, 2},
        {"past the right and top edges", {4.5, 3.5, 3, 3}, 5, 4, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas target(6, 5);
        EXPECT_TRUE(ktUI::fillImageRect(target.image.get(), orange.get(), c.rect, true));
        for (int y = 0; y < target.h; ++y)
            for (int x = 0; x < target.w; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                ASSERT_EQ(target.at(x, y), inside ? 0xFFFF8000u : kBackground)
                    << "at " << x << ", " << y;
            }
    }
}

TEST(ktUIImageDrawing, DrawsWholeImagesAndRegionsAtAPlace) {
    Canvas target(8, 6);
    Source source(3, 2);
    EXPECT_TRUE(ktUI::drawImageAt(target.image.get(), source.image.get(), 4, 3));
    for (int y = 0; y < target.h; ++y)
        for (int x = 0; x < target.w; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 3 && y < 5;
            ASSERT_EQ(target.at(x, y), inside ? sourcePixel(x - 4, y - 3) : kBackground)
                << "at " << x << ", " << y;
        }

    // The region (1, 1, 2, 1) of the source, truncated from (1.9, 1.2, 2.7,
    // 1.9), lands at (0, 0) + (1, 1).
    Canvas second(5, 4);
    ImageBlender blender(second.image->ilImage());
    ktUI::drawImageRegion(&blender, source.image->ilImage(), 0, 0,
                          ktUI::Rectangle(1.9, 1.2, 2.7, 1.9));
    for (int y = 0; y < second.h; ++y)
        for (int x = 0; x < second.w; ++x) {
            // The region keeps its own offset when drawn, so with the place at (0, 0) target and
            // source coordinates are the same and nothing is subtracted. Truncation matters here:
            // rounding 1.9 and 2.7 would have given columns 2 to 4.
            const bool inside = x >= 1 && x < 3 && y == 1;
            ASSERT_EQ(second.at(x, y), inside ? sourcePixel(x, 1) : kBackground)
                << "at " << x << ", " << y;
        }

    // A toolkit image without pixels draws nothing.
    kt::RefPtr<ktUI::Image> none(new ktUI::Image(nullptr, 1.0f));
    EXPECT_TRUE(ktUI::drawImageAt(target.image.get(), none.get(), 0, 0));
    // This pixel lies outside the earlier drawing at (4, 3), so it still has the background unless
    // the empty image painted something.
    EXPECT_EQ(target.at(0, 0), kBackground);
}

TEST(ktUIImageDrawing, ImagesFromPixelsUseTheBufferOrStartClear) {
    // Without a buffer the image gets memory of its own, which must start as all zeros, that is,
    // fully transparent.
    kt::RefPtr<ktUI::Image> blank = ktUI::imageFromPixels(5, 3, nullptr);
    EXPECT_EQ(blank->width(), 5);
    EXPECT_EQ(blank->height(), 3);
    EXPECT_EQ(blank->scale(), 1.0f);
    EXPECT_EQ(blank->refCount(), 1);
    // The cast relies on imageFromPixels making its pixels as an ilDKMemoryImg; another image
    // class behind it would make this invalid.
    auto* memory = static_cast<ilDKMemoryImg*>(blank->ilImage());
    const auto* words = static_cast<const uint32_t*>(memory->getBuffer());
    // 5 x 3 pixels of four one-byte channels make 15 words, read as one run because the rows have
    // no padding.
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(words[i], 0u);
    EXPECT_EQ(memory->getChannels(), 4);
}
