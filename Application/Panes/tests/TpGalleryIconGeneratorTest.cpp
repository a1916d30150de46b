#include "Application/Panes/TpGalleryIconGenerator.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kThumb = 0xFF804020;

struct Thumbnail {
    Thumbnail(int w, int h) : pixels(size_t(w) * size_t(h), kThumb) {
        image = ktUI::imageFromPixels(w, h, pixels.data());
    }
    std::vector<uint32_t> pixels;
    kt::RefPtr<ktUI::Image> image;
};

/// The framed image's pixel (row 0 the bottom row) as 0xAARRGGBB.
uint32_t pixelOf(ilImage* image, int x, int y) {
    auto* memory = static_cast<ilDKMemoryImg*>(image);
    const auto* pixels = static_cast<const uint32_t*>(memory->getBuffer());
    return pixels[size_t(y) * size_t(image->getWidth()) + size_t(x)];
}

} // namespace

// Frames grow the thumbnail by the border on each side; the thumbnail sits
// inside, the frame's pieces around it.
TEST(TpGalleryIconGenerator, FramesGrowByTheBorderOnEachSide) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    TpGalleryIconGenerator generator;
    struct Case {
        int w, h, fw, fh;
    } cases[] = {{128, 128, 152, 152}, {100, 80, 124, 104}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 1000 + c.h);
        Thumbnail thumb(c.w, c.h);
        for (int look = 0; look < 3; ++look) {
            ilImageRef framed = look == 0   ? generator.frameNormal(thumb.image->ilImage())
                                : look == 1 ? generator.frameHighlight(thumb.image->ilImage())
                                            : generator.frameSelected(thumb.image->ilImage());
            ASSERT_TRUE(framed.get() != nullptr);
            EXPECT_EQ(framed->getWidth(), c.fw);
            EXPECT_EQ(framed->getHeight(), c.fh);
            EXPECT_EQ(pixelOf(framed.get(), 12, 12), kThumb);
            EXPECT_EQ(pixelOf(framed.get(), c.fw - 13, c.fh - 13), kThumb);
            // The selected look's pieces are opaque all over, its sides
            // stretched along the whole thumbnail.
            if (look == 2) {
                for (int x : {0, 5, c.fw / 2, c.fw - 1})
                    for (int y : {0, c.fh / 2, c.fh - 1})
                        EXPECT_EQ(pixelOf(framed.get(), x, y) >> 24, 0xFFu) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(generator.loadCount(), 1);
    platSetProgramFileName(nullptr);
}

// The border and the nominal side follow the scale; a scale change reads
// the pieces again once. Pieces drawn for the scale 1 are copied only as
// far as they reach: the rest of a wider border stays transparent.
TEST(TpGalleryIconGenerator, TheScaleSetsBorderAndSideAndReadsPiecesOnce) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    TpGalleryIconGenerator generator;
    struct Case {
        float scale;
        int border, side;
    } cases[] = {{1.0f, 12, 128}, {2.0f, 24, 256}, {1.5f, 18, 192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        generator.setScale(c.scale);
        EXPECT_EQ(generator.borderWidth(), c.border);
        EXPECT_EQ(generator.sideLength(), c.side);
    }
    generator.setScale(2.0f);
    const int loads = generator.loadCount();
    generator.setScale(2.0f);
    EXPECT_EQ(generator.loadCount(), loads);

    Thumbnail thumb(64, 64);
    ilImageRef framed = generator.frameSelected(thumb.image->ilImage());
    ASSERT_TRUE(framed.get() != nullptr);
    EXPECT_EQ(framed->getWidth(), 64 + 48);
    EXPECT_EQ(pixelOf(framed.get(), 24, 24), kThumb);
    EXPECT_EQ(pixelOf(framed.get(), 5, 5) >> 24, 0xFFu) << "inside the 12 x 12 corner piece";
    EXPECT_EQ(pixelOf(framed.get(), 20, 20), 0u) << "beyond the corner piece";
    platSetProgramFileName(nullptr);
}
