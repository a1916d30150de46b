/*
 * Checks painting through a mask that protects the target. An operation first paints normally
 * through the inner operations, then a restore mixes the earlier pixels back in by mask weight: 0
 * keeps the paint, 255 brings back the old pixel. Outside a batch the restore runs before the call
 * returns; inside one it stays pending until the batch ends, while reads through the masking
 * object already show the mixed result. The fixture supplies a patterned target, a banded mask and
 * an independent computation of the expected pixels.
 */
#include "Components/PaintCore/PaintOps/MaskingPaintOps.h"

#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace PaintOpsTest;

namespace {

// Opaque, so writing it with the blend pair (1, 7) gives the same pixel as replacing, and one
// expected value serves both.
constexpr uint32_t kPaint = 0xff2040a0u;
// Target box holding data before every operation, and the mask offset.
const ImageBox kTargetData(0, 0, 0, 256, 128, 1);
// A target pixel takes its weight from the mask pixel at its own position plus this offset: target
// (0, 0) reads mask (5, -3).
constexpr int kOffsetX = 5, kOffsetY = -3;

ilSmartImage* newSmartImage(int channels, uint32_t fill) {
    uint8_t samples[4];
    // On a little-endian machine the low byte of the fill comes first, which is the one a
    // single-channel image uses.
    std::memcpy(samples, &fill, 4);
    return new ilSmartImage(PixelValue(DataType::UChar, channels, samples));
}

uint32_t before(int x, int y) {
    // Column and row are both in the word, so no two target pixels are equal and a restore from
    // the wrong place shows up. Pixel (100, 20) is 0xff401464; the 0x40 in the third byte also
    // keeps the pattern apart from kPaint, which has 0x20 there.
    return 0xff400000u | uint32_t(x & 0xff) | uint32_t(y & 0xff) << 8;
}

// The restore's mix: weight w moves the result t toward the earlier pixel r.
uint32_t mixed(uint32_t t, uint32_t r, int w) {
    // The two ends are exact and cannot come from the formula alone: at w = 255, r = 64 and t = 32
    // it would give 16352 >> 8 = 63 instead of 64.
    if (w == 0)
        return t;
    if (w == 255)
        return r;
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        const uint32_t tj = (t >> (8 * j)) & 0xffu, rj = (r >> (8 * j)) & 0xffu;
        // The weights add up to 256, so equal bytes stay as they are, such as an alpha of 255 on
        // both sides. With w = 128, r = 0x40 and t = 0x20 the result is 12288 >> 8 = 0x30.
        out |= ((rj * uint32_t(w) + tj * uint32_t(256 - w)) >> 8) << (8 * j);
    }
    return out;
}

// Mask value over target x: columns [0, 40) 0, [40, 80) 128, [80, 120) 255,
// for rows [0, 64); the fill value elsewhere.
int bandValue(int x) {
    // Gives 255 for x of 120 and beyond too, so callers must test that x lies in the bands before
    // asking.
    return x < 40 ? 0 : x < 80 ? 128 : 255;
}

// A two-by-one-page smart target holding a pattern, a front on it and a
// masking object in front of the front, with the stand-in brush library
// (the image renderer paints kPaint) and paint manager.
struct MaskFixture {
    FakeBrushLibrary brushes;
    FakePaintManager manager;
    FakeStamp stamp;
    ilImageRef target{newSmartImage(4, 0)};
    ilImageRef mask;
    std::unique_ptr<PaintOps> front;
    // Declared last and so destroyed first: its destructor may still have to restore pixels and
    // release the stamp, which needs the front, mask, target and stamp alive.
    std::unique_ptr<MaskingPaintOps> masking;

    // The fill is the mask's value wherever it holds no data. With withMask false the masking
    // object is given a null mask.
    explicit MaskFixture(int maskFill, bool withMask = true) {
        std::vector<uint32_t> words;
        for (int y = 0; y < kTargetData.ny; ++y)
            for (int x = 0; x < kTargetData.nx; ++x)
                words.push_back(before(x, y));
        writeWords(target.get(), kTargetData, words);
        if (withMask) {
            mask = newSmartImage(1, uint32_t(maskFill));
            // Placed at the offset in mask coordinates, so that the bands begin at column 0, row 0
            // of the target.
            const ImageBox bands(kOffsetX, kOffsetY, 0, 120, 64, 1);
            std::vector<uint32_t> values;
            for (int y = 0; y < bands.ny; ++y)
                for (int x = 0; x < bands.nx; ++x)
                    values.push_back(uint32_t(bandValue(x)));
            writeWords(mask.get(), bands, values);
        }
        front = std::make_unique<PaintOps>(target.get(), 1);
        masking = std::make_unique<MaskingPaintOps>(front.get(), mask.get(), kOffsetX, kOffsetY);
        stamp.radius = 3;
        // Goes through the masking object rather than the front, so that both it and the
        // implementation hold a reference.
        masking->setStampRef(FakeBrushLibrary::stamp(stamp));
        renderer().paintPixel = &kPaint;
    }
    // An unchecked cast: it relies on the front having been built with an implementation of this
    // class.
    SoftPaintOps& soft() { return *static_cast<SoftPaintOps*>(front->implementation); }
    RecordingRenderer& renderer() { return *FakeBrushLibrary::active(soft()); }

    // What the target should hold at (x, y) after kPaint was written over
    // the painted boxes, masked by the bands (or not at all).
    uint32_t expected(int x, int y, const std::vector<ImageBox>& painted,
                      bool masked = true) const {
        // Boxes are half-open: a box at 27 of width 5 covers columns 27 to 31.
        const bool inside = std::any_of(painted.begin(), painted.end(), [&](const ImageBox& p) {
            return x >= p.x && x < p.x + p.nx && y >= p.y && y < p.y + p.ny;
        });
        if (!inside)
            return before(x, y);
        if (!masked)
            return kPaint;
        // The bands end at column 120 and row 64; beyond them the weight is the mask's fill.
        const int w = (x < 120 && y < 64) ? bandValue(x) : maskFillOutside;
        return mixed(kPaint, before(x, y), w);
    }
    void expectTarget(const std::vector<ImageBox>& painted, bool masked = true) {
        const std::vector<uint32_t> got = readWords(target.get(), kTargetData);
        // Counts each mismatch but prints just the first five, so a wholly wrong target does not
        // flood the log. The scan covers the full target, so stray writes outside the painted
        // boxes fail too.
        int wrong = 0;
        for (int y = 0; y < kTargetData.ny; ++y)
            for (int x = 0; x < kTargetData.nx; ++x)
                if (got[std::size_t(y * kTargetData.nx + x)] != expected(x, y, painted, masked) &&
                    wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << got[std::size_t(y * kTargetData.nx + x)] << ", expected "
                                  << expected(x, y, painted, masked);
        EXPECT_EQ(wrong, 0);
    }
    // Has to equal the fill the mask was built with, or the expected pixels outside the bands are
    // wrong; fixtureWithFill sets both together.
    int maskFillOutside = 0;
};

std::unique_ptr<MaskFixture> fixtureWithFill(int fill) {
    auto f = std::make_unique<MaskFixture>(fill);
    f->maskFillOutside = fill;
    return f;
}

} // namespace

TEST(MaskingPaintOps, MaskMixesEachResultWithThePixelFromBeforeTheOperation) {
    // Made of 100 * 20 = 2000 words of kPaint, so the copies below should paint the same pixels as
    // a constant write.
    ilImageRef source(newMemoryImage(100, 20, 4));
    std::fill(wordsOf(static_cast<ilDKMemoryImg*>(source.get())),
              wordsOf(static_cast<ilDKMemoryImg*>(source.get())) + 2000, kPaint);
    const uint32_t paint = kPaint;
    struct Case {
        const char* name;
        std::function<int(MaskingPaintOps&)> operation;
        std::vector<ImageBox> painted;
    };
    // The rectangles from column 10 to 109 cross all three bands, so each case meets weights 0,
    // 128 and 255.
    const Case cases[] = {
        {"writePixels",
         [&](MaskingPaintOps& m) { return m.writePixels(10, 10, 100, 20, &paint, nullptr); },
         {ImageBox(10, 10, 0, 100, 20, 1)}},
        {"writeRect",
         [&](MaskingPaintOps& m) {
             return m.writeRect(10, 10, 100, 20, wordsOf(static_cast<ilDKMemoryImg*>(source.get())),
                                nullptr);
         },
         {ImageBox(10, 10, 0, 100, 20, 1)}},
        {"rect_copy across the page border",
         [&](MaskingPaintOps& m) {
             // Spans columns 60 to 159 and rows 50 to 69. It crosses the page border at column 128
             // and also leaves the bands at column 120 and row 64, which is where the two fills
             // give different results.
             return m.rect_copy(60, 50, 100, 20, source.get(), 0, 0, nullptr, 1, 1);
         },
         {ImageBox(60, 50, 0, 100, 20, 1)}},
        {"blended rect_copy",
         [&](MaskingPaintOps& m) {
             m.setBlendFunc(1, 7);
             return m.rect_copy(10, 10, 100, 20, source.get(), 0, 0, nullptr, 1, 1);
         },
         {ImageBox(10, 10, 0, 100, 20, 1)}},
        {"stampPolyline",
         [&](MaskingPaintOps& m) {
             const float points[3][2] = {{30, 20}, {60, 20}, {100, 20}};
             return m.stampPolyline(points, 3, 0);
         },
         {ImageBox(27, 17, 0, 5, 5, 1), ImageBox(57, 17, 0, 5, 5, 1),
          ImageBox(97, 17, 0, 5, 5, 1)}},
    };
    for (int fill : {0, 255}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fill ? ", fill 255" : ", fill 0"));
            // A new fixture for each case: pixels and the blend pair set by one case must not
            // reach the next.
            auto f = fixtureWithFill(fill);
            EXPECT_EQ(c.operation(*f->masking), 0);
            EXPECT_FALSE(f->masking->isRestorePending());
            f->expectTarget(c.painted);
        }
    }
}

// With fill 255 the old pixels would come back in full outside the data, so painting there cannot
// have any effect. The operation reports success with 0 without running.
TEST(MaskingPaintOps, OperationWhereAFill255MaskHasNoDataIsSkipped) {
    auto f = fixtureWithFill(255);
    const uint32_t paint = kPaint;
    // The mask's data covers target columns 0 to 119 of rows 0 to 63.
    EXPECT_EQ(f->masking->writePixels(150, 80, 50, 20, &paint, nullptr), 0);
    // A source-less copy would fail in the inner operations: it never gets
    // there.
    EXPECT_EQ(f->masking->rect_copy(150, 80, 50, 20, nullptr, 0, 0, nullptr, 1, 1), 0);
    const float points[1][2] = {{200, 100}};
    EXPECT_EQ(f->masking->stampPolyline(points, 1, 0), 0);
    EXPECT_TRUE(f->renderer().renders.empty());
    f->expectTarget({});
}

TEST(MaskingPaintOps, StampRadiusDecidesWhetherAStampReachesTheMask) {
    auto f = fixtureWithFill(255);
    // A stamp at x 130 reaches the mask's data (up to x 119) only with a
    // radius above 8.
    const float points[1][2] = {{130, 10}};
    // Changed on the stamp after it was set: the radius has to be looked up at each operation, not
    // remembered from setStampRef.
    f->stamp.radius = 5;
    EXPECT_EQ(f->masking->stampPolyline(points, 1, 0), 0);
    EXPECT_TRUE(f->renderer().renders.empty());
    // 130 - 9.5 is 120.5, still right of column 119, so the reach tested is a little wider than
    // the bare radius.
    f->stamp.radius = 9.5f;
    EXPECT_EQ(f->masking->stampPolyline(points, 1, 0), 0);
    EXPECT_EQ(f->renderer().renders.size(), 1u);
}

// Weight 0 everywhere outside the data means there is nothing to bring back, so the full paint
// stays and no restore is left waiting.
TEST(MaskingPaintOps, OperationOutsideTheDataOfAFill0MaskKeepsItsResult) {
    auto f = fixtureWithFill(0);
    const uint32_t paint = kPaint;
    EXPECT_EQ(f->masking->writePixels(150, 80, 50, 20, &paint, nullptr), 0);
    EXPECT_FALSE(f->masking->isRestorePending());
    f->expectTarget({ImageBox(150, 80, 0, 50, 20, 1)}, false);
}

TEST(MaskingPaintOps, WithoutAMaskEverythingPassesUnmasked) {
    MaskFixture f(0, false);
    const uint32_t paint = kPaint;
    EXPECT_EQ(f.masking->writePixels(10, 10, 100, 20, &paint, nullptr), 0);
    f.expectTarget({ImageBox(10, 10, 0, 100, 20, 1)}, false);
    ListStream positions({{200, 100}});
    EXPECT_EQ(f.masking->stampAt(&positions, 0), 0);
    EXPECT_EQ(f.renderer().renders.size(), 1u);
    ImageBox bounds;
    EXPECT_EQ(*f.masking->getTargetBounds(&bounds), kTargetData);
}

TEST(MaskingPaintOps, PolylineWithoutPointsTouchesNothing) {
    auto f = fixtureWithFill(0);
    // Zero or negative counts succeed with 0, and the points are not needed then: the pointer may
    // be null.
    EXPECT_EQ(f->masking->stampPolyline(nullptr, 0, 0), 0);
    const float points[1][2] = {{10, 10}};
    EXPECT_EQ(f->masking->stampPolyline(points, -1, 0), 0);
    EXPECT_TRUE(f->renderer().log.empty());
    EXPECT_FALSE(f->masking->isRestorePending());
}

TEST(MaskingPaintOps, StampsOfABatchStayUnmaskedUntilEndBatchWhileReadsSeeTheMaskedResult) {
    auto f = fixtureWithFill(0);
    f->masking->beginBatch();
    // One level each for the masking object, the front and its implementation.
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 3);
    ListStream positions({{30, 20}, {60, 20}, {100, 20}});
    EXPECT_EQ(f->masking->stampAt(&positions, 0), 0);
    EXPECT_TRUE(f->masking->isRestorePending());

    const ImageBox stamps(27, 17, 0, 76, 5, 1);
    std::vector<uint32_t> read(std::size_t(stamps.nx * stamps.ny));
    EXPECT_EQ(f->masking->readRect(stamps.x, stamps.y, stamps.nx, stamps.ny, read.data(), nullptr),
              0);
    // Read straight from the target, past the masking object, to see the pixels that the pending
    // restore has not yet touched.
    const std::vector<uint32_t> unmasked = readWords(f->target.get(), stamps);
    for (int x : {28, 58, 98}) {
        SCOPED_TRACE(x);
        const ImageBox square(x, 17, 0, 5, 5, 1);
        // Index of pixel (x + 1, 18) in the box that was read: for x = 28 it is 76 + 2 = 78. At
        // (59, 18) the weight is 128, and 0xff40123b mixed with the paint gives 0xff30296d.
        const std::size_t i = std::size_t(1 * stamps.nx + (x + 1 - stamps.x));
        EXPECT_EQ(unmasked[i], kPaint);
        EXPECT_EQ(read[i], f->expected(x + 1, 18, {square}));
    }

    f->masking->endBatch();
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 0);
    EXPECT_FALSE(f->masking->isRestorePending());
    // The end of the batch must write exactly what readRect had promised.
    EXPECT_EQ(readWords(f->target.get(), stamps), read);
}

TEST(MaskingPaintOps, StampAtOutsideABatchRestoresAtOnce) {
    auto f = fixtureWithFill(0);
    ListStream positions({{100, 20}});
    EXPECT_EQ(f->masking->stampAt(&positions, 0), 0);
    EXPECT_FALSE(f->masking->isRestorePending());
    // The stamp covers columns 97 to 101, all under weight 255, so the target ends up as it began.
    f->expectTarget({});
}

TEST(MaskingPaintOps, SetMaskInABatchChangesOnlyTheOffsets) {
    auto f = fixtureWithFill(0);
    ilImageRef other(newSmartImage(1, 0));
    ilImage* first = f->mask.get();
    f->masking->beginBatch();
    f->masking->setMask(other.get(), 7, 8);
    EXPECT_EQ(f->masking->getMask(), first);
    EXPECT_EQ(f->masking->getMaskOffsetX(), 7);
    EXPECT_EQ(f->masking->getMaskOffsetY(), 8);
    // One reference, the test's own: the refused mask must not be retained.
    EXPECT_EQ(other->refCount, 1);
    f->masking->endBatch();

    f->masking->setMask(other.get(), 1, 2);
    EXPECT_EQ(f->masking->getMask(), other.get());
    EXPECT_EQ(other->refCount, 2);
    // The replaced mask is released; what remains is the fixture's reference.
    EXPECT_EQ(first->refCount, 1);
    // A null mask keeps the current one.
    f->masking->setMask(nullptr, 3, 4);
    EXPECT_EQ(f->masking->getMask(), other.get());
    EXPECT_EQ(f->masking->getMaskOffsetX(), 3);
}

TEST(MaskingPaintOps, SecondBeginBatchEndsTheFirst) {
    auto f = fixtureWithFill(0);
    f->masking->beginBatch();
    ListStream positions({{100, 20}});
    EXPECT_EQ(f->masking->stampAt(&positions, 0), 0);
    f->masking->beginBatch();
    // Still 3 and not 6, since the first batch was closed, with its restore, before the second
    // opened.
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 3);
    EXPECT_TRUE(f->masking->isInBatch());
    EXPECT_FALSE(f->masking->isRestorePending());
    f->expectTarget({});
    f->masking->endBatch();
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 0);
}

TEST(MaskingPaintOps, DestroyingTheObjectEndsAnOpenBatch) {
    auto f = fixtureWithFill(0);
    f->masking->beginBatch();
    ListStream positions({{100, 20}, {30, 20}});
    EXPECT_EQ(f->masking->stampAt(&positions, 0), 0);
    f->masking.reset();
    // The destructor both closes the batch levels and runs the pending restore; without the latter
    // the pixel at x 100 would keep its paint.
    EXPECT_EQ(Pixel::getPaintBatchDepth(), 0);
    EXPECT_EQ(f->mask->refCount, 1);
    const std::vector<uint32_t> got = readWords(f->target.get(), kTargetData);
    // Under mask 255 (x 100) the pixel from before, under 0 (x 30) the paint.
    EXPECT_EQ(got[std::size_t(20 * 256 + 100)], before(100, 20));
    EXPECT_EQ(got[std::size_t(20 * 256 + 30)], kPaint);
}

TEST(MaskingPaintOps, TargetBoundsOfAFill255MaskAreCutToItsDataInTargetCoordinates) {
    auto f = fixtureWithFill(255);
    ImageBox bounds;
    // The mask's data (5, -3) .. (125, 61) lies at (0, 0) .. (120, 64) of the
    // target.
    EXPECT_EQ(*f->masking->getTargetBounds(&bounds), ImageBox(0, 0, 0, 120, 64, 1));
    auto g = fixtureWithFill(0);
    // With fill 0 paint outside the mask's data is kept, so the bounds must not be cut.
    EXPECT_EQ(*g->masking->getTargetBounds(&bounds), kTargetData);
}

TEST(MaskingPaintOps, KeepsTheStampOfItsInnerOperationsCounted) {
    auto f = fixtureWithFill(0);
    // The masking object and the implementation each hold one.
    EXPECT_EQ(f->stamp.refs, 2);
    FakeStamp other;
    ilImageRef image(newSmartImage(4, 0));
    PaintOps second(image.get(), 1);
    second.setStamp(FakeBrushLibrary::stamp(other), nullptr);
    // Switching the inner operations swaps the stamp reference too: the old stamp falls back to
    // its implementation's one, the new one gains a second.
    f->masking->attachInner(&second);
    EXPECT_EQ(f->stamp.refs, 1);
    EXPECT_EQ(other.refs, 2);
    EXPECT_EQ(f->masking->getTarget(), image.get());
    // Also needed for order: `second` is destroyed before the fixture, and the masking object must
    // not outlive the operations it points to.
    f->masking.reset();
    EXPECT_EQ(other.refs, 1);
}

TEST(MaskingPaintOps, OwnImplementationOnATarget) {
    FakeBrushLibrary brushes;
    ilImageRef target(newSmartImage(4, 0));
    writeWords(target.get(), ImageBox(0, 0, 0, 4, 1, 1), {1, 2, 3, 4});
    ilImageRef mask(newSmartImage(1, 0));
    // Weight 255 on columns 2 and 3 with no offset, so of the words 1 to 4 the last two survive.
    writeWords(mask.get(), ImageBox(2, 0, 0, 2, 1, 1), {255, 255});
    {
        // Built on an image instead of a front. The inner scope ends it before the pixels and the
        // mask's reference count are checked.
        MaskingPaintOps masking(target.get(), mask.get(), 0, 0);
        EXPECT_EQ(mask->refCount, 2);
        const uint32_t paint = kPaint;
        EXPECT_EQ(masking.writePixels(0, 0, 4, 1, &paint, nullptr), 0);
    }
    EXPECT_EQ(readWords(target.get(), ImageBox(0, 0, 0, 4, 1, 1)),
              (std::vector<uint32_t>{kPaint, kPaint, 3, 4}));
    EXPECT_EQ(mask->refCount, 1);
}

TEST(MaskingPaintOps, BatchCapturesAcrossPagesAreRestoredTogether) {
    MaskFixture f(0, false);
    // Mask 255 over target columns 100 to 159, which cross the page border
    // at 128; 0 elsewhere.
    ilImageRef mask(newSmartImage(1, 0));
    const ImageBox band(100, 0, 0, 60, 64, 1);
    writeWords(mask.get(), band, std::vector<uint32_t>(std::size_t(band.nx * band.ny), 255));
    f.masking->setMask(mask.get(), 0, 0);
    f.masking->beginBatch();
    // The second and third stamps cover columns 123 to 127 and 127 to 131, so they share column
    // 127. The pixel saved there must be the one from before the batch; saving it again at the
    // third stamp would bring back paint.
    ListStream positions({{60, 20}, {126, 20}, {130, 21}, {200, 20}});
    EXPECT_EQ(f.masking->stampAt(&positions, 0), 0);
    EXPECT_EQ(f.renderer().renders.size(), 4u);
    f.masking->endBatch();
    // The stamps over the band are undone; the others stay.
    const std::vector<uint32_t> got = readWords(f.target.get(), kTargetData);
    // The window reaches past all four stamps, so the untouched pixels around and between them are
    // checked too.
    for (int y = 15; y < 25; ++y)
        for (int x = 50; x < 210; ++x) {
            const bool kept = (x >= 57 && x < 62 && y >= 17 && y < 22) ||
                              (x >= 197 && x < 202 && y >= 17 && y < 22);
            ASSERT_EQ(got[std::size_t(y * 256 + x)], kept ? kPaint : before(x, y))
                << x << ", " << y;
        }
}
