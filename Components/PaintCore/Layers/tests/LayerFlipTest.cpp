/*
 * Checks that flipping and quarter-turning a layer moves its pixels to the right places. The
 * larger tests fill a layer with noise, read its box as a flat list, run the operation and compare
 * the outcome with that list rearranged by a small coordinate mapping. Beside the pixels, the
 * tests look at the content box, the printed text, the thumbnail flag and images that share pages
 * with the layer. The switch that forces the slow path is global to the process, so the fixture
 * resets it after each test.
 */
#include <functional>
#include <string>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerTileMover.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"
#include "TransformTestSupport.h"

using namespace layertest;

namespace {

// Content of layers made with this value is mirrored about its 128-pixel tiles, so content smaller
// than a tile can leave its box. The tests that pass 0xA1 instead expect the box to stay where it
// was.
constexpr uint32_t kNoOffsetFlags = 0x20;

class LayerFlipTest : public LayersTest {
protected:
    void TearDown() override {
        // The switch is static and outlives the layer under test. Without this reset, a test that
        // ended while it was on would send later tests down the slow path, and their checks for
        // empty output would fail.
        LayerTileMover::setSlowPathForced(false);
        LayersTest::TearDown();
    }
};

// Where pixel (u, v) of a W x H box lands, relative to the box corner.
using Mapping = std::function<void(int32_t u, int32_t v, int32_t& x, int32_t& y)>;

// The box's pixels rearranged as the mapping moves them, in a box of the
// given size.
std::vector<uint32_t> mapped(const std::vector<uint32_t>& pixels, int32_t w, int32_t h,
                             int32_t outW, int32_t outH, const Mapping& f) {
    // Starts at zero, so a target pixel that the mapping misses stays 0 and shows up in the
    // comparison. The mapping must stay inside outW x outH, because the index below is not
    // checked.
    std::vector<uint32_t> out(size_t(outW) * size_t(outH), 0u);
    for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u) {
            int32_t x = 0, y = 0;
            f(u, v, x, y);
            // Both lists are row by row. For a clockwise turn of a 256 x 128 box, outW is 128 and
            // pixel (255, 0) maps to (127, 255), so pixels[255] goes to out[255 * 128 + 127] =
            // out[32767], the last element.
            out[size_t(y) * size_t(outW) + size_t(x)] = pixels[size_t(v) * size_t(w) + size_t(u)];
        }
    return out;
}

// The same box and seed must give the same noise on two layers: the slow path test compares two
// separately made layers and relies on it.
ResourceRef<Layer> noiseLayer(const ImageBox& box, uint32_t flags, uint32_t seed = 7) {
    ResourceRef<Layer> layer(makeLayer(false, false, flags));
    writeNoise(layer->colorImage.get(), box, seed);
    return layer;
}

} // namespace

TEST_F(LayerFlipTest, MirrorsWholeTileContentInPlaceKeepingItsBox) {
    // Two by two whole tiles, x from 128 to 383 and y from -128 to 127, so tiles have to change
    // places as well as being mirrored inside, and one row of them has negative coordinates. As
    // the box ends on tile edges, mirroring leaves it where it is.
    const ImageBox box(128, -128, 0, 256, 256, 1);
    const int32_t w = box.nx, h = box.ny;
    struct Case {
        const char* name;
        bool horizontal, vertical;
        Mapping f;
    };
    const Case cases[] = {
        {"horizontal", true, false,
         [w](int32_t u, int32_t v, int32_t& x, int32_t& y) { x = w - 1 - u, y = v; }},
        {"vertical", false, true,
         [h](int32_t u, int32_t v, int32_t& x, int32_t& y) { x = u, y = h - 1 - v; }},
        {"both", true, true,
         [w, h](int32_t u, int32_t v, int32_t& x, int32_t& y) { x = w - 1 - u, y = h - 1 - v; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRef<Layer> layer = noiseLayer(box, kNoOffsetFlags);
        ilImage* color = layer->colorImage.get();
        // Has to be read before the flip, since the flip rewrites this same image.
        const std::vector<uint32_t> before = readBox(color, box);
        // Cleared after the noise was written, so the check at the end can only pass if flip
        // itself sets the flag.
        layer->thumbnailDirty = false;
        CapturedOutput out;
        layer->flip(c.horizontal, c.vertical);
        EXPECT_EQ(readBox(layer->colorImage.get(), box), mapped(before, w, h, w, h, c.f));
        EXPECT_EQ(dataBox(layer->colorImage.get()), box);
        // The layer must keep its image object, so pointers to it taken before the flip still show
        // the layer's pixels.
        EXPECT_EQ(layer->colorImage.get(), color);
        EXPECT_EQ(out.text, "");
        EXPECT_TRUE(layer->thumbnailDirty);
    }
}

TEST_F(LayerFlipTest, OnePixelOfAnUnplacedLayerEndsAtTheFarSideOfItsTile) {
    ResourceRef<Layer> layer(makeLayer(false, false, kNoOffsetFlags));
    ilImage* color = layer->colorImage.get();
    // The mirror axis is the middle of the tile, not of the content: x = 0 goes to 128 - 1 - 0 =
    // 127.
    fillBox(color, ImageBox(0, 0, 0, 1, 1, 1), kRed);
    CapturedOutput out;
    layer->flip(true, false);
    EXPECT_EQ(pixelAt(color, 127, 0), kRed);
    EXPECT_EQ(pixelAt(color, 0, 0), 0u);
    EXPECT_EQ(dataBox(color), ImageBox(127, 0, 0, 1, 1, 1));
    // The content left its box: reported, the result stands.
    EXPECT_EQ(out.text, "\nError!\nLayerFlip -- Original bounds are 0, 0, 1, 1\n"
                        "LayerFlip -- New bounds are 127, 0, 1, 1\n");
}

TEST_F(LayerFlipTest, PlacedLayerKeepsItsContentBoxAndOffset) {
    // Lies inside a single tile and touches none of its edges. Mirroring happens within the box:
    // column 5 goes to 5 + (20 - 1 - 0) = 24, and column 24 comes back to 5.
    const ImageBox box(5, 9, 0, 20, 10, 1);
    ResourceRef<Layer> layer = noiseLayer(box, 0xA1);
    ilImage* color = layer->colorImage.get();
    const std::vector<uint32_t> before = readBox(color, box);
    CapturedOutput out;
    layer->flip(true, false);
    EXPECT_EQ(dataBox(color), box);
    EXPECT_EQ(readBox(color, box), mapped(before, box.nx, box.ny, box.nx, box.ny,
                                          [&](int32_t u, int32_t v, int32_t& x, int32_t& y) {
                                              x = box.nx - 1 - u, y = v;
                                          }));
    EXPECT_EQ(layer->offsetX, 0.0f);
    EXPECT_EQ(layer->offsetY, 0.0f);
    EXPECT_EQ(out.text, "");
}

TEST_F(LayerFlipTest, OffsetAndStencilAreBakedFirst) {
    ResourceRef<Layer> layer(makeLayer(false, false, 0xA1));
    ilImage* color = layer->colorImage.get();
    fillBox(color, ImageBox(0, 0, 0, 128, 128, 1), kRed);
    // The stencil hides the left half.
    fillBox(layer->stencilImage.get(), ImageBox(0, 0, 0, 64, 128, 1), 0);
    // The visible columns 64 to 127 now show at 192 to 255. The flip has to bake this offset and
    // the stencil first, and then mirror what is left within its own box.
    layer->setOffset(128, 0);
    layer->flip(true, false);
    // What showed (the right half, moved by the offset) is what is left.
    EXPECT_EQ(layer->offsetX, 0.0f);
    EXPECT_EQ(dataBox(color), ImageBox(192, 0, 0, 64, 128, 1));
    EXPECT_EQ(pixelAt(color, 200, 5), kRed);
    // This pixel was 0 before the flip. Once the stencil is baked into the colour it must be open
    // again, or it would hide pixels a second time.
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), 10, 5), 255u);
}

TEST_F(LayerFlipTest, ConstantTilesMoveAsTheyAre) {
    // Left tile one colour, right tile noise: mirrored, the constant tile
    // lands on the right and stays a tile of one value.
    ResourceRef<Layer> layer = noiseLayer(ImageBox(128, 0, 0, 128, 128, 1), kNoOffsetFlags);
    ilImage* color = layer->colorImage.get();
    fillBox(color, ImageBox(0, 0, 0, 128, 128, 1), kRed);
    ilSmartImage* smart = asSmartImage(color);
    // A precondition of the test: if the filled tile were not held as one value to begin with, the
    // check after the flip would say nothing about how it was moved.
    ASSERT_TRUE(smart->isRegionConstant(ImageBox(0, 0, 0, 128, 128, 1)));
    layer->flip(true, false);
    EXPECT_TRUE(smart->isRegionConstant(ImageBox(128, 0, 0, 128, 128, 1)));
    // The two tiles span x from 0 to 255, so column 200 is filled from column 255 - 200 = 55,
    // inside the red tile.
    EXPECT_EQ(pixelAt(color, 200, 50), kRed);
    EXPECT_FALSE(smart->isRegionConstant(ImageBox(0, 0, 0, 128, 128, 1)));
}

TEST_F(LayerFlipTest, ImagesSharingThePagesKeepTheirPixels) {
    // An undo snapshot shares the layer's pages; turning the pages in place
    // must not reach it.
    const ImageBox box(0, 0, 0, 256, 128, 1);
    ResourceRef<Layer> layer = noiseLayer(box, kNoOffsetFlags);
    ilImageRef snapshot(new ilSmartImage(layer->colorImage.get()));
    const std::vector<uint32_t> before = readBox(snapshot.get(), box);
    // Both kinds of operation run against the one snapshot, since flips and turns must each leave
    // its pages alone.
    layer->flip(false, true);
    layer->rotateQuarter(false);
    EXPECT_EQ(readBox(snapshot.get(), box), before);
}

TEST_F(LayerFlipTest, ForcedSlowPathGivesTheSamePixelsAndSaysSo) {
    // Three tiles by two: a horizontal flip maps the middle column of tiles onto itself, and a
    // quarter turn changes the shape of the box from 384 x 256 to 256 x 384.
    const ImageBox box(-128, 0, 0, 384, 256, 1);
    struct Case {
        const char* name;
        std::function<void(Layer&)> op;
        const char* notice;
    };
    const Case cases[] = {
        {"flip", [](Layer& l) { l.flip(true, false); },
         "PaintCore: Flip Layer fell into the slow path!\n"},
        {"flip both", [](Layer& l) { l.flip(true, true); },
         "PaintCore: Flip Layer fell into the slow path!\n"},
        {"turn", [](Layer& l) { l.rotateQuarter(false); },
         "PaintCore: Rotate Layer fell into the slow path!\n"},
        {"counter turn", [](Layer& l) { l.rotateQuarter(true); },
         "PaintCore: Rotate Layer fell into the slow path!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRef<Layer> fast = noiseLayer(box, kNoOffsetFlags);
        ResourceRef<Layer> slow = noiseLayer(box, kNoOffsetFlags);
        std::string fastText;
        {
            // The block ends this capture before the slow run opens its own, so the text of the
            // two runs cannot mix.
            CapturedOutput out;
            c.op(*fast.get());
            fastText = out.text;
        }
        // Switched on around this one call, so that the next case's fast run starts on the normal
        // path.
        LayerTileMover::setSlowPathForced(true);
        CapturedOutput out;
        c.op(*slow.get());
        LayerTileMover::setSlowPathForced(false);
        EXPECT_EQ(fastText, "");
        // The whole text is compared, so the notice must appear exactly once, even when both axes
        // are flipped in one call.
        EXPECT_EQ(out.text, c.notice);
        // The fast result serves as the reference, which keeps the check valid for turns, where
        // the box differs from the one that was filled.
        const ImageBox after = dataBox(fast->colorImage.get());
        EXPECT_EQ(dataBox(slow->colorImage.get()), after);
        EXPECT_EQ(readBox(slow->colorImage.get(), after), readBox(fast->colorImage.get(), after));
    }
}

TEST_F(LayerFlipTest, QuarterTurnsMovePixelsAsDocumented) {
    // Two tiles side by side become two tiles one above the other at the
    // same corner.
    const ImageBox box(-128, 128, 0, 256, 128, 1);
    const int32_t w = box.nx, h = box.ny;
    for (bool counter : {false, true}) {
        SCOPED_TRACE(counter ? "counter" : "clockwise");
        ResourceRef<Layer> layer = noiseLayer(box, kNoOffsetFlags, 11);
        const std::vector<uint32_t> before = readBox(layer->colorImage.get(), box);
        layer->rotateQuarter(counter);
        const ImageBox turned(box.x, box.y, 0, h, w, 1);
        EXPECT_EQ(dataBox(layer->colorImage.get()), turned);
        // With w = 256 and h = 128, the top left pixel (0, 0) goes clockwise to (127, 0) and
        // counterclockwise to (0, 255). Width and height change places, which is why mapped gets
        // h, w as its output size.
        const Mapping f = counter ? Mapping([w](int32_t u, int32_t v, int32_t& x, int32_t& y) {
            x = v, y = w - 1 - u;
        })
                                  : Mapping([h](int32_t u, int32_t v, int32_t& x, int32_t& y) {
                                        x = h - 1 - v, y = u;
                                    });
        EXPECT_EQ(readBox(layer->colorImage.get(), turned), mapped(before, w, h, h, w, f));
        if (counter) { // the right tile is the top one now
            EXPECT_EQ(pixelAt(layer->colorImage.get(), box.x, box.y), before[size_t(w - 1)]);
        }
    }
}

TEST_F(LayerFlipTest, FourQuarterTurnsGiveTheContentBack) {
    const ImageBox box(0, -256, 0, 384, 256, 1);
    for (bool counter : {false, true}) {
        SCOPED_TRACE(counter ? "counter" : "clockwise");
        ResourceRef<Layer> layer = noiseLayer(box, kNoOffsetFlags, 3);
        const std::vector<uint32_t> before = readBox(layer->colorImage.get(), box);
        // After one or three turns the box is 256 x 384, after two or four it is 384 x 256 again.
        // Because a turn keeps the box corner, four of them must end at the starting place and not
        // merely in the starting shape.
        for (int i = 0; i < 4; ++i)
            layer->rotateQuarter(counter);
        EXPECT_EQ(dataBox(layer->colorImage.get()), box);
        EXPECT_EQ(readBox(layer->colorImage.get(), box), before);
    }
}

TEST_F(LayerFlipTest, OneChannelLayersTurnToo) {
    const ImageBox box(0, 0, 0, 128, 256, 1);
    ResourceRef<Layer> mask(makeLayer(true, false, kNoOffsetFlags));
    writeNoise(mask->colorImage.get(), box, 5);
    const std::vector<uint32_t> before = readBox(mask->colorImage.get(), box);
    mask->rotateQuarter(false);
    const ImageBox turned(0, 0, 0, 256, 128, 1);
    // The source is 256 high, so x = 255 - v: the bottom left pixel (0, 255) becomes the top left
    // one.
    EXPECT_EQ(readBox(mask->colorImage.get(), turned),
              mapped(before, 128, 256, 256, 128,
                     [](int32_t u, int32_t v, int32_t& x, int32_t& y) { x = 255 - v, y = u; }));
}

TEST_F(LayerFlipTest, EmptyLayerMovesNothing) {
    ResourceRef<Layer> layer(makeLayer(false, false, kNoOffsetFlags));
    layer->thumbnailDirty = false;
    CapturedOutput out;
    // Even a flip along neither axis of a layer without content marks the thumbnail dirty.
    layer->flip(false, false);
    EXPECT_TRUE(layer->thumbnailDirty);
    layer->flip(true, false);
    layer->rotateQuarter(true);
    EXPECT_TRUE(dataBox(layer->colorImage.get()).isEmpty());
    // An empty box stays empty, so there is no change of bounds to report either.
    EXPECT_EQ(out.text, "");
}
