/*
 * Checks how brush stamps reach the canvas by running the renderers against fake paint operations
 * that record each blit instead of painting. A stamp's settings select an entry in the shared
 * stamp image cache, or a private image in source mode 2, and a renderer turns a position into a
 * box, a source and sometimes a coverage mask for rect_copy. The tests then compare the recorded
 * blits, the returned box and the cache's contents with worked values. The cache is one object for
 * the whole process, so each test that may fill it holds a guard that empties it before and after.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/FeedbackStampImpl.h"
#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ILStampImg.h"
#include "Components/PaintCore/Brushes/ILStampImpl.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/SepILStampImpl.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

/// Paint operations that record the blits the renderers ask for.
class BlitOps : public PaintOps {
public:
    struct Blit {
        int x, y, w, h;
        ilImage* source;
        int sx, sy;
        int srcFactor, dstFactor;
        ilImage* mask;
        std::vector<uint8_t> maskBytes;
    };
    int rect_copy(int x, int y, int nx, int ny, ilImage* source, int sx, int sy, PixelLayout*,
                  float, float) override {
        // The blend factors and mask are not arguments of the copy. They are whatever the renderer
        // set before calling, so they are captured here, before it can put the old ones back.
        Blit b{x, y, nx, ny, source, sx, sy, src, dst, mask, {}};
        if (mask) {
            // The mask's bytes are copied during the call, because the renderer may change or drop
            // the mask once the copy returns. The read starts at the mask's own (0, 0), whatever
            // the target position or sx, sy, and packs rows nx bytes apart, so pixel (i, j) is at
            // j * nx + i.
            b.maskBytes.assign(size_t(nx) * size_t(ny), 0);
            const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 1);
            mask->readRegion(0, 0, 0, nx, ny, 1, b.maskBytes.data(), 0, 0, 0, nx, ny, 1, &layout);
        }
        blits.push_back(b);
        // The blit is recorded even when status makes the copy fail, so a test that counts blits
        // must include the failed ones.
        return status;
    }
    int setBlendFunc(int s, int d) override {
        src = s, dst = d;
        return 0;
    }
    int getBlendFunc(int* s, int* d) override {
        *s = src, *d = dst;
        return 0;
    }
    void setCoverageMask(ilImage* m) override { mask = m; }
    ilImage* getCoverageMask() override { return mask; }
    void getScale(float* sx, float* sy) override { *sx = scale, *sy = scale; }

    std::vector<Blit> blits;
    // The pair in force before a renderer runs. Tests compare against it to see whether the
    // renderer gave it back.
    int src = 1, dst = 7;
    ilImage* mask = nullptr;
    float scale = 1;
    int status = 0;
};

/// A clean cache with the default budget around each test.
struct CleanCache {
    // The budget is not set here, so a test that changes it relies on the destructor to restore it
    // for the next one. Declare the guard first in a test: locals die in reverse order, so the
    // stamps and renderers are gone before the cache is emptied.
    CleanCache() { stampImageCache().clear(); }
    ~CleanCache() {
        stampImageCache().clear();
        stampImageCache().setBudget(StampImageCache::kDefaultBudget);
    }
};

} // namespace

TEST(StampImageCache, ColoursShareAShapeAndOpacityAndRadiusWithinTheirSteps) {
    CleanCache clean;
    StampImageCache& cache = stampImageCache();
    Hold<Stamp> stamp(new Stamp);
    stamp->setColor(1, 0, 0, 1);
    stamp->setRadius(60.25f);
    StampImageCacheEntry* red = cache.acquire(*stamp);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(cache.count(), 1);
    // A radius of 60.25 gives an image 2 * 60 + 1 = 121 pixels wide with four bytes a pixel, 58564
    // bytes. The fixed parts bring the entry to 72688, and the cache's total must be exactly that
    // while it holds one entry.
    EXPECT_EQ(red->size, int64_t(121) * 121 * 4 + 12904 + 256 * 4 + 196);
    EXPECT_EQ(cache.bytes(), red->size);
    stamp->setColor(0, 0, 1, 1);
    // Colour is not part of the key: the same entry comes back and its image is repainted in
    // place. Whoever still holds the entry from the red request therefore sees blue pixels now.
    EXPECT_EQ(cache.acquire(*stamp), red);
    EXPECT_EQ(red->stampCopy->paintSource(), stamp->paintSource()); // recoloured
    uint8_t centre[4];
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    // Pixel (60, 60) is the middle of columns and rows 0 to 120, where coverage is highest, so the
    // blue there must be strong and the red gone.
    ASSERT_EQ(red->image->readRegion(60, 60, 0, 1, 1, 1, centre, 60, 60, 0, 1, 1, 1, &layout), 0);
    EXPECT_EQ(centre[0], 0);
    EXPECT_GT(centre[2], 200);

    stamp->setOpacity(0.5f);
    StampImageCacheEntry* half = cache.acquire(*stamp);
    EXPECT_NE(half, red);
    stamp->setOpacity(0.5f + 1.0f / 256.0f); // the same profile row
    EXPECT_EQ(cache.acquire(*stamp), half);
    stamp->setRadius(60.4375f); // the same LUT size and whole-pixel matrix
    EXPECT_EQ(cache.acquire(*stamp), half);
    EXPECT_EQ(cache.count(), 2);
    // The key's profile is the stamp's or an equal one.
    stamp->setProfile(stamp->profile()->clone());
    EXPECT_EQ(cache.acquire(*stamp), half);
    stamp->setPaintSource(new ImagePaintObj(nullptr));
    EXPECT_EQ(cache.acquire(*stamp), nullptr); // cannot be keyed
}

TEST(StampImageCache, LeastRecentlyUsedAndBudget) {
    CleanCache clean;
    StampImageCache& cache = stampImageCache();
    Hold<Stamp> stamp(new Stamp);
    std::vector<StampImageCacheEntry*> made;
    for (float r : {3.0f, 4.0f, 5.0f}) {
        stamp->setRadius(r);
        made.push_back(cache.acquire(*stamp));
    }
    // The list runs from the most recently used entry to the least, so the three new entries
    // appear in reverse order of creation.
    EXPECT_EQ(cache.entriesByUse(),
              (std::vector<StampImageCacheEntry*>{made[2], made[1], made[0]}));
    stamp->setRadius(3);
    // A hit also counts as a use and moves the entry to the front, while the other two keep their
    // order.
    EXPECT_EQ(cache.acquire(*stamp), made[0]);
    EXPECT_EQ(cache.entriesByUse(),
              (std::vector<StampImageCacheEntry*>{made[0], made[2], made[1]}));

    // Neither zero nor a negative number takes effect as a budget; the default is in force after
    // both.
    cache.setBudget(0);
    cache.setBudget(-4);
    EXPECT_EQ(cache.budget(), StampImageCache::kDefaultBudget);
    // One byte: every new entry evicts the others and stays alone.
    cache.setBudget(1);
    // Lowering the budget evicts at once, without waiting for the next acquire, so the pointers in
    // made no longer name cached entries.
    EXPECT_EQ(cache.count(), 0); // everything is over it
    stamp->setRadius(9);
    StampImageCacheEntry* alone = cache.acquire(*stamp);
    // The newest entry stays although it is larger than the one-byte budget, since the caller has
    // just been handed it.
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.entriesByUse(), std::vector<StampImageCacheEntry*>{alone});
    EXPECT_EQ(cache.bytes(), alone->size);
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(ILStampImpl, BlitsTheCachedImageOnItsWholePixel) {
    CleanCache clean;
    Hold<Stamp> stamp(new Stamp);
    BlitOps ops;
    ILStampImpl renderer(stamp.p, &ops);
    EXPECT_TRUE(renderer.isReady());
    EXPECT_TRUE(renderer.usesStamp(stamp.p));
    ImageBox box;
    ASSERT_EQ(renderer.begin(), 0);
    ASSERT_EQ(renderer.render(10.2f, 5.9f, &box), 0);
    ASSERT_EQ(ops.blits.size(), 1u);
    // The position is rounded down, not to the nearest pixel, and half of the 11-pixel image is
    // taken off: 10.2 gives 10 - 5 = 5 and 5.9 gives 5 - 5 = 0.
    EXPECT_EQ(ops.blits[0].x, 5);
    EXPECT_EQ(ops.blits[0].y, 0);
    EXPECT_EQ(ops.blits[0].w, 11);
    EXPECT_EQ(box, ImageBox(5, 0, 0, 11, 11, 1));
    ops.scale = 0.5f;
    // begin() runs again after the scale changes and before the next render, as at the start of a
    // stroke.
    ASSERT_EQ(renderer.begin(), 0);
    EXPECT_FALSE(renderer.unscaled());
    ASSERT_EQ(renderer.render(10.2f, 5.9f, &box), 0);
    // At half scale the box from (5, 0) to (16, 11) becomes (2.5, 0) to (8, 5.5). Widened to whole
    // pixels it runs from (2, 0) to (8, 6), hence 6 by 6.
    EXPECT_EQ(box, ImageBox(2, 0, 0, 6, 6, 1));
    // A failed copy leaves the box alone.
    ops.status = 5;
    ImageBox kept(1, 2, 0, 3, 4, 1);
    EXPECT_EQ(renderer.render(0, 0, &kept), 5);
    EXPECT_EQ(kept, ImageBox(1, 2, 0, 3, 4, 1));
    // Without a colour image the stamp cannot be looked up.
    stamp->setPaintSource(new ImagePaintObj(nullptr));
    // The paint operations would still fail with 5, so getting 18 shows that the lookup fails
    // before any copy is tried.
    EXPECT_EQ(renderer.render(0, 0, &kept), 18);
    EXPECT_EQ(renderer.setStamp(nullptr), false);
    EXPECT_EQ(renderer.render(0, 0, &kept), -1);
}

TEST(ILStampImpl, SourceModeTwoKeepsAPrivateImage) {
    CleanCache clean;
    Hold<Stamp> stamp(new Stamp);
    BlitOps ops;
    ILStampImpl renderer(stamp.p, &ops);
    EXPECT_EQ(renderer.privateEntry(), nullptr);
    stamp->setSourceMode(2);
    // The renderer was built while the stamp was in another mode, so the image appears because the
    // renderer follows the stamp's change, without a render or a new setStamp.
    ASSERT_NE(renderer.privateEntry(), nullptr);
    ImageBox box;
    ASSERT_EQ(renderer.render(20, 20, &box), 0);
    EXPECT_EQ(stampImageCache().count(), 0); // not from the cache
    EXPECT_EQ(ops.blits[0].source, renderer.privateEntry()->image);
    // The private image follows the stamp.
    stamp->setRadius(8);
    ASSERT_EQ(renderer.render(20, 20, &box), 0);
    // The new radius of 8 gives 2 * 8 + 1 = 17 pixels, so the private image was rebuilt and not
    // reused at its old size.
    EXPECT_EQ(box.nx, 17);
    stamp->setSourceMode(0);
    EXPECT_EQ(renderer.privateEntry(), nullptr);
    // A stamp already in mode 2 gets one at once.
    Hold<Stamp> other(new Stamp);
    other->setSourceMode(2);
    renderer.setStamp(other.p);
    EXPECT_NE(renderer.privateEntry(), nullptr);
}

namespace {

/// A separate renderer over recording paint operations.
struct SepRig {
    // Members are built in the order they are declared, so ops exists when the renderer takes its
    // address. They are destroyed in reverse, so the renderer goes before the operations it points
    // to and before the cache is cleared.
    SepRig() : renderer(nullptr, &ops) {}
    void bind(Stamp* s) { renderer.setStamp(s); }
    CleanCache clean;
    BlitOps ops;
    SepILStampImpl renderer;
};

} // namespace

TEST(SepILStampImpl, FractionalShiftBlendPairAndConstantColour) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    stamp->setColor(0, 1, 0, 1);
    rig.bind(stamp.p);
    ASSERT_TRUE(rig.renderer.isReady());
    EXPECT_TRUE(rig.renderer.usesStamp(stamp.p));
    // The renderer keeps a stamp of its own for the mask, but answers only for the one it was
    // bound to.
    EXPECT_FALSE(rig.renderer.usesStamp(rig.renderer.maskStamp()));
    // This flag is a global rather than a member of the renderer; here it is read right after
    // binding, before anything is rendered.
    EXPECT_EQ(stampSourceIsConstant, 1);
    ASSERT_NE(rig.renderer.constantSource(), nullptr);
    EXPECT_EQ(rig.renderer.constantSource()->getWidth(), 2 * 255 + 2);
    ImageBox box;
    ASSERT_EQ(rig.renderer.render(10.0f, 10.0f, &box), 0);
    ASSERT_EQ(rig.ops.blits.size(), 1u);
    // This reference points into the vector, and a later render may move its elements. Nothing may
    // use b after the second render below, which is why that check reads blits.back().
    const BlitOps::Blit& b = rig.ops.blits[0];
    // A whole position still shifts: the mask grows by one.
    EXPECT_EQ(box, ImageBox(5, 5, 0, 12, 12, 1));
    EXPECT_EQ(b.w, 12);
    EXPECT_EQ(b.srcFactor, 6); // (ONE, x) runs as (SRC_ALPHA, x)
    EXPECT_EQ(b.dstFactor, 7);
    EXPECT_EQ(b.source, rig.renderer.constantSource());
    EXPECT_EQ(rig.ops.src, 1); // and is given back
    EXPECT_EQ(rig.ops.mask, nullptr);
    // The shift of a whole position weighs the pixel itself 1/256 and its
    // left and upper neighbours 255/256.
    ILStampImg* cached = stampImageCache().entriesByUse()[0]->image;
    std::vector<uint8_t> m(121);
    const PixelLayout one(DataType::UChar, DimensionOrder::Interleaved, 1);
    ASSERT_EQ(cached->readRegion(0, 0, 0, 11, 11, 1, m.data(), 0, 0, 0, 11, 11, 1, &one), 0);
    // Indices start at 1 here and anything outside 1 to 11 counts as zero, so the loop can ask for
    // neighbours beyond the edges.
    auto t = [&](int i, int j) {
        return i < 1 || j < 1 || i > 11 || j > 11 ? 0 : m[size_t((j - 1) * 11 + i - 1)];
    };
    // The weights 1 and 255 add up to 256 on each axis, so the four products add up to 65536 and
    // the shift by 16 brings the sum back to a byte. At (0, 0) just t(1, 1) counts, weighted 255 *
    // 255. At (11, 11) just t(11, 11) counts, weighted 1, and even 255 shifts down to 0.
    for (int j = 0; j <= 11; ++j)
        for (int i = 0; i <= 11; ++i)
            EXPECT_EQ(b.maskBytes[size_t(j * 12 + i)],
                      ((t(i, j) * 1 + t(i + 1, j) * 255) * 1 +
                       (t(i, j + 1) * 1 + t(i + 1, j + 1) * 255) * 255) >>
                          16)
                << i << "," << j;
    // A pair without ONE is used as it is.
    rig.ops.src = 9;
    ASSERT_EQ(rig.renderer.render(30.5f, 10.25f, &box), 0);
    EXPECT_EQ(rig.ops.blits.back().srcFactor, 9);
}

TEST(SepILStampImpl, LargeMasksAreNotShifted) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    stamp->setRadius(64);
    rig.bind(stamp.p);
    ImageBox box;
    ASSERT_EQ(rig.renderer.render(200.5f, 200.5f, &box), 0);
    // 2 * 64 + 1 = 129: the extra row and column of a shifted mask are absent, although the
    // position has a fraction of one half.
    EXPECT_EQ(box.nx, 129);
    EXPECT_EQ(box.ny, 129);
}

TEST(SepILStampImpl, SourceModeTwoSamplesUnderTheStamp) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    // Each pixel stores its own column in channel 0 and its row in channel 1, so a sampled colour
    // tells where it was read. The image is at most 200 wide, so the values fit in a byte.
    stamp->setPaintSource(new ImagePaintObj(makeImage(200, 100, 4, [](int x, int y, int k) {
        return k == 0 ? x : k == 1 ? y : 255;
    })));
    stamp->setSourceMode(2);
    stamp->setSourceOffset(5, -3);
    rig.bind(stamp.p);
    EXPECT_EQ(stampSourceIsConstant, 0);
    ASSERT_NE(rig.renderer.scaledSource(), nullptr);
    ImageBox box;
    ASSERT_EQ(rig.renderer.render(105.5f, 45.5f, &box), 0);
    EXPECT_EQ(box.x, 100);
    EXPECT_EQ(box.y, 40);
    EXPECT_EQ(rig.ops.blits[0].source, rig.renderer.scaledSource());
    uint8_t p[4];
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    ASSERT_EQ(rig.renderer.scaledSource()->readRegion(0, 0, 0, 1, 1, 1, p, 0, 0, 0, 1, 1, 1, &four),
              0);
    // Pixel (0, 0) of the scaled source belongs to the box's corner (100, 40). With the offset (5,
    // -3) it is read from (105, 37).
    EXPECT_EQ(p[0], 105);
    EXPECT_EQ(p[1], 37);
}

TEST(SepILStampImpl, FollowsTheStampAndItsColour) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    rig.bind(stamp.p);
    Stamp* mask = rig.renderer.maskStamp();
    ASSERT_NE(mask, nullptr);
    // The mask stamp paints with the renderer's own source, not with the bound stamp's colour.
    // That is what keeps colour out of the cached mask.
    EXPECT_EQ(mask->paintSource(), rig.renderer.maskSource());
    stamp->setRadius(7);
    stamp->setRotation(30);
    stamp->setOpacity(0.25f);
    EXPECT_EQ(mask->radius(), 7.0f);
    EXPECT_EQ(mask->rotation(), 30.0f);
    EXPECT_EQ(mask->opacity(), 0.25f);
    ImageBox box;
    ASSERT_EQ(rig.renderer.render(50, 50, &box), 0);
    const int entries = stampImageCache().count();
    // A colour change recolours nothing in the cache.
    stamp->setColor(0.2f, 0.3f, 0.4f, 1);
    ASSERT_EQ(rig.renderer.render(50, 50, &box), 0);
    // The cache gains no entry because the mask stamp's settings, which key it, have not changed.
    EXPECT_EQ(stampImageCache().count(), entries);
    EXPECT_EQ(mask->paintSource(), rig.renderer.maskSource());
    // A batch on the stamp reaches the mask stamp, which never samples.
    stamp->beginChanges();
    stamp->setSourceMode(2);
    stamp->setAspect(0.5f);
    stamp->endChanges();
    EXPECT_EQ(mask->aspect(), 0.5f);
    // The aspect is passed on from the batch but the source mode is not: the mask must stay a
    // plain shape even when the colour is sampled from under the stamp.
    EXPECT_EQ(mask->sourceMode(), 0);
    EXPECT_EQ(mask->paintSource(), rig.renderer.maskSource());
}

TEST(SepILStampImpl, ScalesAndTurnsAColourImage) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    // The image is opaque white throughout, so its alpha after scaling and turning shows just
    // where the colour landed.
    stamp->setPaintSource(
        new ImagePaintObj(makeImage(40, 40, 4, [](int, int, int) { return 255; })));
    stamp->setRadius(10);
    stamp->setAspect(0.3f);
    stamp->setRotation(45);
    rig.bind(stamp.p);
    ImageBox box;
    ASSERT_EQ(rig.renderer.render(50, 50, &box), 0);
    const BlitOps::Blit& b = rig.ops.blits[0];
    EXPECT_EQ(b.source, rig.renderer.scaledSource());
    // The colour lies where the turned, flattened mask does.
    std::vector<uint8_t> colour(size_t(b.w) * size_t(b.h) * 4);
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    ASSERT_EQ(
        b.source->readRegion(0, 0, 0, b.w, b.h, 1, colour.data(), 0, 0, 0, b.w, b.h, 1, &four), 0);
    int covered = 0, uncovered = 0;
    for (int i = 0; i < b.w * b.h; ++i) {
        // Pixels at least half covered by the mask are split by whether the colour there is opaque
        // too; fainter edge pixels are left out, as the two may differ there.
        if (b.maskBytes[size_t(i)] > 128)
            (colour[size_t(i) * 4 + 3] > 128 ? covered : uncovered)++;
    }
    // This guards against passing with an almost empty mask. The division below drops the
    // remainder: with 57 covered pixels, at most 4 may lack colour.
    EXPECT_GT(covered, 10);
    EXPECT_LT(uncovered, covered / 10);
}

TEST(SepILStampImpl, AnImageHandedOverIsTheCarriedColour) {
    SepRig rig;
    Hold<Stamp> stamp(new Stamp);
    rig.bind(stamp.p);
    EXPECT_EQ(rig.renderer.stampImage(), nullptr);
    EXPECT_EQ(rig.renderer.stampImageWidth(), 0);
    ilDKMemoryImg* image = makeImage(14, 12, 4, [](int x, int, int c) { return c == 0 ? x : 200; });
    // The test holds its own reference across the call, so the image stays alive whatever the
    // renderer does with its references, and the release afterwards is balanced.
    image->ref();
    rig.renderer.copyStampImage(image);
    image->unref();
    ilImage* own = rig.renderer.stampImage();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(rig.renderer.stampImageWidth(), 14);
    EXPECT_EQ(rig.renderer.stampImageHeight(), 12);
    uint8_t v[4] = {};
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    ASSERT_EQ(own->readRegion(7, 3, 0, 1, 1, 1, v, 7, 3, 0, 1, 1, 1, &four), 0);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[3], 200);
    rig.renderer.clearStampImage();
    // Clearing zeroes the pixels but keeps the image, so the earlier pointer can still be read. v
    // holds 7 and 200 from the read before, so the zeros must come from this one.
    ASSERT_EQ(own->readRegion(7, 3, 0, 1, 1, 1, v, 7, 3, 0, 1, 1, 1, &four), 0);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[3], 0);
}

namespace {
// The renderer takes a plain function, which cannot capture a local, so the reports are gathered
// in a global that the test empties first.
std::vector<std::vector<float>> feedback;
int record(float x, float y, float r, float o, float a, float rot) {
    feedback.push_back({x, y, r, o, a, rot});
    // A value other than 0, so the test can tell that render() does not pass the callback's result
    // on.
    return 99;
}
} // namespace

TEST(FeedbackStampImpl, ReportsAndPaintsNothing) {
    CleanCache clean;
    feedback.clear();
    BlitOps ops;
    Hold<Stamp> stamp(new Stamp);
    stamp->setRadius(6);
    stamp->setRotation(12);
    FeedbackStampImpl renderer(stamp.p, &ops, record);
    ImageBox box(1, 2, 0, 3, 4, 1);
    EXPECT_EQ(renderer.render(3.5f, 4.5f, &box), 0);
    EXPECT_TRUE(ops.blits.empty());
    EXPECT_EQ(box, ImageBox(1, 2, 0, 3, 4, 1));
    ASSERT_EQ(feedback.size(), 1u);
    // The report holds the position unrounded, then the radius, two values the test left at their
    // default of 1, and the rotation.
    EXPECT_EQ(feedback[0], (std::vector<float>{3.5f, 4.5f, 6, 1, 1, 12}));
}
