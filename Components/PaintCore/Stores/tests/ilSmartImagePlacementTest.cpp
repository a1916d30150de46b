/*
 * Checks how a smart image is placed (zoomed, turned, mapped) and drawn into raw buffers and other
 * images. A test writes known pixels through writeRegion or fillRegion, sets the zoom, angle and
 * filters, then draws and compares the result with source pixels, with a second drawing path or
 * with a stored hash. Buffers drawn under a zoom or turn are mostly sized by getTransformedBounds,
 * so the placement has to be set before the bounds are asked for. The threaded default of
 * PolygonShader is shared by all tests, and those that switch it set it to true at their end.
 */
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PolygonShader.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"
#include "Components/PaintCore/Stores/SmartImagePlacement.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"
#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

namespace {

// GoogleTest builds a fresh fixture for each test, so the members here and the base class set-up
// are never shared between two tests.
class ilSmartImagePlacementTest : public storetest::PagedStoreTest {
protected:
    tiledtest::UnitSource units;
};

// Holds one new smart image under two views: ref keeps it alive, and image is the same object with
// its full type, valid only as long as ref holds it. The member order matters: ref is declared
// first because image is initialised from it.
struct Smart {
    explicit Smart(int32_t channels = 4)
        : ref(new ilSmartImage(PixelValue(DataType::UChar, channels))),
          image(static_cast<ilSmartImage*>(ref.get())) {}
    ilSmartImage* operator->() const { return image; }
    ilImageRef ref;
    ilSmartImage* image;
};

// Gives n pixels of four random bytes each. The tests with stored hashes depend on a seed giving
// the same bytes in every run, so a change to the generator or to a seed makes those hashes
// useless.
std::vector<uint32_t> randomWords(size_t n, uint32_t seed) {
    const auto bytes = tiledtest::randomBytes(n * 4, seed);
    std::vector<uint32_t> words(n);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

/// A smart image holding random pixels over (0, 0, w, h).
std::vector<uint32_t> fillRandom(ilSmartImage* image, int32_t w, int32_t h, uint32_t seed) {
    // The product is taken in size_t, so large sizes do not overflow int32_t.
    std::vector<uint32_t> words = randomWords(size_t(w) * h, seed);
    // The data box equals the region, so word y * w + x lands on pixel (x, y). EXPECT is used
    // because ASSERT needs a function that returns void.
    EXPECT_EQ(image->writeRegion(0, 0, 0, w, h, 1, words.data(), 0, 0, 0, w, h, 1, nullptr), 0);
    return words;
}

// Reads one pixel through a 1 x 1 data box placed at (x, y) itself, so p is the whole buffer. The
// start value is neither clear nor a colour filled in here, so a read that writes nothing does not
// pass for a clear pixel.
uint32_t placedPixelAt(ilImage* image, int32_t x, int32_t y) {
    uint32_t p = 0xDEADBEEFu;
    EXPECT_EQ(image->readRegion(x, y, 0, 1, 1, 1, &p, x, y, 0, 1, 1, 1, nullptr), 0);
    return p;
}

// chooseFilter hands the caller a reference of its own. The kind is read before unref, since that
// may destroy the filter.
int32_t chosenKind(ilSmartImage* image) {
    ResampleFilter* f = image->chooseFilter();
    const int32_t kind = f->kind();
    f->unref();
    return kind;
}

} // namespace

TEST_F(ilSmartImagePlacementTest, RotZoomAngles) {
    Smart s;
    struct Case {
        float given, stored;
        bool zoomOnly;
    };
    // Whole turns are taken off, as 720.5 becomes 0.5, yet exactly 360 stays 360 and counts as
    // turned. Negative angles move up by a turn, -90 to 270, and an angle as small as 0.0005 is
    // stored as 0 and makes the placement zoom-only.
    const Case cases[] = {{720.5f, 0.5f, false},
                          {360.0f, 360.0f, false},
                          {0.0005f, 0.0f, true},
                          {-90.0f, 270.0f, false},
                          {0.0f, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The two zooms differ, so an exchange of the axes would show in getZoom.
        s->setRotZoom(2.0f, 3.0f, c.given, 5.0f, 6.0f);
        SmartImagePlacement* p = s->ensurePlacement();
        EXPECT_NEAR(p->angle, c.stored, 1e-3);
        EXPECT_EQ(p->zoomOnly, c.zoomOnly);
        EXPECT_EQ(p->centerX, 5.0f);
        float zx, zy;
        s->getZoom(zx, zy);
        EXPECT_EQ(zx, 2.0f);
        EXPECT_EQ(zy, 3.0f);
    }
    // Zoom-only, yet the cosine and sine are those of the angle given.
    s->setRotZoom(1.0f, 1.0f, 0.0005f, 0.0f, 0.0f);
    // The sine expected is about 8.7e-6. EXPECT_FLOAT_EQ compares within a few units in the last
    // place, so a sine taken from the stored angle of 0 would fail.
    EXPECT_FLOAT_EQ(s->ensurePlacement()->sinAngle, float(std::sin(0.0005 * 3.1415926535 / 180)));
    s->setZoom(1.0f, 1.0f);
    EXPECT_TRUE(s->ensurePlacement()->zoomOnly);
}

TEST_F(ilSmartImagePlacementTest, MapsAndBounds) {
    Smart s;
    // A new image has the identity placement, so the values must come back exactly, without a
    // tolerance.
    float x = 12.5f, y = -3.25f;
    s->mapForward(x, y);
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, -3.25f);
    float bx, by, bw, bh;
    s->getTransformedBounds(3, 4, 10, 20, bx, by, bw, bh);
    EXPECT_EQ(bx, 3.0f);
    EXPECT_EQ(by, 4.0f);
    EXPECT_EQ(bw, 10.0f);
    EXPECT_EQ(bh, 20.0f);

    // A quarter turn about the origin at zoom 2: (0, 0, 10, 20) covers
    // x -40..0 and y 0..20.
    s->setRotZoom(2.0f, 2.0f, 90.0f, 0.0f, 0.0f);
    // The turn takes (x, y) to (-2y, 2x), so the far corner (10, 20) lands on (-40, 20). Width and
    // height change places: 40 is twice the old height and 20 twice the old width.
    s->getTransformedBounds(0, 0, 10, 20, bx, by, bw, bh);
    EXPECT_NEAR(bx, -40.0f, 1e-4);
    EXPECT_NEAR(by, 0.0f, 1e-4);
    EXPECT_NEAR(bw, 40.0f, 1e-4);
    EXPECT_NEAR(bh, 20.0f, 1e-4);
    // Zoom about the pivot, then the way back.
    s->setRotZoom(1.5f, 0.5f, 33.0f, 7.0f, -2.0f);
    // Both maps change their arguments in place, so mapInverse starts from what mapForward left.
    // Unequal zooms, a turn and a pivot off the origin make the order of the steps matter: an
    // inverse that undid them in the wrong order would miss (20, 30).
    x = 20.0f, y = 30.0f;
    s->mapForward(x, y);
    s->mapInverse(x, y);
    EXPECT_NEAR(x, 20.0f, 1e-4);
    EXPECT_NEAR(y, 30.0f, 1e-4);
    int32_t ix, iy, iw, ih;
    s->setRotZoom(1.5f, 1.5f, 0.0f, 0.0f, 0.0f);
    // The integer form truncates the edges, not the size. The edges are 1 * 1.5 = 1.5 and 4 * 1.5
    // = 6, giving 1 and 6 and a width of 5, where truncating 3 * 1.5 would give 4.
    s->getTransformedBounds(1, 1, 3, 3, ix, iy, iw, ih);
    EXPECT_EQ(ix, 1);
    EXPECT_EQ(iy, 1);
    EXPECT_EQ(iw, 5); // trunc(6) - trunc(1.5)
    EXPECT_EQ(ih, 5);
}

TEST_F(ilSmartImagePlacementTest, ChooseFilter) {
    Smart s;
    EXPECT_EQ(chosenKind(s.image), ResampleFilter::BilinearKind);
    // The two settings differ, so the kind chosen tells which of them was used.
    s->setMinFilter(2);
    s->setMagFilter(0);
    EXPECT_EQ(chosenKind(s.image), ResampleFilter::BicubicKind); // zoom 1: min
    // One axis above 1 is enough to select the mag filter, even while the other axis shrinks.
    s->setZoom(0.5f, 2.0f);
    EXPECT_EQ(chosenKind(s.image), ResampleFilter::NearestKind); // a zoom above 1: mag
    // A value outside the kinds used here must still end in the nearest filter, which was also the
    // setting before it.
    s->setMagFilter(7);
    EXPECT_EQ(chosenKind(s.image), ResampleFilter::NearestKind);
    ResampleFilter* f = s->chooseFilter();
    EXPECT_EQ(f->edgeMode(), ResampleFilter::EdgeOutside);
    // A count of 1 means the caller holds the only reference, so the single unref below releases
    // the filter.
    EXPECT_EQ(f->getRefCount(), 1);
    f->unref();
}

TEST_F(ilSmartImagePlacementTest, NullTargets) {
    Smart s;
    fillRandom(s.image, 4, 4, 1);
    const float zero[2] = {0, 0};
    int32_t origin[2] = {-7, -7};
    EXPECT_EQ(s->resampleRectToBuffer(0, 0, 4, 4, nullptr, 4, 4), 17);
    EXPECT_EQ(s->resampleRectToImage(0, 0, 4, 4, nullptr), 17);
    EXPECT_EQ(s->resampleClipped(nullptr, ImageBox(0, 0, 0, 4, 4, 1), zero, zero, origin), 17);
    // The list is empty as well, so a missing target is reported even when there is nothing to
    // draw.
    EXPECT_EQ(s->resampleTriangles(TexTriangleList(), nullptr), 17);
    uint32_t pixel = 5;
    // A rectangle only half a pixel wide counts as success with nothing drawn: the result is 0 and
    // the pixel keeps its 5.
    EXPECT_EQ(s->resampleRectToBuffer(0, 0, 0.5f, 4, &pixel, 1, 1), 0);
    EXPECT_EQ(pixel, 5u);
    Smart mask(1);
    // A source with one channel is refused with a code of its own, although rectangle and buffer
    // are both usable.
    EXPECT_EQ(mask->resampleRectToBuffer(0, 0, 4, 4, &pixel, 1, 1), 20);
}

TEST_F(ilSmartImagePlacementTest, ZoomTwoIntoASmallBuffer) {
    Smart s;
    const std::vector<uint32_t> src = fillRandom(s.image, 20, 20, 2);
    s->setZoom(2.0f, 2.0f);
    // Zoom 2 uses the mag filter, and nearest sampling copies source pixels unblended, so the
    // results can be compared exactly.
    s->setMagFilter(0);
    // Room after the 10 x 10 pixels shows any write past them.
    std::vector<uint32_t> buffer(10 * 10 + 16, 0x5A5A5A5Au);
    // At zoom 2 the whole rectangle would cover 40 x 40 pixels, so the buffer size has to cut the
    // drawing. Buffer pixel (9, 9), word 99, comes from source pixel (4, 4), word 84, and only the
    // top left 5 x 5 source pixels are seen.
    ASSERT_EQ(s->resampleRectToBuffer(0, 0, 20, 20, buffer.data(), 10, 10), 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(buffer[size_t(y) * 10 + x], src[size_t(y / 2) * 20 + x / 2]) << x << "," << y;
    for (size_t i = 100; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0x5A5A5A5Au);
}

TEST_F(ilSmartImagePlacementTest, IdentityIntoAnImage) {
    // At zoom 1 bilinear sampling has to give the source pixels unchanged too, just as nearest
    // does.
    for (int32_t filter : {0, 1}) {
        SCOPED_TRACE(filter);
        Smart s;
        const std::vector<uint32_t> src = fillRandom(s.image, 30, 20, 3);
        // Zoom 1 selects the min filter, so this is the setting that counts.
        s->setMinFilter(filter);
        Smart target;
        ASSERT_EQ(s->resampleRectToImage(0, 0, 30, 20, target.image), 0);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 30; ++x)
                ASSERT_EQ(placedPixelAt(target.image, x, y), src[size_t(y) * 30 + x])
                    << x << "," << y;
        // The widened left and top edge reads outside the source: clear.
        EXPECT_EQ(placedPixelAt(target.image, -1, 5), 0u);
    }
}

TEST_F(ilSmartImagePlacementTest, ClippedDrawing) {
    Smart s;
    const std::vector<uint32_t> src = fillRandom(s.image, 40, 30, 4);
    s->setMinFilter(0);
    const float zero[2] = {0, 0};
    // The odd start values show whether resampleClipped wrote the origin.
    int32_t origin[2] = {-7, -7};
    Smart target;
    // A clip that misses the image: nothing drawn, origin untouched.
    EXPECT_EQ(
        s->resampleClipped(target.image, ImageBox(100, 100, 0, 10, 10, 1), zero, zero, origin), 0);
    EXPECT_EQ(origin[0], -7);
    EXPECT_EQ(origin[1], -7);
    // The clipped part is drawn at (0, 0) of the target, and origin reports where it belongs.
    // Target pixel (0, 0) is therefore source pixel (5, 6), word 6 * 40 + 5 = 245.
    ASSERT_EQ(s->resampleClipped(target.image, ImageBox(5, 6, 0, 10, 8, 1), zero, zero, origin), 0);
    EXPECT_EQ(origin[0], 5);
    EXPECT_EQ(origin[1], 6);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(placedPixelAt(target.image, x, y), src[size_t(y + 6) * 40 + x + 5])
                << x << "," << y;
}

TEST_F(ilSmartImagePlacementTest, FitIntoAThumbnail) {
    Smart s;
    const uint32_t colour = 0xFF336699u;
    ASSERT_EQ(s->fillRegion(0, 0, 0, 1000, 800, 1, &colour, nullptr, nullptr), 0);
    // The target draws straight into this vector, which is declared before it and so outlives it.
    // The fill value marks the pixels that were not drawn.
    std::vector<uint32_t> thumb(100 * 100, 0x12345678u);
    ilImageRef target(new ilDKMemoryImg(thumb.data(), ilSize(100, 100, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    s->fitInto(target.get());
    float zx, zy;
    s->getZoom(zx, zy);
    // fitInto leaves its zoom and its min filter set on the source image. The remaining step from
    // 250 x 200 to 100 x 80 is the factor 0.4, which is not part of this zoom.
    EXPECT_EQ(zx, 0.25f); // halved twice: 250 x 200
    EXPECT_EQ(s->ensurePlacement()->minFilter, 1);
    // Drawn at 0.4: the top 100 x 80 pixels.
    EXPECT_EQ(thumb[size_t(40) * 100 + 50], colour);
    // Close to the far corner of the drawn part, whose last column is 99 and last row 79. It shows
    // that the drawing fills the whole 100 x 80 area.
    EXPECT_EQ(thumb[size_t(78) * 100 + 98], colour);
    for (int32_t y = 80; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(thumb[size_t(y) * 100 + x], 0x12345678u) << x << "," << y;
    // A null target is accepted; the call only has to return.
    s->fitInto(nullptr);
}

TEST_F(ilSmartImagePlacementTest, TurnedBufferDrawing) {
    Smart s;
    const uint32_t colour = 0xFF00FF00u;
    ASSERT_EQ(s->fillRegion(0, 0, 0, 256, 256, 1, &colour, nullptr, nullptr), 0);
    s->setRotZoom(1.0f, 1.0f, 45.0f, 128.0f, 128.0f);
    int32_t bx, by, bw, bh;
    // A square of side 256 turned by 45 degrees about its centre spans its diagonal, about 362
    // pixels each way, so the bounds start at negative coordinates. The buffer's first pixel
    // stands for the corner (bx, by).
    s->getTransformedBounds(0, 0, 256, 256, bx, by, bw, bh);
    // The buffer starts clear, so pixels outside the turned square must still read 0 after the
    // drawing.
    std::vector<uint32_t> buffer(size_t(bw) * bh, 0);
    ASSERT_EQ(s->resampleRectToBuffer(0, 0, 256, 256, buffer.data(), bw, bh), 0);
    // The centre is inside the turned square; the corners of the bounds
    // are not.
    EXPECT_EQ(buffer[size_t(bh / 2) * bw + bw / 2], colour);
    EXPECT_EQ(buffer[0], 0u);
    EXPECT_EQ(buffer[size_t(bh - 1) * bw + bw - 1], 0u);
}

// Drawing into a buffer reads the image's own pages in place: every pixel as
// the same triangles give it from a tiled copy of the read box (the way it
// was drawn before), over pages in memory, pages of one value and parts
// never written, at each zoom and filter, with band threads and without.
TEST_F(ilSmartImagePlacementTest, BufferDrawingReadsThePagesAsATiledCopyWould) {
    Smart s;
    (void)fillRandom(s.image, 300, 450, 9);
    const uint32_t colour = 0xC0604020u;
    // The fill covers columns 256 to 511 of rows 0 to 383 and so replaces the random pixels in
    // columns 256 to 299 there.
    ASSERT_EQ(s->fillRegion(256, 0, 0, 256, 384, 1, &colour, nullptr, nullptr), 0);
    const std::vector<uint32_t> patch = randomWords(40 * 30, 10);
    // The const_cast is needed because writeRegion takes a plain void pointer, which readRegion
    // shares.
    ASSERT_EQ(s->writeRegion(520, 400, 0, 40, 30, 1, const_cast<uint32_t*>(patch.data()), 520, 400,
                             0, 40, 30, 1, nullptr),
              0);
    const float w = 600.0f, h = 450.0f;
    // The tiled copy of the read box, made once: the drawings below never
    // change the image.
    ImageBox dataBox;
    s->getBounds(&dataBox);
    // The rectangle asked for can reach past the image's bounds, so the copy is limited to the
    // part the two have in common.
    const ImageBox readBox =
        ImageBox::intersect(ImageBox(0, 0, 0, int32_t(w), int32_t(h), 1), dataBox);
    ilImageRef tiled(
        new ilKTTiledImage(readBox.nx, readBox.ny, 1, 4, PixelValue(DataType::UChar, 4)));
    ASSERT_EQ(static_cast<ilKTTiledImage*>(tiled.get())->copyFromSmartImage(s.image, readBox), 0);
    for (int32_t filter : {0, 1, 2})
        for (float zoom : {0.5f, 0.7f, 1.3f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " zoom " << zoom);
            s->setRotZoom(zoom, zoom, 0.0f, 0.0f, 0.0f);
            // Both filters are set alike, so the one under test is used whichever way the zoom
            // goes.
            s->setMinFilter(filter);
            s->setMagFilter(filter);
            int32_t bx, by, bw, bh;
            s->getTransformedBounds(0, 0, int32_t(w), int32_t(h), bx, by, bw, bh);
            // A different word at every position, since the multiplier is odd. Both drawings start
            // from this same pattern, so a pixel that only one of them touches, or one put in the
            // wrong place, makes the vectors differ.
            std::vector<uint32_t> before(size_t(bw) * bh);
            for (size_t i = 0; i < before.size(); ++i)
                before[i] = uint32_t(i * 2654435761u);
            // The tiled copy drawn once with band threads, the way it was
            // drawn before; the buffer drawings with and without band
            // threads must both equal it.
            PolygonShader::setThreadedByDefault(true);
            std::vector<uint32_t> copied = before;
            TexTriangleList triangles;
            // The triangles follow the placement in force at this call, so it has to come after
            // setRotZoom.
            s->makeRectTriangles(0, 0, w, h, triangles);
            ResampleFilter* chosen = s->chooseFilter();
            auto* shader = new PolygonShader;
            // The test takes its own reference before using the shader and gives it back with
            // unref below.
            shader->ref();
            ASSERT_TRUE(shader->setImagesToBuffer(
                tiled.get(), readBox, reinterpret_cast<uint8_t*>(copied.data()), bw, bh));
            shader->setTarget(0, 0, false, chosen);
            shader->drawTriangles(triangles);
            // The copy serves as the reference only once finish has returned; the comparisons come
            // after it.
            shader->finish();
            shader->unref();
            chosen->unref();
            for (bool threaded : {false, true}) {
                SCOPED_TRACE(testing::Message() << "threaded " << threaded);
                // The default is set before resampleRectToBuffer, which takes no argument for
                // threading.
                PolygonShader::setThreadedByDefault(threaded);
                std::vector<uint32_t> drawn = before;
                ASSERT_EQ(s->resampleRectToBuffer(0, 0, w, h, drawn.data(), bw, bh), 0);
                ASSERT_EQ(drawn, copied);
            }
        }
    // The setting is static and outlives the test, so it is put to true for the tests that follow.
    PolygonShader::setThreadedByDefault(true);
}

namespace {

// Mixes in the four bytes of each word, lowest first, by xor and then multiply, with the product
// wrapping modulo 2^64. The order of pixels counts, so moved pixels change the result as well as
// altered ones. Any change to the constants or the byte order makes all the stored hashes below
// invalid.
uint64_t placementHash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    return h;
}

} // namespace

// Zoomed drawings keep their exact pixels while the drawing gets faster: the
// hashes below were taken from the plain per-tile, per-span drawing over
// random pages crossed by every span, pages of one value, parts never
// written, odd rectangles and pivots, unequal zooms, with band threads on
// and off (both give the same pixels).
TEST_F(ilSmartImagePlacementTest, ZoomedDrawingsKeepTheirPixels) {
    Smart s;
    (void)fillRandom(s.image, 300, 450, 21);
    const uint32_t colour = 0x80402010u;
    // Covers columns 256 to 639 of rows 0 to 255, over part of the random pixels. With the patch
    // at (530, 300), gaps that were never written remain inside the 700 x 520 rectangles drawn
    // below.
    ASSERT_EQ(s->fillRegion(256, 0, 0, 384, 256, 1, &colour, nullptr, nullptr), 0);
    const std::vector<uint32_t> patch = randomWords(90 * 70, 22);
    ASSERT_EQ(s->writeRegion(530, 300, 0, 90, 70, 1, const_cast<uint32_t*>(patch.data()), 530, 300,
                             0, 90, 70, 1, nullptr),
              0);
    // One drawing: filter, placement, source rectangle and the hash expected for the whole buffer.
    struct Case {
        int32_t filter;
        float zoomX, zoomY, angle, pivotX, pivotY;
        float x, y, w, h;
        uint64_t hash;
    };
    const Case cases[] = {
        {1, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0xfda011a653ca6dc6ull},
        {1, 0.7f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0xda1a7e3d65d86fc8ull},
        {1, 1.3f, 1.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0x49fb32b929896558ull},
        {1, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0x2ec9a80b8cfd7c4cull},
        {1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0x0b6c08f01ad54530ull},
        {1, 0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0xb1b50228e34241f1ull},
        {1, 0.7f, 1.3f, 0.0f, 33.0f, 17.0f, 13.5f, 7.25f, 401.5f, 300.75f, 0x03286a8f26337c45ull},
        {1, 3.7f, 0.45f, 0.0f, 5.0f, 250.0f, 100.0f, 120.0f, 555.0f, 333.0f, 0xcddaba48f23b1520ull},
        {1, 1.3f, 1.3f, 0.0f, 0.0f, 0.0f, 255.0f, 127.0f, 140.0f, 260.0f, 0x570a436033412f91ull},
        {1, 0.7f, 0.7f, 30.0f, 100.0f, 100.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0xe7f13db74b76bc8full},
        {0, 1.3f, 1.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0x857938b5dc96ab2cull},
        {2, 0.7f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 700.0f, 520.0f, 0x4fffd7be59264a70ull},
    };
    for (const Case& c : cases)
        for (bool threaded : {false, true}) {
            SCOPED_TRACE(testing::Message() << "filter " << c.filter << " zoom " << c.zoomX << " x "
                                            << c.zoomY << " angle " << c.angle << " rect " << c.x
                                            << "," << c.y << " threaded " << threaded);
            PolygonShader::setThreadedByDefault(threaded);
            s->setRotZoom(c.zoomX, c.zoomY, c.angle, c.pivotX, c.pivotY);
            s->setMinFilter(c.filter);
            s->setMagFilter(c.filter);
            int32_t bx, by, bw, bh;
            // The bounds are taken from the rectangle cut to whole numbers, while the drawing gets
            // the fractions: 13.5 and 401.5 become 13 and 401 here. The hashes depend on the
            // resulting buffer size.
            s->getTransformedBounds(int32_t(c.x), int32_t(c.y), int32_t(c.w), int32_t(c.h), bx, by,
                                    bw, bh);
            // The start pattern is part of the hash wherever nothing is drawn, so changing it
            // changes the expected values.
            std::vector<uint32_t> drawn(size_t(bw) * bh);
            for (size_t i = 0; i < drawn.size(); ++i)
                drawn[i] = uint32_t(i * 2654435761u);
            ASSERT_EQ(s->resampleRectToBuffer(c.x, c.y, c.w, c.h, drawn.data(), bw, bh), 0);
            // EXPECT lets the loop go on, so one run reports every case that differs.
            EXPECT_EQ(placementHash(drawn), c.hash);
        }
    PolygonShader::setThreadedByDefault(true);
}

// Zoom-only bilinear drawings over a grid of zooms (out past a half, to a
// half, between, one, in) and placements (the whole image, a part starting
// between pixels and pages, a part straddling page corners, a narrow
// strip) keep their exact pixels, with band threads on and off: the hashes
// are those of the drawing made triangle by triangle, span by span.
TEST_F(ilSmartImagePlacementTest, ZoomOnlyBilinearDrawingsKeepTheirPixels) {
    Smart s;
    (void)fillRandom(s.image, 520, 400, 31);
    const uint32_t colour = 0x40C08010u;
    // The fill lies inside the 520 x 400 random area and replaces its columns 384 to 519 in rows
    // 128 to 255, so every pixel of the image area has been written.
    ASSERT_EQ(s->fillRegion(384, 128, 0, 136, 128, 1, &colour, nullptr, nullptr), 0);
    struct Part {
        float x, y, w, h;
    };
    const Part parts[] = {
        {0.0f, 0.0f, 520.0f, 400.0f},
        {3.5f, 1.25f, 411.0f, 333.5f},
        {127.0f, 129.0f, 260.0f, 140.0f},
        {250.0f, 20.0f, 9.0f, 300.0f},
    };
    // Nine zooms and four parts need 36 hashes. A new entry in either list needs its hashes put in
    // at the matching places, not just at the end.
    const float zooms[] = {0.31f, 0.5f, 0.55f, 0.7f, 0.77f, 1.0f, 1.3f, 1.45f, 2.0f};
    // One hash per zoom and part, in that order.
    const uint64_t hashes[] = {
        0x3f8a4d4b07405e6aull, 0xab059a4b1c53d82dull, 0x68580efd06119d2dull, 0xa8504226c1fa27e2ull,
        0x524581a55ecaefc6ull, 0xc03bf718ac9600b1ull, 0x9263c38fe5e15712ull, 0x750023d070bf24e7ull,
        0x70c4018e3abb8fd7ull, 0xb82b4c5991f87b65ull, 0x6188056cc58e1689ull, 0xa5cb8fcd12138673ull,
        0x21d3d18bdb90dbd3ull, 0xe9c8457411a4a682ull, 0x8956d19bb1fc696ull,  0x86ac68610880f975ull,
        0x5b355c10fc837f65ull, 0xcf4e62bb605b8f6aull, 0x29a4641c4acf38e6ull, 0xe71088380ce27d00ull,
        0x7bf814664df826dbull, 0xb7b59914780e9d8eull, 0xcec438171c2a6f0ull,  0xf23f09a34b659727ull,
        0x62a6e30d2ab464f1ull, 0x3801074de71cf63aull, 0x323b6afc7350759eull, 0xa61e0f9469f30707ull,
        0x12f8f230489e44fcull, 0x8755e9381553784cull, 0x7727a058690c30ddull, 0x2d28d4694b2b82dbull,
        0xdee9a2e0fbbbdb47ull, 0xc5aee6681b7e21c9ull, 0x29a51d6ad988bf90ull, 0x32382324c47cfa6cull,
    };
    // Runs through the hashes as zoom index * 4 + part index: zoom 0.7 with the third part is 3 *
    // 4 + 2 = 14.
    size_t at = 0;
    for (float zoom : zooms)
        for (const Part& r : parts) {
            // Stops the test before it reads past the table when a zoom or part was added without
            // its hashes.
            ASSERT_LT(at, std::size(hashes));
            // Taken once outside the threading loop, so both runs are held to the same hash.
            const uint64_t expected = hashes[at++];
            for (bool threaded : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << zoom << " rect " << r.x << "," << r.y << " " << r.w
                             << " x " << r.h << " threaded " << threaded);
                PolygonShader::setThreadedByDefault(threaded);
                s->setRotZoom(zoom, zoom, 0.0f, 0.0f, 0.0f);
                s->setMinFilter(1);
                s->setMagFilter(1);
                int32_t bx, by, bw, bh;
                // The whole-number rectangle sizes the buffer, as 3.5, 1.25 and 333.5 become 3, 1
                // and 333, but the drawing below keeps the fractions.
                s->getTransformedBounds(int32_t(r.x), int32_t(r.y), int32_t(r.w), int32_t(r.h), bx,
                                        by, bw, bh);
                std::vector<uint32_t> drawn(size_t(bw) * bh);
                for (size_t i = 0; i < drawn.size(); ++i)
                    drawn[i] = uint32_t(i * 2654435761u);
                ASSERT_EQ(s->resampleRectToBuffer(r.x, r.y, r.w, r.h, drawn.data(), bw, bh), 0);
                EXPECT_EQ(placementHash(drawn), expected);
            }
        }
    PolygonShader::setThreadedByDefault(true);
}
